// One pass over the bytes of a file whose cross-reference is lost: every
// object header "N G obj", what kind of object the few that matter for
// opening are (catalog, cross-reference stream, object stream), and where
// the "trailer" keywords are. Stream data whose /Length leads to its
// "endstream" is stepped over, so that a PDF embedded uncompressed in a
// stream does not lend its objects to the outer file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteStream;

struct ObjectScan {
  struct Header {
    int number;
    int64_t offset;  // from the "%PDF-" of the header, as cross-references count
  };
  // Trailers kept: the last ones in the file, newest last.
  static constexpr size_t kKeptTrailers = 8;

  // The headers met: a later one of the same number is the newer object,
  // as an incremental update would have it. In file order while few; a
  // long list is compacted to the newest header of each number.
  std::vector<Header> objects;
  // The /Type /ObjStm objects, in file order.
  std::vector<Header> objectStreams;
  // Offsets just behind the last "trailer" keywords, in file order.
  std::vector<int64_t> trailers;
  // The last /Type /XRef stream and /Type /Catalog object; offset -1 when none.
  Header lastXref{0, -1};
  Header lastCatalog{0, -1};

  // Reads stream from its start to its end once, in pieces (so that the
  // input never needs to be held whole); headerOffset is the position of
  // "%PDF-" (-1 for a file without one). False when nothing could be read.
  bool Run(ByteStream& stream, int64_t headerOffset);
};
