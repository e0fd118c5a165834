// The debug invariant checks: each check throws on a broken state that can be built without
// undefined behaviour (a bad value, a key module or an order that breaks its own contract), and
// whole runs of the engine, odd networks included, pass with every check on.
//
// The checks that the collections and the engine run by themselves exist only where the build
// turns them on (PR_CHECK_INVARIANTS, as the test and sanitizer presets do); the tests of those
// skip in a build without them. The check functions themselves are always there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "arith/q.hpp"
#include "bin/example_network.hpp"
#include "bin/prnat.hpp"
#include "collections/hash.hpp"
#include "collections/hash_table.hpp"
#include "collections/invariant_checks.hpp"
#include "collections/ordered_set.hpp"
#include "collections/set_records.hpp"
#include "collections/total_map.hpp"
#include "engine/concepts.hpp"
#include "engine/network.hpp"
#include "testkit/networks.hpp"

namespace pushrelabel {

namespace {

using i64 = std::int64_t;

constexpr i64 kMax = std::numeric_limits<i64>::max();
constexpr i64 kMin = std::numeric_limits<i64>::min();

// The preflow check reaches the program's flow tables; were they not walkable it would check
// nothing and pass everything.
static_assert(WalkableEdgeMap<PRNat::Flows>);

constexpr const char* kChecksOff =
    "built without PR_CHECK_INVARIANTS: the collections and the engine check nothing by "
    "themselves";

// ---------------------------------------------------------------------------------------------
// Rationals: den >= 1.

TEST(RationalInvariant, DenominatorAtLeastOne) {
  struct Case {
    Q q;
    bool holds;
  };
  const std::vector<Case> cases = {
      {{0, 1}, true},  {{-7, 1}, true},  {{2, 4}, true},    {{kMin, kMax}, true}, {{1, 0}, false},
      {{0, 0}, false}, {{3, -1}, false}, {{-3, -6}, false}, {{1, kMin}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.q.num) + "/" + std::to_string(c.q.den));
    if (c.holds) {
      EXPECT_NO_THROW(check_invariant(c.q));
    } else {
      EXPECT_THROW(check_invariant(c.q), std::logic_error);
    }
  }
}

// qred is what the engine stores, so whatever it is given, its result must pass.
TEST(RationalInvariant, EveryReducedValuePasses) {
  const std::vector<i64> values = {0, 1, -1, 2, -2, 6, -6, 7, kMax, kMin, kMin + 1, 1LL << 62};
  for (const i64 num : values) {
    for (const i64 den : values) {
      SCOPED_TRACE(std::to_string(num) + "/" + std::to_string(den));
      EXPECT_NO_THROW(check_invariant(qred(Q{num, den})));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Hash tables: placement, and the check after every growth.

// A key module whose hash the test can shift after keys are stored: the table then holds
// entries outside their keys' buckets, as a hash that is not a function of its key leaves them.
// Keys of their own type, so the table keeps no side index and every lookup uses the chains.
struct ShiftedKey {
  i64 k;
};
i64 hash_shift = 0;
struct ShiftedH {
  using key_type = ShiftedKey;
  static bool equal(const ShiftedKey& a, const ShiftedKey& b) { return a.k == b.k; }
  static std::uint32_t hash(const ShiftedKey& x) { return NatH::hash(x.k + hash_shift); }
};

TEST(HashTableInvariant, EntriesOutsideTheirBucketsAreFound) {
  hash_shift = 0;
  HashTable<ShiftedH, i64> t;
  for (i64 k = 0; k < 20; ++k) {
    t.write(ShiftedKey{k}, k);
  }
  EXPECT_NO_THROW(t.check_invariant());
  hash_shift = 1;
  EXPECT_THROW(t.check_invariant(), std::logic_error);
  hash_shift = 0;
  EXPECT_NO_THROW(t.check_invariant());
}

// A hash that is not a function of its key: while `unstable` is set, every call gives another
// value. Growth places each entry by one call and the check that follows asks again, so a table
// that checks itself after growing finds entries outside their buckets. The table checks itself
// only when it grows: the 33rd key.
bool unstable = false;
std::uint32_t hash_calls = 0;
struct UnstableH {
  using key_type = ShiftedKey;
  static bool equal(const ShiftedKey& a, const ShiftedKey& b) { return a.k == b.k; }
  static std::uint32_t hash(const ShiftedKey& x) {
    return NatH::hash(x.k + (unstable ? ++hash_calls : 0));
  }
};

TEST(HashTableInvariant, EveryGrowthChecksTheTable) {
  if (!invariant_checks_on) {
    GTEST_SKIP() << kChecksOff;
  }
  unstable = false;
  HashTable<UnstableH, i64> broken;
  for (i64 k = 0; k < 32; ++k) {
    EXPECT_NO_THROW(broken.write(ShiftedKey{k}, k)) << k;
  }
  ASSERT_EQ(broken.bucket_count(), 16U);
  unstable = true;
  EXPECT_THROW(broken.write(ShiftedKey{32}, 32), std::logic_error);
  unstable = false;

  // A sound table passes through several growths.
  HashTable<NatH, double> sound;
  for (Vertex v = 0; v < 5000; v += 3) {
    sound.write(v, 0.5);
  }
  EXPECT_GT(sound.bucket_count(), 16U);
  EXPECT_NO_THROW(sound.check_invariant());
}

// ---------------------------------------------------------------------------------------------
// Ordered sets: every node as it is built.

// An order the test can reverse after elements are stored, as a comparison that is not an order
// leaves a tree.
bool reversed = false;
struct FlippableOrder {
  static int compare(i64 a, i64 b) {
    const int c = a < b ? -1 : (a > b ? 1 : 0);
    return reversed ? -c : c;
  }
};
using FlippableSet = OrderedSet<i64, FlippableOrder>;

TEST(OrderedSetInvariant, BrokenOrderIsFound) {
  reversed = false;
  const FlippableSet s = FlippableSet::of_list(std::vector<i64>{1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_NO_THROW(s.check_invariant());
  reversed = true;
  EXPECT_THROW(s.check_invariant(), std::logic_error);
  reversed = false;
}

// The element at the root: the first that a search asks about.
i64 root_of(const FlippableSet& s) {
  std::optional<i64> first;
  (void)s.search_first([&first](i64 x) {
    if (!first) {
      first = x;
    }
    return false;
  });
  return *first;
}

// Under the reversed order, every update builds nodes above elements it now takes for larger.
TEST(OrderedSetInvariant, EveryUpdateChecksTheNodesItBuilds) {
  if (!invariant_checks_on) {
    GTEST_SKIP() << kChecksOff;
  }
  struct Case {
    std::string name;
    FlippableSet (*update)(const FlippableSet&);
  };
  const std::vector<Case> cases = {
      {"add", [](const FlippableSet& s) { return s.add(100); }},
      // The root: a removal meets it first, whatever the order, and rebuilds below it.
      {"remove", [](const FlippableSet& s) { return s.remove(root_of(s)); }},
      {"filter", [](const FlippableSet& s) { return s.filter([](i64 x) { return x != 3; }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reversed = false;
    const FlippableSet s = FlippableSet::of_list(std::vector<i64>{1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_NO_THROW((void)c.update(s));
    reversed = true;
    EXPECT_THROW((void)c.update(s), std::logic_error);
    reversed = false;
  }
}

// ---------------------------------------------------------------------------------------------
// The engine: a preflow's bounds.

// One edge (0, 1) of the given capacity, as a network over the program's sets.
struct FixedCapacity {
  Q capacity;
  [[nodiscard]] Q operator()(Vertex /*u*/, Vertex /*v*/) const { return capacity; }
};
using OneEdge = Network<VertexSetOrd, EdgeSetOrd, FixedCapacity>;

TEST(PreflowInvariant, FlowsWithinTheirCapacities) {
  struct Case {
    std::string name;
    Q capacity;
    Q flow;
    bool holds;
  };
  const std::vector<Case> cases = {
      {"zero", {3, 1}, {0, 1}, true},
      {"inside", {3, 1}, {5, 2}, true},
      {"saturated, in another form", {3, 2}, {6, 4}, true},
      {"above", {3, 1}, {7, 2}, false},
      {"just above", {1, 3}, {1000000001, 3000000000}, false},
      {"negative", {3, 1}, {-1, 5}, false},
      {"above a capacity of 0", {0, 1}, {1, 1000}, false},
      // Cross products beyond 64 bits: the check must neither overflow nor throw for it.
      {"huge, inside", {kMax, 3}, {kMax - 1, 3}, true},
      {"huge, above", {kMax - 1, kMax}, {1, 1}, false},
      {"huge denominators", {kMax - 2, kMax - 1}, {kMax - 3, kMax - 1}, true},
      // Capacities that bound nothing are not checked.
      {"negative capacity", {-2, 1}, {-2, 1}, true},
      {"denominator 0", {1, 0}, {9, 1}, true},
      {"negative denominator", {1, -1}, {9, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OneEdge g{VertexSetOrd::of_list(std::vector<Vertex>{0, 1}),
                    EdgeSetOrd::of_list(std::vector<Edge>{{0, 1}}), FixedCapacity{c.capacity}, 0,
                    1};
    const PRNat::Flows flows = EdgeMap::replace(q_zero, Edge{0, 1}, c.flow, EdgeMap::empty(q_zero));
    if (c.holds) {
      EXPECT_NO_THROW(PRNat::check_preflow(g, flows));
    } else {
      EXPECT_THROW(PRNat::check_preflow(g, flows), std::logic_error);
    }
  }
}

// An empty table and entries of value 0 hold on any network.
TEST(PreflowInvariant, EmptyAndZeroFlowsHold) {
  const gen::TableNetwork g = gen::random_network(5, 30, 90, gen::Capacities::Fractional).network();
  EXPECT_NO_THROW(PRNat::check_preflow(g, EdgeMap::empty(q_zero)));
  PRNat::Flows zeros = EdgeMap::empty(q_zero);
  for (const Edge& e : g.edges.to_list()) {
    zeros = EdgeMap::replace(q_zero, e, q_zero, std::move(zeros));
  }
  EXPECT_NO_THROW(PRNat::check_preflow(g, zeros));
}

// ---------------------------------------------------------------------------------------------
// Whole runs with every check on: generated networks large enough for tables to grow and sets
// to be rebuilt at every step, and networks that break what a flow network usually promises.

gen::TableNetwork with(const gen::NetworkData& s, const std::vector<Vertex>& nodes, Vertex source,
                       Vertex sink) {
  gen::TableNetwork g = s.network();
  g.nodes = VertexSetOrd::of_list(nodes);
  g.source = source;
  g.sink = sink;
  return g;
}

gen::NetworkData small(i64 n, std::vector<std::pair<Edge, Q>> arcs) {
  gen::NetworkData s;
  s.n = n;
  std::sort(arcs.begin(), arcs.end(),
            [](const auto& a, const auto& b) { return EdgeT::compare(a.first, b.first) < 0; });
  for (const auto& [e, q] : arcs) {
    s.edges.push_back(e);
    s.capacities.push_back(q);
  }
  return s;
}

template <class Net>
void expect_runs_pass(const Net& g) {
  std::optional<PRNat::Result> plain;
  EXPECT_NO_THROW(plain = PRNat::gpr(g));
  std::optional<PRNat::Result> traced;
  EXPECT_NO_THROW(traced = PRNat::gpr_trace(g).first);
  EXPECT_EQ(plain.has_value(), traced.has_value());
}

TEST(InvariantChecks, RunsPassWithEveryCheckOn) {
  if (!invariant_checks_on) {
    GTEST_SKIP() << kChecksOff;
  }
  struct Case {
    std::string name;
    gen::TableNetwork g;
  };
  const gen::NetworkData odd = small(6, {{{0, 1}, {4, 1}},
                                         {{1, 0}, {3, 1}},   // antiparallel
                                         {{1, 2}, {-5, 1}},  // negative
                                         {{1, 3}, {2, 3}},
                                         {{2, 2}, {1, 1}},  // self-loop
                                         {{0, 0}, {2, 1}},  // the source's self-loop
                                         {{3, 5}, {7, 2}},
                                         {{0, 4}, {1, 1}},  // 4 is left out of the vertex set below
                                         {{4, 5}, {1, 0}},  // denominator 0
                                         {{3, 1}, {1, 1}}});
  std::vector<Case> cases = {
      {"random, 120 vertices",
       gen::random_network(11, 120, 600, gen::Capacities::Fractional).network()},
      {"random with antiparallel pairs",
       gen::random_network(12, 60, 400, gen::Capacities::Integer, true).network()},
      {"layered", gen::layered_network(13, 90, 8, 3, gen::Capacities::Integer).network()},
      {"grid", gen::grid_network(14, 8, 9, gen::Capacities::Fractional).network()},
      {"odd capacities and a vertex outside the set", with(odd, {0, 1, 2, 3, 5}, 0, 5)},
      {"source outside the vertex set", with(odd, {1, 2, 3, 4, 5}, 0, 5)},
      {"source is the sink", with(odd, {0, 1, 2, 3, 4, 5}, 1, 1)},
  };
  {
    SCOPED_TRACE("example network");
    expect_runs_pass(build_sample_networks());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_runs_pass(c.g);
  }
}

}  // namespace

}  // namespace pushrelabel
