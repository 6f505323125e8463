#include "pdf/write/stream_sealer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A few workers keep up with the copy; more would only add memory.
constexpr unsigned kMaxWorkers = 4;
constexpr int64_t kMaxInFlight = 6 * 1024 * 1024;

}  // namespace

std::unique_ptr<StreamSealer> StreamSealer::Make(const OutputCipher& cipher, FileStream& file) {
  const unsigned cores = std::thread::hardware_concurrency();
  // Data past the block goes into a gap of the file, which a pipe has not.
  if (cores < 2 || !file.CanSkipAhead()) return nullptr;
  const unsigned count = std::min(kMaxWorkers, cores - 1);
  std::vector<std::unique_ptr<OutputCipher>> ciphers;
  for (unsigned i = 0; i < count; ++i) {
    std::unique_ptr<OutputCipher> fork = cipher.Fork();
    if (!fork) return nullptr;
    ciphers.push_back(std::move(fork));
  }
  return std::make_unique<StreamSealer>(file, std::move(ciphers));
}

StreamSealer::StreamSealer(FileStream& file, std::vector<std::unique_ptr<OutputCipher>> ciphers)
    : m_file(file), m_ciphers(std::move(ciphers)) {
  for (auto& cipher : m_ciphers) m_workers.emplace_back([this, &cipher] { Work(*cipher); });
  m_file.SetFlushBarrier(this);
}

StreamSealer::~StreamSealer() {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // What is in the block must be filled before it can go anywhere.
    Drain(lock);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (std::thread& worker : m_workers) worker.join();
  m_file.SetFlushBarrier(nullptr);
}

bool StreamSealer::Seal(const char* data, int length) {
  const OutputCipher& cipher = *m_ciphers.front();
  const int sealed = cipher.EncryptedLength(length);
  Job job;
  char* copy = job.plain.ResizeForOverwrite(length);
  if (!copy && length > 0) return false;
  if (length > 0) std::memcpy(copy, data, static_cast<size_t>(length));
  job.room = m_file.TakeFromBlock(static_cast<uint32_t>(sealed));
  if (!job.room) {
    // Past the block: the gap is in the file, and the data waiting for
    // such gaps is bounded.
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_done.wait(lock, [&] { return m_inFlight == 0 || m_inFlight + length <= kMaxInFlight; });
    }
    job.offset = m_file.SkipAhead(static_cast<uint32_t>(sealed));
    if (job.offset < 0) return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inFlight += length;
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
  return true;
}

void StreamSealer::Drain(std::unique_lock<std::mutex>& lock) {
  m_done.wait(lock, [&] { return m_inFlight == 0 && m_jobs.empty(); });
}

void StreamSealer::BeforeFlush() {
  std::unique_lock<std::mutex> lock(m_mutex);
  Drain(lock);
}

void StreamSealer::Work(OutputCipher& cipher) {
  DynString sealed;
  while (true) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
      if (m_jobs.empty()) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    int error = 0;
    if (!cipher.Encrypt(job.plain.data(), job.plain.length(), sealed)) {
      error = EIO;
      // Never plain bytes, nor what the block held before.
      if (job.room)
        std::memset(job.room, 0, static_cast<size_t>(cipher.EncryptedLength(job.plain.length())));
    } else if (job.room) {
      std::memcpy(job.room, sealed.data(), static_cast<size_t>(sealed.length()));
    } else {
      error = m_file.WriteAt(job.offset, sealed.data(), static_cast<uint32_t>(sealed.length()));
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_inFlight -= job.plain.length();
      if (error && !m_error) m_error = error;
    }
    m_done.notify_all();
  }
}

bool StreamSealer::Finish(int* error) {
  std::unique_lock<std::mutex> lock(m_mutex);
  Drain(lock);
  if (m_error && error) *error = m_error;
  return m_error == 0;
}
