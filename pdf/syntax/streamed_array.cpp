/*
 * Installs sinks as a per-thread stack linked through m_previous, so nested ones must be destroyed
 * in reverse order of their construction.
 */
#include "pdf/syntax/streamed_array.h"

StreamedArray::StreamedArray(std::string_view key) : m_key(key), m_previous(t_active) {
  t_active = this;
}

StreamedArray::~StreamedArray() {
  t_active = m_previous;
}

void StreamedArray::Restart() {
  m_elements.clear();
  m_claimed = false;
  m_spoiled = false;
}

bool StreamedArray::Claim() {
  if (m_claimed) {
    // The first claim's elements stay; the mark lasts until Restart.
    m_spoiled = true;
    return false;
  }
  m_claimed = true;
  return true;
}
