// Compile-time check of the engine's record interface: minimal archetype records, each offering
// only what its concept asks for, must instantiate every one of the 28 operations; the
// program's own records must satisfy the concepts; records missing an operation must not.
// Nothing here runs the archetypes: their bodies abort.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <forward_list>
#include <list>
#include <optional>
#include <tuple>
#include <utility>

#include "arith/q.hpp"
#include "bin/example_network.hpp"
#include "collections/equality.hpp"
#include "collections/set_records.hpp"
#include "collections/total_map.hpp"
#include "collections/types.hpp"
#include "engine/concepts.hpp"
#include "engine/pr.hpp"

namespace pushrelabel {

namespace {

namespace arch {

template <class T>
struct Equality {
  static bool eqb(const T&, const T&) { std::abort(); }
  static EqDecision equal(const T&, const T&) { std::abort(); }
};

// One handle type per map record, so that handing one map's table to another's operation does
// not compile.
template <class K, class V>
struct Handle {};

template <class K, class V>
struct Map {
  using map_type = Handle<K, V>;
  static map_type empty(const V&) { std::abort(); }
  static map_type replace(const V&, const K&, const V&, map_type) { std::abort(); }
  static V find(const V&, const map_type&, const K&) { std::abort(); }
  template <class F>
  static map_type update(const V&, const K&, F&&, map_type) {
    std::abort();
  }
  static map_type remove(const V&, const K&, map_type) { std::abort(); }
};

// A set value that can only be copied.
template <class T>
struct SetValue {};

template <class T>
struct Set {
  using set_type = SetValue<T>;
  static inline const set_type empty{};
  static set_type add(const T&, const set_type&) { std::abort(); }
  static set_type remove(const T&, const set_type&) { std::abort(); }
  static bool mem(const T&, const set_type&) { std::abort(); }
  static std::optional<std::pair<T, set_type>> choice(const set_type&) { std::abort(); }
  template <class P>
  static set_type filter(P&&, const set_type&) {
    std::abort();
  }
  // Bidirectional, not random access.
  static std::list<T> to_list(const set_type&) { std::abort(); }
  template <class P>
  static std::optional<T> find_first(P&&, const set_type&) {
    std::abort();
  }
  static std::int64_t size(const set_type&) { std::abort(); }
};

// The capacity may give anything convertible to Q.
struct QLike {
  operator Q() const { std::abort(); }
};
struct Capacity {
  QLike operator()(Vertex, Vertex) const { std::abort(); }
};

}  // namespace arch

using P = PR<arch::Equality<Vertex>, arch::Equality<Edge>, arch::Map<Edge, Q>,
             arch::Map<Vertex, Vertex>, arch::Map<Vertex, Q>, arch::Set<Edge>, arch::Set<Vertex>>;
using Cap = arch::Capacity;

struct OnInit {
  int operator()(const P::Flows&, const P::Excesses&, const P::Labels&, const P::VSet&) const {
    std::abort();
  }
};
struct OnPush {
  int operator()(Vertex, Vertex, const P::Flows&, const P::Excesses&, const P::VSet&) const {
    std::abort();
  }
};
struct OnRelabel {
  int operator()(Vertex, Vertex, const P::Labels&) const { std::abort(); }
};

// Taking each operation's address instantiates its definition over the archetypes, in the
// instance's order.
constexpr auto operations = std::make_tuple(
    &P::nodes<Cap>, &P::sink<Cap>, &P::source<Cap>, &P::QLe, &P::QLt, &P::QInfLt, &P::QLt_spec,
    &P::QSumList<std::list<Q>>, &P::excess<Cap>, &P::excess_update, &P::res_cap<Cap>, &P::E<Cap>,
    &P::res_net<Cap>, &P::push<Cap>, &P::smallest_rank<std::list<Vertex>>, &P::relabel_find<Cap>,
    &P::relabel<Cap>, &P::find_push_node<Cap>, &P::has_excess_not_sink<Cap>, &P::gpr_helper<Cap>,
    &P::initial_push_step<Cap>, &P::initial_push<Cap>, &P::gpr<Cap>,
    &P::excess_loop<std::list<Vertex>>, &P::Tr_rect<OnInit, OnPush, OnRelabel, int>,
    &P::Tr_rec<OnInit, OnPush, OnRelabel, int>, &P::gpr_helper_trace<Cap>, &P::gpr_trace<Cap>);
static_assert(std::tuple_size_v<decltype(operations)> == 28);

// The archetypes and the program's records meet the concepts.
static_assert(EqualityRecordOf<arch::Equality<Vertex>, Vertex>);
static_assert(MapRecordOf<arch::Map<Edge, Q>, Edge, Q>);
static_assert(SetRecordOf<arch::Set<Vertex>, Vertex>);
static_assert(CapacityFunction<arch::Capacity>);

static_assert(EqualityRecordOf<Nat, Vertex>);
static_assert(EqualityRecordOf<Tuple, Edge>);
static_assert(MapRecordOf<EdgeMap, Edge, Q>);
static_assert(MapRecordOf<VertexMap, Vertex, Vertex>);
static_assert(MapRecordOf<ExcessMap, Vertex, Q>);
static_assert(SetRecordOf<EdgeSet, Edge>);
static_assert(SetRecordOf<VertexSet, Vertex>);
static_assert(CapacityFunction<CapacityC>);

// Records one step short of their concept.
template <class K, class V>
struct MapWithoutRemove {
  using map_type = arch::Handle<K, V>;
  static map_type empty(const V&);
  static map_type replace(const V&, const K&, const V&, map_type);
  static V find(const V&, const map_type&, const K&);
  template <class F>
  static map_type update(const V&, const K&, F&&, map_type);
};
// find with the key before the map.
template <class K, class V>
struct MapFindSwapped : MapWithoutRemove<K, V> {
  using map_type = arch::Handle<K, V>;
  static V find(const V&, const K&, const map_type&);
  static map_type remove(const V&, const K&, map_type);
};
template <class T>
struct SetWithoutSize : arch::Set<T> {
  static void size() = delete;
};
template <class T>
struct SetIntSize : arch::Set<T> {
  static int size(const typename arch::Set<T>::set_type&);
};
template <class T>
struct SetForwardList : arch::Set<T> {
  static std::forward_list<T> to_list(const typename arch::Set<T>::set_type&);
};
template <class T>
struct EqualityBoolEqual {
  static bool eqb(const T&, const T&);
  static bool equal(const T&, const T&);
};
struct DoubleCapacity {
  double operator()(Vertex, Vertex) const;
};

static_assert(!MapRecordOf<MapWithoutRemove<Edge, Q>, Edge, Q>);
static_assert(!MapRecordOf<MapFindSwapped<Edge, Q>, Edge, Q>);
static_assert(MapRecordOf<arch::Map<Vertex, Q>, Vertex, Q>);
static_assert(!MapRecordOf<arch::Map<Vertex, Q>, Vertex, Vertex>);  // wrong value type
static_assert(!SetRecordOf<SetWithoutSize<Vertex>, Vertex>);
static_assert(!SetRecordOf<SetIntSize<Vertex>, Vertex>);
static_assert(!SetRecordOf<SetForwardList<Vertex>, Vertex>);
static_assert(!SetRecordOf<arch::Set<Edge>, Vertex>);  // wrong element type
static_assert(!EqualityRecordOf<EqualityBoolEqual<Vertex>, Vertex>);
static_assert(!CapacityFunction<DoubleCapacity>);

// The engine itself refuses them as parameters.
template <class EM, class VS>
concept EngineAccepts = requires {
  typename PR<Nat, Tuple, EM, VertexMap, ExcessMap, EdgeSet, VS>;
};
static_assert(EngineAccepts<EdgeMap, VertexSet>);
static_assert(!EngineAccepts<MapWithoutRemove<Edge, Q>, VertexSet>);
static_assert(!EngineAccepts<EdgeMap, SetWithoutSize<Vertex>>);

TEST(EngineArchetypes, EveryOperationInstantiates) {
  // The work is done by the compiler; this only gives ctest something to run.
  EXPECT_NE(std::get<0>(operations), nullptr);
  EXPECT_NE(std::get<27>(operations), nullptr);
}

}  // namespace

}  // namespace pushrelabel
