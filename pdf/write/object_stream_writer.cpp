#include "pdf/write/object_stream_writer.h"

#include "pdf/filters/flate_filter.h"

int ObjectStreamWriter::Begin(int number) {
  m_entries.push_back(Entry{number, m_body.size()});
  return count() - 1;
}

void ObjectStreamWriter::DropLast() {
  if (m_entries.empty()) return;
  m_body.resize(m_entries.back().offset);
  m_entries.pop_back();
}

bool ObjectStreamWriter::Build(DynString& data, std::string& entries) const {
  if (m_entries.empty()) return false;
  std::string whole;
  whole.reserve(m_entries.size() * 12 + m_body.size());
  for (const Entry& entry : m_entries) {
    whole += std::to_string(entry.number);
    whole += ' ';
    whole += std::to_string(entry.offset);
    whole += ' ';
  }
  // The objects begin on a line of their own.
  whole.back() = '\n';
  const size_t first = whole.size();
  whole += m_body;
  Deflate(reinterpret_cast<const unsigned char*>(whole.data()), static_cast<int>(whole.size()),
          data);
  entries =
      "/Type /ObjStm /N " + std::to_string(m_entries.size()) + " /First " + std::to_string(first);
  if (data.empty()) {
    // Data that does not compress goes out as it is.
    data = DynString(whole.data(), static_cast<int>(whole.size()));
  } else {
    entries += " /Filter /FlateDecode";
  }
  return true;
}

void ObjectStreamWriter::Clear() {
  m_entries.clear();
  m_body.clear();
}
