// The ordered vertex and edge sets and their nine-operation records.
//
// VertexSetOrd and EdgeSetOrd are the ordered sets (ascending integers, and
// EdgeT.compare). The records VertexSet and EdgeSet give the engine the
// operations empty, add, remove, mem, choice, filter, to_list, find_first,
// size, in that order. They differ only in find_first: VertexSet walks in
// ascending order and stops at the first match; EdgeSet searches the tree
// for the first element of a monotone predicate.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "collections/ordered_set.hpp"
#include "collections/types.hpp"

namespace pushrelabel {

using VertexSetOrd = OrderedSet<Vertex, VertexT>;
using EdgeSetOrd = OrderedSet<Edge, EdgeT>;

// The operations both records take unchanged from their ordered set.
template <class Set>
struct OrderedSetRecord {
  using element_type = typename Set::value_type;
  using set_type = Set;

  static inline const Set empty{};

  [[nodiscard]] static Set add(const element_type& x, const Set& s) { return s.add(x); }
  [[nodiscard]] static Set remove(const element_type& x, const Set& s) { return s.remove(x); }
  [[nodiscard]] static bool mem(const element_type& x, const Set& s) { return s.mem(x); }

  // The least element with the rest of the set, or nothing for the empty set.
  [[nodiscard]] static std::optional<std::pair<element_type, Set>> choice(const Set& s) {
    std::optional<element_type> x = s.min();
    if (!x) {
      return std::nullopt;
    }
    return std::pair<element_type, Set>(*x, s.remove(*x));
  }

  template <class P>
  [[nodiscard]] static Set filter(P&& p, const Set& s) {
    return s.filter(std::forward<P>(p));
  }
  [[nodiscard]] static std::vector<element_type> to_list(const Set& s) { return s.to_list(); }
  [[nodiscard]] static std::int64_t size(const Set& s) { return s.size(); }
};

struct VertexSet : OrderedSetRecord<VertexSetOrd> {
  // Ascending walk; p is never called past the element returned.
  template <class P>
  [[nodiscard]] static std::optional<Vertex> find_first(P&& p, const VertexSetOrd& s) {
    return s.find_ascending(std::forward<P>(p));
  }
};

struct EdgeSet : OrderedSetRecord<EdgeSetOrd> {
  // Tree search, exact for a predicate monotone in the edge order.
  template <class P>
  [[nodiscard]] static std::optional<Edge> find_first(P&& p, const EdgeSetOrd& s) {
    return s.search_first(std::forward<P>(p));
  }
};

}  // namespace pushrelabel
