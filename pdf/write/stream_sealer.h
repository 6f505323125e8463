// Encryption of large stream data on worker threads. The data of one stream
// is encrypted in one chain (CBC), which one core runs at well under the
// speed the rest of the copy runs at; the streams are independent of each
// other, though, and their encrypted lengths are known before a byte is
// encrypted. So the output leaves the stream's bytes as a gap in the file,
// goes on writing, and a worker writes the encrypted bytes into the gap:
// a part of the file's block when they fit in it (the block then waits for
// them before it goes to the file), else a stretch of the file itself.
// The writer puts the plain bytes where the encrypted ones go, as it puts
// a plain stream's bytes into the block, and the worker encrypts them
// there: the handing over costs no copy and no buffer of its own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/dyn_string.h"
#include "base/file_stream.h"
#include "pdf/syntax/output_cipher.h"

class StreamSealer : private FlushBarrier {
 public:
  // The first stream this long starts the workers: an output of short
  // streams only is not worth the threads. From then on every stream goes
  // to them, the short ones in batches, so that one handing over carries
  // many of them.
  static constexpr int kMinLength = 16 * 1024;

  // Null when the machine has a single core or the cipher cannot be forked:
  // the writer then encrypts every stream itself.
  static std::unique_ptr<StreamSealer> Make(const OutputCipher& cipher, FileStream& file);
  // One worker per cipher; Make chooses how many.
  StreamSealer(FileStream& file, std::vector<std::unique_ptr<OutputCipher>> ciphers);
  ~StreamSealer() override;
  StreamSealer(const StreamSealer&) = delete;
  StreamSealer& operator=(const StreamSealer&) = delete;

  // Leaves the encrypted length of length bytes as a gap at the file's
  // position and has the data encrypted into it; the data is copied into
  // the gap first, so it may go once this returns. False when the gap
  // cannot be made (nothing is written then).
  bool Seal(const char* data, int length);
  // Waits until every gap is written; false when any encryption or write
  // failed (the error number then in *error).
  bool Finish(int* error);

 private:
  // Where the data of one stream is encrypted.
  struct Piece {
    char* room = nullptr;
    int length = 0;
  };
  struct Job {
    // In the block; or one in owned, which then goes to offset in the file.
    std::vector<Piece> pieces;
    DynString owned;
    int64_t offset = 0;
  };

  void BeforeFlush() override;
  // Hands the batch of short streams over.
  void PushBatch();
  void Push(Job job, int64_t owned);
  // Waits until no job is left; the lock is held.
  void Drain(std::unique_lock<std::mutex>& lock);
  void Work(OutputCipher& cipher);

  FileStream& m_file;
  std::vector<std::unique_ptr<OutputCipher>> m_ciphers;
  std::vector<std::thread> m_workers;
  std::mutex m_mutex;
  std::condition_variable m_wake;  // a job waits, or the sealer stops
  std::condition_variable m_done;  // a job is done
  std::deque<Job> m_jobs;
  // Bytes in buffers of their own and not yet written: bounded, so that a run's memory
  // stays flat however fast the copy runs ahead.
  int64_t m_inFlight = 0;
  // Jobs handed over and not yet done, waiting or at work.
  int m_queued = 0;
  int m_error = 0;
  bool m_stopping = false;
  // Short streams in the block not yet handed over; the writer's alone.
  std::vector<Piece> m_batch;
  int m_batchBytes = 0;
};
