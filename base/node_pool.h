// Fixed-size allocation for the small nodes that value trees are built of.
// Parsing an object makes dozens of nodes and copying it frees them all
// again: a free list per node size turns each of those into a few
// instructions instead of a trip through the general allocator. Memory is
// taken in blocks and kept for reuse for the life of the process, so the
// pool holds at most the most nodes that were ever alive at once.
//
// Builds with AddressSanitizer use the general allocator, so that a node
// used after it was freed is still caught.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define MERGEPDF_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MERGEPDF_NODE_POOL 0
#endif
#endif
#ifndef MERGEPDF_NODE_POOL
#define MERGEPDF_NODE_POOL 1
#endif

// kAlign is the nodes' alignment: a type that needs less than the largest
// packs its nodes tighter, where hundreds of thousands of them live at once.
template <size_t kSize, size_t kAlign = alignof(std::max_align_t)>
class NodePool {
 public:
  static void* Allocate() {
#if MERGEPDF_NODE_POOL
    // Without a new block the node comes from the general allocator, which
    // reports the shortage as any allocation does; it joins the pool later.
    if (!s_free && !Refill()) return ::operator new(sizeof(Node));
    Node* node = s_free;
    s_free = node->next;
    return node;
#else
    return ::operator new(kSize);
#endif
  }

  static void Release(void* pointer) {
    if (!pointer) return;
#if MERGEPDF_NODE_POOL
    Node* node = static_cast<Node*>(pointer);
    node->next = s_free;
    s_free = node;
#else
    ::operator delete(pointer);
#endif
  }

 private:
  union Node {
    Node* next;
    alignas(kAlign) unsigned char bytes[kSize];
  };
  static constexpr size_t kNodesPerBlock = 512;

  // The pool's state is plain pointers, so that nothing of it is torn down
  // at exit while static values may still free their nodes. Every block
  // stays reachable through the first node of the next one.
  static bool Refill() {
    Node* block = static_cast<Node*>(std::malloc(sizeof(Node) * kNodesPerBlock));
    if (!block) return false;
    block[0].next = s_blocks;
    s_blocks = block;
    for (size_t i = 1; i + 1 < kNodesPerBlock; ++i) block[i].next = &block[i + 1];
    block[kNodesPerBlock - 1].next = s_free;
    s_free = &block[1];
    return true;
  }

  static inline Node* s_free = nullptr;
  static inline Node* s_blocks = nullptr;
};

// A vector allocator that takes arrays of exactly kPooled elements (the
// usual first size of the vector) from a NodePool and any other size from
// the general allocator.
template <typename T, size_t kPooled>
struct PooledArrayAllocator {
  using value_type = T;

  PooledArrayAllocator() = default;
  template <typename U>
  explicit PooledArrayAllocator(const PooledArrayAllocator<U, kPooled>&) {}

  T* allocate(size_t n) {
    if (n == kPooled) return static_cast<T*>(NodePool<sizeof(T) * kPooled>::Allocate());
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* pointer, size_t n) {
    if (n == kPooled) {
      NodePool<sizeof(T) * kPooled>::Release(pointer);
      return;
    }
    std::allocator<T>().deallocate(pointer, n);
  }

  template <typename U>
  struct rebind {
    using other = PooledArrayAllocator<U, kPooled>;
  };
  bool operator==(const PooledArrayAllocator&) const { return true; }
  bool operator!=(const PooledArrayAllocator&) const { return false; }
};
