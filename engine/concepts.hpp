// What the engine needs of each of its seven parameter records.
//
// Each concept lists every operation of its record, also those the engine
// never calls, with the argument orders the engine relies on: maps take
// their default first, sets are persistent values, and `empty` of a set
// record is a value while `empty` of a map record makes a fresh table.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <ranges>
#include <utility>

#include "arith/q.hpp"
#include "collections/equality.hpp"
#include "collections/types.hpp"

namespace pushrelabel {

template <class R, class T>
concept EqualityRecordOf = requires(const T& a, const T& b) {
  { R::eqb(a, b) } -> std::same_as<bool>;
  { R::equal(a, b) } -> std::same_as<EqDecision>;
};

// A total map from K to V behind a handle type map_type.
template <class R, class K, class V>
concept MapRecordOf = std::copyable<typename R::map_type> &&
    requires(const V& d, const K& k, const typename R::map_type& m, V (&f)(const V&)) {
  { R::empty(d) } -> std::same_as<typename R::map_type>;
  { R::replace(d, k, d, m) } -> std::same_as<typename R::map_type>;
  { R::find(d, m, k) } -> std::same_as<V>;
  { R::update(d, k, f, m) } -> std::same_as<typename R::map_type>;
  { R::remove(d, k, m) } -> std::same_as<typename R::map_type>;
};

// A persistent set of T behind a value type set_type.
template <class R, class T>
concept SetRecordOf = std::copyable<typename R::set_type> &&
    requires(const T& x, const typename R::set_type& s, bool (&p)(const T&)) {
  { R::empty } -> std::convertible_to<typename R::set_type>;
  { R::add(x, s) } -> std::same_as<typename R::set_type>;
  { R::remove(x, s) } -> std::same_as<typename R::set_type>;
  { R::mem(x, s) } -> std::same_as<bool>;
  { R::choice(s) } -> std::same_as<std::optional<std::pair<T, typename R::set_type>>>;
  { R::filter(p, s) } -> std::same_as<typename R::set_type>;
  { R::to_list(s) } -> std::ranges::bidirectional_range;
  { R::find_first(p, s) } -> std::same_as<std::optional<T>>;
  { R::size(s) } -> std::same_as<std::int64_t>;
} && std::same_as<
    std::ranges::range_value_t<decltype(R::to_list(std::declval<const typename R::set_type&>()))>,
    T>;

// A flow table that can be walked entry by entry with iter(f, map), as the
// printers walk it. No record offers a walk and the engine's steps need
// none; only the debug check of a preflow's bounds uses one, where it exists.
template <class M>
concept WalkableEdgeMap = requires(const M& m, void (&f)(const Edge&, const Q&)) {
  iter(f, m);
};

// The capacity component of a network: (from, to) -> Q.
template <class C>
concept CapacityFunction = std::copy_constructible<C> &&
    requires(const C& cap, Vertex u, Vertex v) {
  { cap(u, v) } -> std::convertible_to<Q>;
};

}  // namespace pushrelabel
