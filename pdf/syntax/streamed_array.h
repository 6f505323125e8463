// The elements of one large array in an object's own dictionary, taken as
// the parser meets them instead of as a chain of value nodes: a number
// tree's /Nums may hold one pair per marked element of a document, and as
// nodes it costs some 80 bytes an element while it is read. While a
// StreamedArray is installed, the parser hands it the leading integers and
// references of the array under its key in the dictionary of each object it
// parses (not those of objects read on the parser's behalf), and leaves the
// rest of the array, from the first element of any other kind on, in the
// value tree as usual. The elements taken and those left make the array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class StreamedArray {
 public:
  struct Element {
    int32_t number = 0;
    bool reference = false;
  };

  // The elements in blocks of a fixed size: a vector that doubles would
  // hold its old and its new room at once while it moves, half a megabyte
  // more for the /Nums of 32,768 marked elements.
  class Elements {
   public:
    static constexpr size_t kBlock = 4096;

    void push_back(const Element& e) {
      if (m_size % kBlock == 0) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(kBlock);
      }
      m_blocks.back().push_back(e);
      ++m_size;
    }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const Element& operator[](size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
    void clear() {
      m_blocks.clear();
      m_size = 0;
    }

    class Iterator {
     public:
      Iterator(const Elements& owner, size_t at) : m_owner(&owner), m_at(at) {}
      const Element& operator*() const { return (*m_owner)[m_at]; }
      Iterator& operator++() {
        ++m_at;
        return *this;
      }
      bool operator==(const Iterator& other) const { return m_at == other.m_at; }

     private:
      const Elements* m_owner;
      size_t m_at;
    };
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, m_size); }

   private:
    std::vector<std::vector<Element>> m_blocks;
    size_t m_size = 0;
  };

  // Installed for the parses of this thread until destroyed; key is the
  // name with its leading "/".
  explicit StreamedArray(std::string_view key);
  ~StreamedArray();
  StreamedArray(const StreamedArray&) = delete;
  StreamedArray& operator=(const StreamedArray&) = delete;

  // The elements taken from the last object parsed.
  const Elements& elements() const { return m_elements; }
  Elements TakeElements() { return std::move(m_elements); }
  // The last object named the key twice in its dictionary: what was taken
  // may not be the array the dictionary kept, and the object must be read
  // again without the sink.
  bool Spoiled() const { return m_spoiled; }

  // For the parser.
  static StreamedArray* Active() { return t_active; }
  bool Wants(std::string_view key) const { return key == m_key; }
  // A new object's parse begins: what the last one left is dropped.
  void Restart();
  // An array under the key begins; false when the object had one already.
  bool Claim();
  void Add(int32_t number, bool reference) { m_elements.push_back(Element{number, reference}); }

 private:
  // Constant-initialised and seen by every reader, so that the parser's
  // look at it is one load rather than a call.
  static inline constinit thread_local StreamedArray* t_active = nullptr;

  std::string_view m_key;
  StreamedArray* m_previous;
  Elements m_elements;
  bool m_claimed = false;
  bool m_spoiled = false;
};
