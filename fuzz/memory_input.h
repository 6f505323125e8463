// An input document read from bytes in memory rather than from a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/memory_stream.h"
#include "pdf/write/pdf_input.h"

class MemoryInput : public PDFInput {
 public:
  MemoryInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  std::unique_ptr<ByteStream> CreateStream() override {
    return std::make_unique<MemoryStream>(m_data, m_size);
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
};
