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
// - PairIndex, for edge keys: open addressing over every entry
//   (probe_table.hpp), and a presence bitmap over the small coordinates in
//   front of it, so that the common miss (a pair that is not a neighbour)
//   costs one bit.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "collections/presence_grid.hpp"
#include "collections/probe_table.hpp"
#include "collections/types.hpp"

namespace pushrelabel::side_index {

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
  // next, so an integer value (a label) is selected by a mask, without a
  // branch to mispredict; any other value (an excess) takes the branch.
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
    if (grid_.covers(k.from, k.to) && !grid_.test(k.from, k.to)) {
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
    if (slots_.has_room_for(count)) {
      slots_.place(e);
    } else {
      slots_.assign(entries);
    }
    if (grid_.covers(e->key.from, e->key.to)) {
      grid_.set(e->key.from, e->key.to);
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
      if (grid_.covers(x.key.from, x.key.to)) {
        ++in_grid_count;
      }
    }
    if (std::size(entries) != slots_.count()) {
      fail("edge slots and entries differ in number");
    }
    if (grid_.count() != in_grid_count) {
      fail("a presence bit without an entry");
    }
  }

 private:
  // The open addressing's answer; the grid's misses never get here.
  [[gnu::noinline]] [[nodiscard]] Entry* probe(Edge k) const { return slots_.find(k); }

  // Widens the grid to cover k, when both coordinates are non-negative and
  // the bitmap stays within its budget.
  template <class Entries>
  void grow_grid(const Edge& k, Entries& entries) {
    if (k.from < 0 || k.to < 0) {
      return;
    }
    std::optional<PresenceGrid> wider = PresenceGrid::covering(
        static_cast<std::uint64_t>(std::max(k.from, k.to)), std::size(entries));
    if (!wider) {
      return;
    }
    grid_ = std::move(*wider);
    for (const Entry& x : entries) {
      if (grid_.covers(x.key.from, x.key.to)) {
        grid_.set(x.key.from, x.key.to);
      }
    }
  }

  // Every entry of the table once.
  ProbeTable<Entry> slots_;
  // A key's bit is set exactly when an entry holds it, for every key the
  // grid covers; it covers nothing until a key fits its budget.
  PresenceGrid grid_;
};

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

}  // namespace pushrelabel::side_index
