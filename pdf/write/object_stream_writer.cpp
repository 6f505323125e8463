#include "pdf/write/object_stream_writer.h"

#include <zlib.h>

#include <climits>

int ObjectStreamWriter::Begin(int number) {
  m_entries.push_back(Entry{number, m_body.size()});
  return count() - 1;
}

void ObjectStreamWriter::DropLast() {
  if (m_entries.empty()) return;
  m_body.resize(m_entries.back().offset);
  m_entries.pop_back();
  // An object written once for an earlier one leaves no stream to flush:
  // the room a huge one took goes back now, not at the next flush, which a
  // run of inputs whose objects are all shared may never reach.
  if (m_body.capacity() > kKeptBodyBytes && m_body.size() <= kKeptBodyBytes / 2)
    m_body.shrink_to_fit();
}

bool ObjectStreamWriter::Build(DynString& data, std::string& entries) const {
  if (m_entries.empty()) return false;
  std::string pairs;
  pairs.reserve(m_entries.size() * 12);
  for (const Entry& entry : m_entries) {
    pairs += std::to_string(entry.number);
    pairs += ' ';
    pairs += std::to_string(entry.offset);
    pairs += ' ';
  }
  // The objects begin on a line of their own.
  pairs.back() = '\n';
  entries = "/Type /ObjStm /N " + std::to_string(m_entries.size()) + " /First " +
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
    zs.next_in = reinterpret_cast<unsigned char*>(const_cast<char*>(m_body.data()));
    zs.avail_in = static_cast<uInt>(m_body.size());
    ok = ok && deflate(&zs, Z_FINISH) == Z_STREAM_END;
    const int produced = static_cast<int>(bound - zs.avail_out);
    deflateEnd(&zs);
    if (ok) data.Resize(produced);
  }
  if (ok) {
    entries += " /Filter /FlateDecode";
  } else {
    // Data that does not compress goes out as it is.
    std::string whole = pairs + m_body;
    data = DynString(whole.data(), static_cast<int>(whole.size()));
  }
  return true;
}

void ObjectStreamWriter::Clear() {
  m_entries.clear();
  m_body.clear();
  // One huge object (a megabyte of private data in a dictionary) must not
  // leave its room held for the rest of the run.
  if (m_body.capacity() > kKeptBodyBytes) std::string().swap(m_body);
}
