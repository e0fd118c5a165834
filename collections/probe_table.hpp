// Open addressing over edge keys, for the lookup indexes beside the
// collections: the edge tables' side index and the edge sets' root caches.
//
// The table holds pointers to items that live elsewhere and never move
// (table entries, a cache's flat elements), each found by its edge with
// linear probing from its slot under probe_hash. It is at most half full;
// nullptr marks a free slot. Items are only ever added: an owner that adds
// past half full rebuilds it larger from all of its items.
//
// probe_hash is the collections' one internal edge hash. It decides only
// where an index keeps a pointer, never which entry holds a key or where a
// table's chains put it, so it fixes no walk and no printed order (that is
// hash.hpp's EdgeH).
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "collections/types.hpp"

namespace pushrelabel {

[[nodiscard]] constexpr std::size_t probe_hash(const Edge& k) {
  const std::uint64_t h = (static_cast<std::uint64_t>(k.from) * 0x9e3779b97f4a7c15U +
                           static_cast<std::uint64_t>(k.to)) *
                          0xbf58476d1ce4e5b9U;
  return static_cast<std::size_t>(h >> 32);
}

// The edge an item is found by: an edge itself, or the key of an entry.
template <class Item>
[[nodiscard]] constexpr const Edge& edge_of(const Item& x) {
  if constexpr (std::same_as<Item, Edge>) {
    return x;
  } else {
    return x.key;
  }
}

template <class Item>
class ProbeTable {
 public:
  // Empty, with no slots: finds nothing, and has no room.
  ProbeTable() = default;

  // Whether `count` items fit while the table stays at most half full.
  [[nodiscard]] bool has_room_for(std::size_t count) const { return 2 * count <= slots_.size(); }

  // Drops every item and holds exactly `items` (an lvalue range whose
  // elements stay put, with distinct edges), with room for twice as many.
  template <class Range>
  void assign(Range& items) {
    slots_.assign(std::max<std::size_t>(64, std::bit_ceil(4 * std::size(items))), nullptr);
    for (Item& x : items) {
      place(&x);
    }
  }

  // Adds an item whose edge the table does not hold yet; there must be room.
  void place(Item* x) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = probe_hash(edge_of(*x)) & mask;
    while (slots_[i] != nullptr) {
      i = (i + 1) & mask;
    }
    slots_[i] = x;
  }

  // The item of edge k, or nullptr.
  [[nodiscard]] Item* find(const Edge& k) const {
    if (slots_.empty()) {
      return nullptr;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = probe_hash(k) & mask; slots_[i] != nullptr; i = (i + 1) & mask) {
      if (edge_of(*slots_[i]) == k) {
        return slots_[i];
      }
    }
    return nullptr;
  }

  // The number of items held.
  [[nodiscard]] std::size_t count() const {
    return static_cast<std::size_t>(
        std::ranges::count_if(slots_, [](const Item* x) { return x != nullptr; }));
  }

 private:
  // Every item once, at or after its probe_hash slot with no free slot
  // between; the length is 0 or a power of two of at least 64.
  std::vector<Item*> slots_;
};

}  // namespace pushrelabel
