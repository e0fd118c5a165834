// The engine on seeded networks nobody wrote by hand: every result must pass an independent
// maximum-flow certificate, the traced run must agree with gpr entry for entry, and the engine
// must ask the capacity function only about edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "arith/q.hpp"
#include "bin/prnat.hpp"
#include "collections/total_map.hpp"
#include "engine/network.hpp"
#include "testkit/certify_result.hpp"
#include "testkit/edge_printer.hpp"
#include "testkit/flow_certificate.hpp"
#include "testkit/networks.hpp"
#include "testkit/printers.hpp"
#include "testkit/run_with_fuel.hpp"
#include "testkit/walk.hpp"

namespace pushrelabel {

namespace {

using i64 = std::int64_t;
using testkit::walk;

// The table capacity, counting every call on a pair that is not an edge.
struct GuardedCapacity {
  gen::TableCapacity inner;
  // Row-major adjacency matrix: pair (u, v) sits at u * n + v, so with n = 4 the edge (1, 2) is
  // entry 6.
  std::shared_ptr<const std::vector<bool>> is_edge;  // n × n
  // Shared, so copies of this functor count into one total, and the const call operator can still
  // increment it.
  std::shared_ptr<i64> stray = std::make_shared<i64>(0);
  Q operator()(Vertex u, Vertex v) const {
    // The range tests must come first: they short-circuit before an out-of-range pair could index
    // the matrix.
    if (u < 0 || v < 0 || u >= inner.n || v >= inner.n ||
        !(*is_edge)[static_cast<std::size_t>(u * inner.n + v)]) {
      ++*stray;
    }
    return inner(u, v);
  }
};
using GuardedNetwork = Network<VertexSetOrd, EdgeSetOrd, GuardedCapacity>;

// Marks the edges from the same list the network is built from. Each call starts a fresh counter
// at 0, so counts don't carry over between seeds.
GuardedNetwork guarded(const gen::NetworkData& s) {
  const gen::TableNetwork g = s.network();
  auto is_edge = std::make_shared<std::vector<bool>>(static_cast<std::size_t>(s.n * s.n), false);
  for (const Edge& e : s.edges) {
    (*is_edge)[static_cast<std::size_t>(e.from * s.n + e.to)] = true;
  }
  return GuardedNetwork{g.nodes, g.edges, GuardedCapacity{g.capacity, std::move(is_edge)}, g.source,
                        g.sink};
}

struct Family {
  std::string name;
  int count;
  std::function<gen::NetworkData(std::uint64_t)> make;
  bool check_budget;  // also fuel k and k + 1 on the loop directly (small networks)
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing parameter would be
// printed as raw bytes.
void PrintTo(const Family& f, std::ostream* os) {
  *os << f.name;
}

// Draws a size from the seed, so one family covers a range of shapes.
i64 draw(std::uint64_t seed, i64 lo, i64 hi) {
  // The multiplier is odd, so the wrapping product maps different seeds to different generator
  // seeds.
  std::mt19937_64 rng(seed * 0x9e3779b97f4a7c15ULL + 1);
  // Both bounds are inclusive, and lo must not exceed hi.
  return std::uniform_int_distribution<i64>(lo, hi)(rng);
}

gen::NetworkData random_of(std::uint64_t seed, i64 lo, i64 hi, double density,
                           gen::Capacities kind) {
  const i64 n = draw(seed, lo, hi);
  // The product is truncated before the extra 0 to n is added: n = 10 at density 1.5 asks for 15
  // to 25 edges. The shifted seed keeps the extra from reusing the draw that chose n.
  const auto m = static_cast<i64>(density * static_cast<double>(n)) + draw(seed + 7, 0, n);
  return gen::random_network(seed, n, m, kind);
}

const std::vector<Family>& families() {
  using C = gen::Capacities;
  // Built on the first call, so it is ready whenever GoogleTest evaluates the parameter generator.
  static const std::vector<Family> all = {
      {"RandomSmallInteger", 200,
       [](std::uint64_t s) { return random_of(s, 2, 10, 1.5, C::Integer); }, true},
      {"RandomSmallFractional", 200,
       [](std::uint64_t s) { return random_of(s, 2, 10, 1.5, C::Fractional); }, true},
      {"RandomMediumInteger", 30,
       [](std::uint64_t s) { return random_of(s, 15, 50, 3.0, C::Integer); }, false},
      {"RandomMediumFractional", 30,
       [](std::uint64_t s) { return random_of(s, 15, 50, 3.0, C::Fractional); }, false},
      {"RandomLarge", 2,
       [](std::uint64_t s) {
         // With a count of 2 the seeds are 0 and 1, giving one integer and one fractional network.
         return random_of(s, 180, 200, 4.0, s % 2 == 0 ? C::Integer : C::Fractional);
       },
       false},
      {"Layered", 25,
       [](std::uint64_t s) {
         return gen::layered_network(s, draw(s, 6, 60), draw(s + 1, 2, 8), draw(s + 2, 1, 3),
                                     s % 2 == 0 ? C::Integer : C::Fractional);
       },
       false},
      {"Grid", 25,
       [](std::uint64_t s) {
         // The second size needs its own seed: drawing twice from s over the same range would give
         // two equal sizes every time.
         return gen::grid_network(s, draw(s, 2, 8), draw(s + 1, 2, 8),
                                  s % 2 == 0 ? C::Integer : C::Fractional);
       },
       false},
  };
  return all;
}

class GeneratedNetworks : public testing::TestWithParam<Family> {};

// One test per family, looping over seeds 0 to count - 1. A failed ASSERT leaves the whole body,
// so the family's later seeds are skipped; a failed EXPECT lets them run.
TEST_P(GeneratedNetworks, MaximumFlowCertifiedAndTraceAgrees) {
  const Family& family = GetParam();
  for (int i = 0; i < family.count; ++i) {
    const auto seed = static_cast<std::uint64_t>(i);
    const gen::NetworkData s = family.make(seed);
    SCOPED_TRACE(testing::Message() << family.name << " seed " << seed << ": " << s.n
                                    << " vertices, " << s.edges.size() << " edges");
    const GuardedNetwork g = guarded(s);

    const std::optional<PRNat::Result> r = PRNat::gpr(g);
    ASSERT_TRUE(r.has_value());
    // Certified against the generated data, not the guarded network. An empty optional means the
    // check itself could not finish; an empty list means no faults.
    const auto faults = testkit::certify(testkit::instance(s), testkit::outcome(*r));
    ASSERT_TRUE(faults.has_value()) << "the certificate's arithmetic left 128 bits";
    for (const std::string& fault : *faults) {
      ADD_FAILURE() << fault;
    }

    const auto [traced, trace] = PRNat::gpr_trace(g);
    ASSERT_TRUE(traced.has_value());
    // Comparing walks rather than lookups makes the order of entries count as well as their
    // values.
    EXPECT_EQ(walk(traced->flows), walk(r->flows));
    EXPECT_EQ(walk(traced->excesses), walk(r->excesses));
    EXPECT_EQ(walk(traced->labels), walk(r->labels));
    // A present run: one Init, the oldest, and only pushes and relabels after it.
    auto entry = trace.begin();
    // The trace runs newest first, so the loop stops on the last element, leaving entry at the
    // oldest for the Init check below. An OutOfFuel or RelabelFailed entry fails here.
    for (; std::next(entry) != trace.end(); ++entry) {
      ASSERT_TRUE(std::holds_alternative<PRNat::Push>(*entry) ||
                  std::holds_alternative<PRNat::Relabel>(*entry));
    }
    ASSERT_TRUE(std::holds_alternative<PRNat::Init>(*entry));

    // Covers both runs above, since they share g and its counter.
    EXPECT_EQ(*g.capacity.stray, 0) << "capacity asked about a pair that is no edge";

    if (family.check_budget) {
      // Every entry but Init is one step, so a trace of 15 entries gives k = 14. The loop needs
      // one more unit to see that the active set is empty, hence k fails and k + 1 succeeds.
      const auto k = static_cast<i64>(std::distance(trace.begin(), trace.end())) - 1;
      EXPECT_FALSE(testkit::run_with_fuel(g, k).has_value());
      const std::optional<PRNat::Result> enough = testkit::run_with_fuel(g, k + 1);
      ASSERT_TRUE(enough.has_value());
      EXPECT_EQ(walk(enough->flows), walk(r->flows));
    }
  }
}

// The family name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Families, GeneratedNetworks, testing::ValuesIn(families()),
                         [](const testing::TestParamInfo<Family>& p) { return p.param.name; });

}  // namespace

}  // namespace pushrelabel
