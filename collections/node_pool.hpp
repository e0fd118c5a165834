// Free-list allocation of the persistent sets' tree nodes.
//
// Every push of the engine path-copies its active set, so tree nodes are
// made and dropped at every step; a free list of equal-sized blocks turns
// each of those into a pointer swap instead of a trip through malloc. Blocks
// come from chunks that are never given back: they stay reachable from the
// chunk list until the process ends, and are reused by later nodes.
//
// The pool runs in every build. Under AddressSanitizer every block on a free
// list is poisoned, so a read or write through a dropped node is reported;
// a handed-out block is unpoisoned whole. An overrun into a neighbouring
// block that is in use goes unseen, as blocks have no redzones between them.
//
// Single-threaded, like the reference counts of rc.hpp that own the nodes.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define PR_NODE_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PR_NODE_POOL_ASAN 1
#endif
#endif

#ifdef PR_NODE_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace pushrelabel::node_pool {

// Whether free blocks are poisoned, and the marking itself: memory the
// program must not touch, for AddressSanitizer; without it the two marks do
// nothing and compile to nothing.
#ifdef PR_NODE_POOL_ASAN
inline constexpr bool poisoned = true;
inline void poison(const void* p, std::size_t n) noexcept {
  __asan_poison_memory_region(p, n);
}
inline void unpoison(const void* p, std::size_t n) noexcept {
  __asan_unpoison_memory_region(p, n);
}
#else
inline constexpr bool poisoned = false;
inline void poison(const void* /*p*/, std::size_t /*n*/) noexcept {}
inline void unpoison(const void* /*p*/, std::size_t /*n*/) noexcept {}
#endif
#undef PR_NODE_POOL_ASAN

// Blocks of Size bytes aligned to Align, one free list per (Size, Align).
//
// A free block is poisoned whole, its link word included: release writes
// the link while the block is still the caller's, then poisons it; allocate
// unpoisons the top block whole before it reads the link. A block starts
// at a multiple of its alignment, at least a pointer's, and spans a whole
// number of them, so the sanitizer's 8-byte granules cover it exactly.
template <std::size_t Size, std::size_t Align>
class BlockPool {
  union Block {
    Block* next;  // the next free block, while this one is free
    alignas(Align) std::byte bytes[Size];
  };
  // A chunk's header, ahead of its blocks, links every chunk ever taken.
  struct Chunk {
    Chunk* next;
  };
  static constexpr std::size_t blocks_per_chunk = 256;
  static constexpr std::size_t header =
      (sizeof(Chunk) + alignof(Block) - 1) / alignof(Block) * alignof(Block);

 public:
  [[nodiscard]] static void* allocate() {
    if (free_ == nullptr) {
      refill();
    }
    Block* b = free_;
    unpoison(b, sizeof(Block));
    free_ = b->next;
    return b;
  }

  static void release(void* p) noexcept {
    auto* b = static_cast<Block*>(p);
    b->next = free_;
    free_ = b;
    poison(b, sizeof(Block));
  }

 private:
  static void refill() {
    void* raw = ::operator new (header + blocks_per_chunk * sizeof(Block),
                                std::align_val_t{alignof(Block)});
    auto* chunk = static_cast<Chunk*>(raw);
    chunk->next = chunks_;
    chunks_ = chunk;
    auto* blocks = reinterpret_cast<Block*>(static_cast<std::byte*>(raw) + header);
    for (std::size_t i = blocks_per_chunk; i-- > 0;) {
      blocks[i].next = free_;
      free_ = &blocks[i];
    }
    poison(blocks, blocks_per_chunk * sizeof(Block));
  }

  // Plain pointers, so nothing is torn down at exit while nodes may live.
  // free_ heads the blocks not handed out, each poisoned; chunks_ heads
  // every chunk taken, whose headers are never poisoned.
  static inline Block* free_ = nullptr;
  static inline Chunk* chunks_ = nullptr;
};

// Class-level operator new and delete for a node type: the pool for a block
// of exactly sizeof(Node), the global heap for any other size (a class
// derived from Node).
template <class Node>
struct Pooled {
  // The sized delete below is the usual deallocation function of this new,
  // as no one-parameter delete is declared; it needs the size to tell a
  // pooled block from a heap one. misc-new-delete-overloads takes it for a
  // placement form.
  // NOLINTNEXTLINE(misc-new-delete-overloads)
  [[nodiscard]] static void* operator new(std::size_t size) {
    if (size == sizeof(Node)) {
      return BlockPool<sizeof(Node), alignof(Node)>::allocate();
    }
    return ::operator new(size);
  }
  static void operator delete(void* p, std::size_t size) noexcept {
    if (size == sizeof(Node)) {
      BlockPool<sizeof(Node), alignof(Node)>::release(p);
      return;
    }
    ::operator delete(p);
  }
};

}  // namespace pushrelabel::node_pool
