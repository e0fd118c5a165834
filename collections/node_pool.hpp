// Free-list allocation of the persistent sets' tree nodes.
//
// Every push of the engine path-copies its active set, so tree nodes are
// made and dropped at every step; a free list of equal-sized blocks turns
// each of those into a pointer swap instead of a trip through malloc. Blocks
// come from chunks that are never given back: they stay reachable from the
// chunk list until the process ends, and are reused by later nodes.
//
// Under AddressSanitizer the pool is off and every node is its own heap
// block, so the sanitizer still sees each node's lifetime.
//
// Single-threaded, like the reference counts of rc.hpp that own the nodes.
#pragma once

#include <cstddef>
#include <new>

namespace pushrelabel::node_pool {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool enabled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool enabled = false;
#else
inline constexpr bool enabled = true;
#endif
#else
inline constexpr bool enabled = true;
#endif

// Blocks of Size bytes aligned to Align, one free list per (Size, Align).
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
    free_ = b->next;
    return b;
  }

  static void release(void* p) noexcept {
    auto* b = static_cast<Block*>(p);
    b->next = free_;
    free_ = b;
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
  }

  // Plain pointers, so nothing is torn down at exit while nodes may live.
  static inline Block* free_ = nullptr;
  static inline Chunk* chunks_ = nullptr;
};

// Class-level operator new and delete for a node type: the pool when it is
// on, the global heap otherwise.
template <class Node>
struct Pooled {
  // The sized delete below is the usual deallocation function of this new,
  // as no one-parameter delete is declared; it needs the size to tell a
  // pooled block from a heap one. misc-new-delete-overloads takes it for a
  // placement form.
  // NOLINTNEXTLINE(misc-new-delete-overloads)
  [[nodiscard]] static void* operator new(std::size_t size) {
    if constexpr (enabled) {
      if (size == sizeof(Node)) {
        return BlockPool<sizeof(Node), alignof(Node)>::allocate();
      }
    }
    return ::operator new(size);
  }
  static void operator delete(void* p, std::size_t size) noexcept {
    if constexpr (enabled) {
      if (size == sizeof(Node)) {
        BlockPool<sizeof(Node), alignof(Node)>::release(p);
        return;
      }
    }
    ::operator delete(p);
  }
};

}  // namespace pushrelabel::node_pool
