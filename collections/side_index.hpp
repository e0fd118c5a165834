// Lookup indexes that a hash table keeps beside its chains.
//
// The chains and the fixed hash decide where an entry lives and so the walk
// order; nothing requires a lookup to go through them. A side index maps a
// key straight to its entry (entries never move), so `find` and a rewrite of
// an existing key cost a load or a probe instead of a hash and a chain scan.
// Each index answers for the keys it covers, found or known absent; a key it
// does not cover is looked up in the chains. An index never changes which
// entry holds a key, only how fast it is found.
//
// - DenseIndex, for vertex keys: slot k holds the entry of key k and a copy
//   of its value, for keys in 0 .. slots - 1, so that reading a label or an
//   excess is one load from a flat array. The slots grow to cover a new key
//   while they stay within a small multiple of the entry count; other keys
//   use the chains.
// - PairIndex, for edge keys: open addressing over every entry, with a cheap
//   hash, and a presence bitmap over the small coordinates in front of it,
//   so that the common miss (a pair that is not a neighbour) costs one bit.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "collections/types.hpp"

namespace pushrelabel {

namespace side_index {

[[noreturn]] inline void fail(const char* what) {
  throw std::logic_error(std::string("hash table side index: ") + what);
}

// Every key is found in the chains.
template <class Key, class Entry>
class NoIndex {
 public:
  [[nodiscard]] static constexpr bool covers(const Key& /*k*/) { return false; }
  [[nodiscard]] static Entry* at(const Key& /*k*/) { return nullptr; }
  template <class Value>
  [[nodiscard]] static Value value_or(const Key& /*k*/, const Value& d) {
    return d;
  }
  static void wrote(const Entry& /*e*/) {}
  template <class Entries>
  void add(Entry* /*e*/, const Entries& /*entries*/) {}
  template <class Entries>
  void check(const Entries& /*entries*/) const {}
};

template <class Entry>
class DenseIndex {
  using Value = decltype(Entry::value);

 public:
  [[nodiscard]] bool covers(Vertex k) const { return static_cast<std::uint64_t>(k) < size_; }
  // The entry of a covered key, or nullptr when the table has none.
  [[nodiscard]] Entry* at(Vertex k) const { return slots_[static_cast<std::size_t>(k)].entry; }
  // The value of a covered key, or d when it has no entry, read from the
  // slot itself. Whether a vertex has an entry varies from one vertex to the
  // next, so both values are read and one is selected, without a branch to
  // mispredict.
  [[nodiscard]] Value value_or(Vertex k, const Value& d) const {
    const Slot& s = slots_[static_cast<std::size_t>(k)];
    if constexpr (std::is_integral_v<Value>) {
      // A select by mask: compilers keep the ternary below as a branch.
      using U = std::make_unsigned_t<Value>;
      const U keep = U{0} - static_cast<U>(s.entry != nullptr);
      return static_cast<Value>((static_cast<U>(s.value) & keep) | (static_cast<U>(d) & ~keep));
    } else {
      return s.entry != nullptr ? s.value : d;
    }
  }
  // Called after the table has overwritten e's value.
  void wrote(const Entry& e) {
    if (covers(e.key)) {
      slots_[static_cast<std::size_t>(e.key)].value = e.value;
    }
  }

  // Records a new entry; `entries` are all the table's entries, this one
  // included, for when the slots grow.
  template <class Entries>
  void add(Entry* e, Entries& entries) {
    if (covers(e->key)) {
      slots_[static_cast<std::size_t>(e->key)] = Slot{e, e->value};
      return;
    }
    const std::size_t limit = std::max(floor, 8 * std::size(entries));
    if (e->key < 0 || static_cast<std::uint64_t>(e->key) >= limit) {
      return;
    }
    slots_.assign(std::bit_ceil(static_cast<std::size_t>(e->key) + 1), Slot{});
    size_ = slots_.size();
    for (Entry& x : entries) {
      if (covers(x.key)) {
        slots_[static_cast<std::size_t>(x.key)] = Slot{&x, x.value};
      }
    }
  }

  // Every covered entry in its slot with its value, and nothing else in the
  // slots.
  template <class Entries>
  void check(const Entries& entries) const {
    std::size_t covered = 0;
    for (const Entry& x : entries) {
      if (covers(x.key)) {
        ++covered;
        if (at(x.key) != &x) {
          fail("a vertex entry is not in its slot");
        }
        if constexpr (std::equality_comparable<Value>) {
          if (!(slots_[static_cast<std::size_t>(x.key)].value == x.value)) {
            fail("a vertex slot's value differs from its entry's");
          }
        }
      }
    }
    if (covered != static_cast<std::size_t>(std::ranges::count_if(
                       slots_, [](const Slot& s) { return s.entry != nullptr; }))) {
      fail("a vertex slot holds no entry of the table");
    }
  }

 private:
  // Slots for keys below this many are always allowed.
  static constexpr std::size_t floor = 4096;
  struct Slot {
    Entry* entry = nullptr;  // the entry of this key, or nullptr
    Value value{};           // a copy of entry->value while entry is set
  };
  // slots_[k] for key k; the length is 0 or a power of two.
  std::vector<Slot> slots_;
  // slots_.size(), kept beside it for the one compare of covers().
  std::uint64_t size_ = 0;
};

template <class Entry>
class PairIndex {
 public:
  [[nodiscard]] static constexpr bool covers(const Edge& /*k*/) { return true; }

  [[nodiscard]] Entry* at(Edge k) const {
    if (in_grid(k) && !bit(k)) {
      return nullptr;
    }
    return probe(k);
  }
  template <class Value>
  [[nodiscard]] Value value_or(Edge k, const Value& d) const {
    const Entry* e = at(k);
    return e != nullptr ? e->value : d;
  }
  static void wrote(const Entry& /*e*/) {}

  template <class Entries>
  void add(Entry* e, Entries& entries) {
    const std::size_t count = std::size(entries);
    if (2 * count > slots_.size()) {
      slots_.assign(std::max<std::size_t>(64, std::bit_ceil(4 * count)), nullptr);
      for (Entry& x : entries) {
        place(&x);
      }
    } else {
      place(e);
    }
    if (in_grid(e->key)) {
      set_bit(e->key);
    } else {
      grow_grid(e->key, entries);
    }
  }

  // Every entry once in the open addressing, each key's bit set exactly
  // when an entry holds it.
  template <class Entries>
  void check(const Entries& entries) const {
    std::size_t in_grid_count = 0;
    for (const Entry& x : entries) {
      if (at(x.key) != &x) {
        fail("an edge entry is not found at its own address");
      }
      if (in_grid(x.key)) {
        ++in_grid_count;
      }
    }
    if (std::size(entries) != static_cast<std::size_t>(std::ranges::count_if(
                                  slots_, [](const Entry* e) { return e != nullptr; }))) {
      fail("edge slots and entries differ in number");
    }
    std::size_t bits = 0;
    for (const std::uint64_t w : grid_) {
      bits += static_cast<std::size_t>(std::popcount(w));
    }
    if (bits != in_grid_count) {
      fail("a presence bit without an entry");
    }
  }

 private:
  // The grid covers coordinates below this power of two when the table is
  // large enough to pay for the bitmap.
  static constexpr std::size_t grid_floor_bits = std::size_t{1} << 22;

  [[nodiscard]] std::size_t slot_of(const Edge& k) const {
    const std::uint64_t h = (static_cast<std::uint64_t>(k.from) * 0x9e3779b97f4a7c15U +
                             static_cast<std::uint64_t>(k.to)) *
                            0xbf58476d1ce4e5b9U;
    return static_cast<std::size_t>(h >> 32) & (slots_.size() - 1);
  }

  // The open addressing's answer; the grid's misses never get here.
  [[gnu::noinline]] [[nodiscard]] Entry* probe(Edge k) const {
    if (slots_.empty()) {
      return nullptr;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slot_of(k); slots_[i] != nullptr; i = (i + 1) & mask) {
      if (slots_[i]->key == k) {
        return slots_[i];
      }
    }
    return nullptr;
  }

  void place(Entry* e) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot_of(e->key);
    while (slots_[i] != nullptr) {
      i = (i + 1) & mask;
    }
    slots_[i] = e;
  }

  [[nodiscard]] bool in_grid(const Edge& k) const {
    return (static_cast<std::uint64_t>(k.from) | static_cast<std::uint64_t>(k.to)) < side_;
  }
  [[nodiscard]] std::size_t cell(const Edge& k) const {
    return (static_cast<std::size_t>(k.from) << shift_) | static_cast<std::size_t>(k.to);
  }
  [[nodiscard]] bool bit(const Edge& k) const {
    const std::size_t c = cell(k);
    return ((grid_[c / 64] >> (c % 64)) & 1U) != 0;
  }
  void set_bit(const Edge& k) {
    const std::size_t c = cell(k);
    grid_[c / 64] |= std::uint64_t{1} << (c % 64);
  }

  // Widens the grid to cover k, when both coordinates are non-negative and
  // the bitmap stays within its budget.
  template <class Entries>
  void grow_grid(const Edge& k, Entries& entries) {
    if (k.from < 0 || k.to < 0) {
      return;
    }
    const auto side = std::bit_ceil(static_cast<std::uint64_t>(std::max(k.from, k.to)) + 1);
    const std::size_t budget = std::max(grid_floor_bits, 64 * std::size(entries));
    if (side > budget / side) {
      return;
    }
    shift_ = static_cast<unsigned>(std::countr_zero(side));
    side_ = side;
    grid_.assign(std::max<std::size_t>(1, static_cast<std::size_t>(side * side) / 64), 0);
    for (const Entry& x : entries) {
      if (in_grid(x.key)) {
        set_bit(x.key);
      }
    }
  }

  // Open addressing with linear probing: every entry of the table once, at
  // most half of the slots used; nullptr marks a free slot.
  std::vector<Entry*> slots_;
  // Presence bitmap: bit (from << shift_ | to) is set exactly when an entry
  // holds that key, for 0 <= from, to < side_ = 2^shift_; side_ is 0 until
  // a key fits.
  std::vector<std::uint64_t> grid_;
  std::uint64_t side_ = 0;
  unsigned shift_ = 0;
};

}  // namespace side_index

namespace side_index {

// The index a table keeps for its key type; keys compare with ==.
template <class Key, class Entry>
struct For {
  using type = NoIndex<Key, Entry>;
};
template <class Entry>
struct For<Vertex, Entry> {
  using type = DenseIndex<Entry>;
};
template <class Entry>
struct For<Edge, Entry> {
  using type = PairIndex<Entry>;
};

}  // namespace side_index

}  // namespace pushrelabel
