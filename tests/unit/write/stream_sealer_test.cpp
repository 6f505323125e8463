// The workers that encrypt large streams where the file will hold them: in
// the block, in a fresh block when a stream misses the end of the one being
// filled, and in a gap of the file for a stream larger than any block; short
// streams in batches among them. Each
// stream must decrypt to its bytes at its place, between the plain bytes
// written around it, with an IV of its own.
#include "pdf/write/stream_sealer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pdf/security/aes_data.h"
#include "pdf/security/output_encryption.h"
#include "support/test_support.h"

namespace {

std::string Plain(int length, int seed) {
  std::string bytes(static_cast<size_t>(length), '\0');
  for (int i = 0; i < length; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i * 13 + seed);
  return bytes;
}

std::unique_ptr<StreamSealer> TwoWorkers(const OutputEncryption& encryption, FileStream& file) {
  std::vector<std::unique_ptr<OutputCipher>> ciphers;
  for (int i = 0; i < 2; ++i) ciphers.push_back(encryption.Fork());
  return std::make_unique<StreamSealer>(file, std::move(ciphers));
}

TEST(StreamSealer, EveryStreamDecryptsToItsBytesAtItsPlace) {
  OutputEncryption encryption;
  ASSERT_TRUE(encryption.Setup("u", "o", permission_bits::kAll));
  const int block = static_cast<int>(FileStream::kBufferSize);
  // Enough of the common size to cross several block ends, a stream that
  // fills a block exactly, one too large for any block, and the shortest.
  std::vector<int> lengths;
  for (int i = 0; i < 90; ++i) lengths.push_back(70000 + i * 17);
  lengths.push_back(block - 32);
  lengths.push_back(block + 100000);
  lengths.push_back(0);
  lengths.push_back(16 * 1024);
  lengths.push_back(3 * block + 5);
  // Short streams, gathered in batches, among large ones.
  for (int i = 0; i < 700; ++i) lengths.push_back(i % 50 == 0 ? 90000 : (i * 37) % 6000);

  const test_support::ScratchDir dir("stream-sealer");
  const std::string path = dir.Path("out");
  struct Placed {
    size_t at;
    int length;
  };
  std::vector<Placed> placed;
  {
    FileStream file;
    ASSERT_EQ(file.OpenWrite(path.c_str()), 0);
    std::unique_ptr<StreamSealer> sealer = TwoWorkers(encryption, file);
    size_t position = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
      const std::string mark = "<" + std::to_string(i) + ">";
      ASSERT_EQ(file.Write(mark.data(), static_cast<int32_t>(mark.size())),
                static_cast<int32_t>(mark.size()));
      position += mark.size();
      const std::string plain = Plain(lengths[i], static_cast<int>(i));
      ASSERT_TRUE(sealer->Seal(plain.data(), lengths[i]));
      placed.push_back({position, lengths[i]});
      position += static_cast<size_t>(encryption.EncryptedLength(lengths[i]));
    }
    ASSERT_EQ(file.Write("end", 3), 3);
    int error = 0;
    EXPECT_TRUE(sealer->Finish(&error));
    EXPECT_EQ(error, 0);
    sealer.reset();
    EXPECT_EQ(file.Close(), 0);
  }

  const std::string written = test_support::ReadFile(path);
  ASSERT_GE(written.size(), 3u);
  EXPECT_EQ(written.substr(written.size() - 3), "end");
  AesCipher aes;
  std::set<std::string> ivs;
  for (size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string mark = "<" + std::to_string(i) + ">";
    ASSERT_EQ(written.compare(placed[i].at - mark.size(), mark.size(), mark), 0);
    const int sealed = encryption.EncryptedLength(placed[i].length);
    ASSERT_LE(placed[i].at + static_cast<size_t>(sealed), written.size());
    std::string out(static_cast<size_t>(sealed), '\0');
    const int n =
        AesDecryptData(aes, encryption.fileKey(), 32,
                       reinterpret_cast<const unsigned char*>(written.data() + placed[i].at),
                       sealed, reinterpret_cast<unsigned char*>(out.data()));
    ASSERT_EQ(n, placed[i].length);
    EXPECT_TRUE(out.compare(0, static_cast<size_t>(n), Plain(n, static_cast<int>(i))) == 0);
    ivs.insert(written.substr(placed[i].at, 16));
  }
  EXPECT_EQ(ivs.size(), placed.size());
}

}  // namespace
