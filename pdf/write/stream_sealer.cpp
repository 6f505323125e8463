#include "pdf/write/stream_sealer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A few workers keep up with the copy (four are each busy for less than
// half of a run of large streams); more would only wait for work.
constexpr unsigned kMaxWorkers = 4;
constexpr int64_t kMaxInFlight = 6 * 1024 * 1024;
// A batch of short streams goes once it holds this much, or this many: the
// handing over then costs a small part of its encryption.
constexpr int kBatchBytes = 64 * 1024;
constexpr size_t kBatchPieces = 256;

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
  PushBatch();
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
  const size_t at = static_cast<size_t>(cipher.InPlaceOffset());
  Piece piece{m_file.TakeFromBlock(static_cast<uint32_t>(sealed)), length};
  if (!piece.room && static_cast<uint32_t>(sealed) <= m_file.blockCapacity()) {
    // A fresh block rather than a gap in the file: one write of the block
    // takes the stream with it.
    if (const int error = m_file.FlushBlock(); error != 0) {
      errno = error;
      return false;
    }
    piece.room = m_file.TakeFromBlock(static_cast<uint32_t>(sealed));
  }
  if (piece.room) {
    if (length > 0) std::memcpy(piece.room + at, data, static_cast<size_t>(length));
    if (length >= kMinLength) {
      Job job;
      job.pieces.push_back(piece);
      Push(std::move(job), 0);
      return true;
    }
    m_batch.push_back(piece);
    m_batchBytes += length;
    if (m_batchBytes >= kBatchBytes || m_batch.size() >= kBatchPieces) PushBatch();
    return true;
  }
  // Larger than the block: the gap is in the file, and the data waiting
  // for such gaps is bounded.
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return m_inFlight == 0 || m_inFlight + length <= kMaxInFlight; });
  }
  Job job;
  piece.room = job.owned.ResizeForOverwrite(sealed);
  if (!piece.room) return false;
  job.offset = m_file.SkipAhead(static_cast<uint32_t>(sealed));
  if (job.offset < 0) return false;
  std::memcpy(piece.room + at, data, static_cast<size_t>(length));
  job.pieces.push_back(piece);
  Push(std::move(job), length);
  return true;
}

void StreamSealer::Push(Job job, int64_t owned) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inFlight += owned;
    ++m_queued;
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
}

void StreamSealer::PushBatch() {
  if (m_batch.empty()) return;
  Job job;
  job.pieces.swap(m_batch);
  m_batchBytes = 0;
  Push(std::move(job), 0);
}

void StreamSealer::Drain(std::unique_lock<std::mutex>& lock) {
  m_done.wait(lock, [&] { return m_queued == 0; });
}

void StreamSealer::BeforeFlush() {
  PushBatch();
  std::unique_lock<std::mutex> lock(m_mutex);
  Drain(lock);
}

void StreamSealer::Work(OutputCipher& cipher) {
  while (true) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
      if (m_jobs.empty()) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    const bool owned = job.owned.length() > 0;
    int error = 0;
    int64_t ownedLength = 0;
    for (const Piece& piece : job.pieces) {
      if (owned) ownedLength += piece.length;
      if (!cipher.EncryptInPlace(piece.room, piece.length)) {
        error = EIO;
        // Never plain bytes, nor what the block held before.
        if (!owned)
          std::memset(piece.room, 0, static_cast<size_t>(cipher.EncryptedLength(piece.length)));
      } else if (owned) {
        error = m_file.WriteAt(job.offset, piece.room,
                               static_cast<uint32_t>(cipher.EncryptedLength(piece.length)));
      }
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_inFlight -= ownedLength;
      --m_queued;
      if (error && !m_error) m_error = error;
    }
    m_done.notify_all();
  }
}

bool StreamSealer::Finish(int* error) {
  PushBatch();
  std::unique_lock<std::mutex> lock(m_mutex);
  Drain(lock);
  if (m_error && error) *error = m_error;
  return m_error == 0;
}
