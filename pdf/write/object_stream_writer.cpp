#include "pdf/write/object_stream_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <numeric>

int ObjectStreamWriter::Begin(int number) {
  m_order.clear();
  m_entries.push_back(Entry{number, m_body.size()});
  return count() - 1;
}

void ObjectStreamWriter::DropLast() {
  if (m_entries.empty()) return;
  m_order.clear();
  m_body.resize(m_entries.back().offset);
  m_entries.pop_back();
  // An object written once for an earlier one leaves no stream to flush:
  // the room a huge one took goes back now, not at the next flush, which a
  // run of inputs whose objects are all shared may never reach.
  if (m_body.capacity() > kKeptBodyBytes && m_body.size() <= kKeptBodyBytes / 2)
    m_body.shrink_to_fit();
}

void ObjectStreamWriter::SortAlike() {
  // What an object begins with, its digits left out (they differ between
  // objects of one kind), cut to a fixed length.
  constexpr size_t kKey = 16;
  using Key = std::array<char, kKey>;
  std::vector<Key> keys(m_entries.size());
  for (size_t i = 0; i < m_entries.size(); ++i) {
    Key& key = keys[i];
    key.fill('\0');
    const size_t end = m_entries[i].offset + LengthOf(i);
    size_t k = 0;
    for (size_t at = m_entries[i].offset; at < end && k < kKey; ++at) {
      const char c = m_body[at];
      if (c < '0' || c > '9') key[k++] = c;
    }
  }
  m_order.resize(m_entries.size());
  std::iota(m_order.begin(), m_order.end(), 0);
  std::stable_sort(m_order.begin(), m_order.end(), [&keys](int a, int b) {
    return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
  });
}

bool ObjectStreamWriter::Build(DynString& data, std::string& entries) const {
  if (m_entries.empty()) return false;
  std::string pairs;
  pairs.reserve(m_entries.size() * 12);
  size_t offset = 0;
  for (size_t place = 0; place < m_entries.size(); ++place) {
    const size_t index = At(place);
    pairs += std::to_string(m_entries[index].number);
    pairs += ' ';
    pairs += std::to_string(offset);
    pairs += ' ';
    offset += LengthOf(index);
  }
  // The objects begin on a line of their own.
  pairs.back() = '\n';
  entries = "/Type/ObjStm/N " + std::to_string(m_entries.size()) + "/First " +
            std::to_string(pairs.size());
  // The pairs and the objects are compressed as one piece of data without
  // being put together first.
  z_stream zs{};
  bool ok = deflateInit(&zs, Z_DEFAULT_COMPRESSION) == Z_OK;
  if (ok) {
    const uLong bound = deflateBound(&zs, static_cast<uLong>(pairs.size() + m_body.size())) + 64;
    ok = bound < INT_MAX && data.ResizeForOverwrite(static_cast<int>(bound));
    zs.next_out = reinterpret_cast<unsigned char*>(data.data());
    zs.avail_out = ok ? static_cast<uInt>(bound) : 0;
    zs.next_in = reinterpret_cast<unsigned char*>(pairs.data());
    zs.avail_in = static_cast<uInt>(pairs.size());
    ok = ok && deflate(&zs, Z_NO_FLUSH) == Z_OK && zs.avail_in == 0;
    // The objects in the order written, each from where it stands.
    for (size_t place = 0; ok && place < m_entries.size(); ++place) {
      const size_t index = At(place);
      zs.next_in = reinterpret_cast<unsigned char*>(
          const_cast<char*>(m_body.data() + m_entries[index].offset));
      zs.avail_in = static_cast<uInt>(LengthOf(index));
      ok = deflate(&zs, Z_NO_FLUSH) == Z_OK && zs.avail_in == 0;
    }
    zs.avail_in = 0;
    ok = ok && deflate(&zs, Z_FINISH) == Z_STREAM_END;
    const int produced = static_cast<int>(bound - zs.avail_out);
    deflateEnd(&zs);
    if (ok) data.Resize(produced);
  }
  if (ok) {
    entries += "/Filter/FlateDecode";
  } else {
    // Data that does not compress goes out as it is.
    std::string whole = pairs;
    for (size_t place = 0; place < m_entries.size(); ++place) {
      const size_t index = At(place);
      whole.append(m_body, m_entries[index].offset, LengthOf(index));
    }
    data = DynString(whole.data(), static_cast<int>(whole.size()));
  }
  return true;
}

void ObjectStreamWriter::Clear() {
  m_entries.clear();
  m_body.clear();
  m_order.clear();
  // One huge object (a megabyte of private data in a dictionary) must not
  // leave its room held for the rest of the run.
  if (m_body.capacity() > kKeptBodyBytes) std::string().swap(m_body);
}
