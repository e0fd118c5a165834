// What a persistent set's root keeps about the tree below it, and when that
// pays.
//
// The tree below a root never changes, so a cache of what it holds never goes
// stale: the elements as a flat ascending array, which turns every walk into
// a linear scan, and a membership index for `mem`. The index comes from the
// element type, as the trait For below chooses it: for edges a presence
// bitmap when every edge has small non-negative ends, otherwise open
// addressing; for any other element a binary search of the flat elements.
//
// A root's Account builds the cache only once the queries to that root have
// cost about as much as building it (2^height tree steps, a descent costing
// its height and a walk half of 2^height), so the cache at most doubles the
// cost of the queries it serves. The network's vertex set, walked at every
// step, and its edge set, asked once per residual capacity, get theirs early;
// the sets the engine derives step by step never do. Trees of fewer than four
// levels never get one.
//
// Invariant, checked by RootCache::check: the flat elements are the tree's,
// and the members of the index are exactly the flat elements.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collections/presence_grid.hpp"
#include "collections/probe_table.hpp"
#include "collections/types.hpp"

namespace pushrelabel::root_cache {

[[noreturn]] inline void fail(const char* what) {
  throw std::logic_error(std::string("ordered set root cache: ") + what);
}

// Membership by binary search of the flat elements, for any order.
template <class T, class Cmp>
class SortedMembership {
 public:
  explicit SortedMembership(std::span<const T> /*flat*/) {}
  [[nodiscard]] static bool contains(const T& x, std::span<const T> flat) {
    return std::ranges::binary_search(
        flat, x, [](const T& l, const T& r) { return Cmp::compare(l, r) < 0; });
  }
  // The flat elements are the members.
  [[nodiscard]] static std::size_t count(std::span<const T> flat) { return flat.size(); }
};

// Membership of edges: one bit each when every edge fits a presence grid
// within its budget, otherwise open addressing over the flat elements.
class EdgeMembership {
 public:
  explicit EdgeMembership(std::span<const Edge> flat) {
    if (!build_grid(flat)) {
      table_.assign(flat);
    }
  }

  [[nodiscard]] bool contains(const Edge& x, std::span<const Edge> /*flat*/) const {
    if (grid_.covers(x.from, x.to)) {
      return grid_.test(x.from, x.to);
    }
    if (grid_.in_use()) {
      return false;  // every element lies inside the grid
    }
    return table_.find(x) != nullptr;
  }

  [[nodiscard]] std::size_t count(std::span<const Edge> /*flat*/) const {
    return grid_.in_use() ? grid_.count() : table_.count();
  }

 private:
  // The grid, when every end is non-negative and the grid fits its budget
  // for these elements.
  bool build_grid(std::span<const Edge> flat) {
    std::uint64_t top = 0;
    for (const Edge& e : flat) {
      if (e.from < 0 || e.to < 0) {
        return false;
      }
      top = std::max({top, static_cast<std::uint64_t>(e.from), static_cast<std::uint64_t>(e.to)});
    }
    std::optional<PresenceGrid> grid = PresenceGrid::covering(top, flat.size());
    if (!grid) {
      return false;
    }
    for (const Edge& e : flat) {
      grid->set(e.from, e.to);
    }
    grid_ = std::move(*grid);
    return true;
  }

  // When in use: bit (a, b) is set exactly for the elements (a, b).
  PresenceGrid grid_;
  // Without the grid: every element once, by address into the flat
  // elements.
  ProbeTable<const Edge> table_;
};

// The flat elements of one root's tree and their membership index. Built
// once and never moved: the index may point into the flat elements.
template <class T, class Cmp, class Membership>
class RootCache {
 public:
  explicit RootCache(std::vector<T> elements) : flat_(std::move(elements)), members_(flat_) {}
  RootCache(const RootCache&) = delete;
  RootCache& operator=(const RootCache&) = delete;
  ~RootCache() = default;

  // Every element, ascending.
  [[nodiscard]] const std::vector<T>& flat() const { return flat_; }

  [[nodiscard]] bool contains(const T& x) const { return members_.contains(x, flat_); }

  // Throws std::logic_error unless the flat elements are `walked` (the
  // tree's, ascending) and the index holds each of them and nothing else.
  void check(std::span<const T> walked) const {
    if (!std::ranges::equal(walked, flat_,
                            [](const T& a, const T& b) { return Cmp::compare(a, b) == 0; })) {
      fail("flat elements differ from the tree");
    }
    for (const T& x : flat_) {
      if (!contains(x)) {
        fail("an element missing from the index");
      }
    }
    if (members_.count(flat_) != flat_.size()) {
      fail("a member that is not in the tree");
    }
  }

 private:
  // The tree's elements, ascending; never changes.
  const std::vector<T> flat_;
  // Holds exactly the elements of flat_.
  const Membership members_;
};

// The cache a set keeps for its element type and order.
template <class T, class Cmp>
struct For {
  using type = RootCache<T, Cmp, SortedMembership<T, Cmp>>;
};
template <>
struct For<Edge, EdgeT> {
  using type = RootCache<Edge, EdgeT, EdgeMembership>;
};

// What the queries to one node, as a root, have cost, and the cache they
// have paid for.
template <class Cache>
class Account {
 public:
  // The cache, or null until it is built.
  [[nodiscard]] const Cache* cache() const { return cache_.get(); }

  // Charges a descent to a root of this height; the cache once paid for.
  template <class Collect>
  [[nodiscard]] const Cache* charge_descent(std::int32_t height, Collect&& collect) {
    return charge(height, height, std::forward<Collect>(collect));
  }

  // Charges a walk of the whole tree; the cache once paid for.
  template <class Collect>
  [[nodiscard]] const Cache* charge_walk(std::int32_t height, Collect&& collect) {
    const auto half =
        static_cast<std::int32_t>(std::int64_t{1} << (std::min(height, std::int32_t{31}) - 1));
    return charge(height, half, std::forward<Collect>(collect));
  }

 private:
  // Counts a query that costs `cost` tree steps, and builds the cache from
  // collect() (the tree's elements, ascending) once the queries have cost
  // 2^height.
  template <class Collect>
  [[nodiscard]] const Cache* charge(std::int32_t height, std::int32_t cost, Collect&& collect) {
    if (cache_) {
      return cache_.get();
    }
    if (height < 4) {
      return nullptr;
    }
    const std::uint64_t full = std::uint64_t{1} << std::min(height, std::int32_t{31});
    const std::uint64_t spent = std::min<std::uint64_t>(
        full, std::uint64_t{queried_} + static_cast<std::uint64_t>(std::max(cost, 1)));
    queried_ = static_cast<std::uint32_t>(spent);
    if (spent < full) {
      return nullptr;
    }
    cache_ = std::make_unique<const Cache>(collect());
    return cache_.get();
  }

  // Tree steps the queries have cost so far, saturating at 2^height.
  std::uint32_t queried_ = 0;
  // Built once queried_ reaches 2^height; null before.
  std::unique_ptr<const Cache> cache_;
};

}  // namespace pushrelabel::root_cache
