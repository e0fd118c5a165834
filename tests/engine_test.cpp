// The push-relabel engine over the program's records: the worked example step by step, the ends
// of a run (budget, relabel failure, empty networks), the asymmetric residual rule and the
// operations around it, overflow, and the rule's known limit on antiparallel edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "arith/overflow.hpp"
#include "arith/q.hpp"
#include "bin/example_network.hpp"
#include "bin/prnat.hpp"
#include "collections/total_map.hpp"
#include "engine/network.hpp"
#include "engine/rational_order.hpp"
#include "testkit/certify_result.hpp"
#include "testkit/edge_printer.hpp"
#include "testkit/flow_certificate.hpp"
#include "testkit/max_flow_value.hpp"
#include "testkit/networks.hpp"
#include "testkit/printers.hpp"
#include "testkit/rat.hpp"
#include "testkit/run_with_fuel.hpp"
#include "testkit/walk.hpp"

namespace pushrelabel {

namespace {

using testkit::run_with_fuel;
using testkit::walk;

using Flows = PRNat::Flows;
using Excesses = PRNat::Excesses;
using Labels = PRNat::Labels;
using FlowTable = std::map<std::pair<Vertex, Vertex>, Q>;
using ExcessTable = std::map<Vertex, Q>;
using LabelTable = std::map<Vertex, Vertex>;

// ---------------------------------------------------------------------------------------------
// Helpers: networks from a few lines, maps from tables, maps back to walks and tables.

struct Arc {
  Vertex from;
  Vertex to;
  Q capacity;
};

gen::NetworkData network_data(std::int64_t n, std::vector<Arc> arcs, Vertex source, Vertex sink) {
  std::sort(arcs.begin(), arcs.end(), [](const Arc& a, const Arc& b) {
    return EdgeT::compare({a.from, a.to}, {b.from, b.to}) < 0;
  });
  gen::NetworkData s;
  s.n = n;
  s.source = source;
  s.sink = sink;
  for (const Arc& a : arcs) {
    s.edges.push_back({a.from, a.to});
    s.capacities.push_back(a.capacity);
  }
  return s;
}

Flows flows_of(const FlowTable& t) {
  Flows m = EdgeMap::empty(q_zero);
  for (const auto& [e, q] : t) {
    m = EdgeMap::replace(q_zero, Edge{e.first, e.second}, q, std::move(m));
  }
  return m;
}
Excesses excesses_of(const ExcessTable& t) {
  Excesses m = ExcessMap::empty(q_zero);
  for (const auto& [v, q] : t) {
    m = ExcessMap::replace(q_zero, v, q, std::move(m));
  }
  return m;
}
Labels labels_of(const LabelTable& t) {
  Labels m = VertexMap::empty(0);
  for (const auto& [v, l] : t) {
    m = VertexMap::replace(0, v, l, std::move(m));
  }
  return m;
}

FlowTable table(const Flows& m) {
  FlowTable t;
  for (const auto& [e, q] : walk(m)) {
    t.emplace(std::pair{e.from, e.to}, q);
  }
  return t;
}
template <class V>
std::map<Vertex, V> table(const Rc<HashTable<NatH, V>>& m) {
  const auto entries = walk(m);
  return {entries.begin(), entries.end()};
}

std::vector<Vertex> elements(const VertexSetOrd& s) {
  return VertexSet::to_list(s);
}
VertexSetOrd set_of(const std::vector<Vertex>& vs) {
  return VertexSetOrd::of_list(vs);
}

// The trace oldest first.
std::vector<PRNat::Tr> oldest_first(const PRNat::Trace& trace) {
  std::vector<PRNat::Tr> out(trace.begin(), trace.end());
  std::reverse(out.begin(), out.end());
  return out;
}

// Entry kinds in declaration order, as the variant's index.
enum Kind : std::size_t { kInit, kPush, kRelabel, kOutOfFuel, kRelabelFailed };
std::vector<std::size_t> kinds(const PRNat::Trace& trace) {
  std::vector<std::size_t> out;
  for (const PRNat::Tr& t : trace) {
    out.push_back(t.index());
  }
  return out;
}

// A capacity function that counts its calls.
struct CountingCapacity {
  gen::TableCapacity inner;
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  Q operator()(Vertex u, Vertex v) const {
    ++*calls;
    return inner(u, v);
  }
};
using CountingNetwork = Network<VertexSetOrd, EdgeSetOrd, CountingCapacity>;
CountingNetwork counting(const gen::NetworkData& s) {
  gen::TableNetwork g = s.network();
  return CountingNetwork{g.nodes, g.edges, CountingCapacity{g.capacity}, g.source, g.sink};
}

// ---------------------------------------------------------------------------------------------
// The worked example on fN2.

TEST(WorkedExample, Fn2StepByStep) {
  const ExampleNetwork g = build_sample_networks();
  const auto [result, trace] = PRNat::gpr_trace(g);
  ASSERT_TRUE(result.has_value());
  const std::vector<PRNat::Tr> entries = oldest_first(trace);
  ASSERT_EQ(entries.size(), 15U);

  const auto* init = std::get_if<PRNat::Init>(entries.data());
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(elements(init->active), (std::vector<Vertex>{1, 3}));

  // A push names its target; a relabel, the new label. The active set is the one after the step
  // (a relabel leaves it as it was).
  struct Step {
    Kind kind;
    Vertex u;
    Vertex v_or_label;
    std::vector<Vertex> active;
  };
  const std::vector<Step> steps = {
      {kRelabel, 1, 1, {1, 3}}, {kPush, 1, 2, {1, 2, 3}}, {kRelabel, 1, 7, {1, 2, 3}},
      {kPush, 1, 0, {2, 3}},    {kRelabel, 2, 1, {2, 3}}, {kPush, 2, 3, {2, 3}},
      {kPush, 2, 5, {2, 3}},    {kRelabel, 2, 8, {2, 3}}, {kPush, 2, 1, {1, 3}},
      {kPush, 1, 0, {3}},       {kRelabel, 3, 1, {3}},    {kPush, 3, 4, {4}},
      {kRelabel, 4, 1, {4}},    {kPush, 4, 5, {}},
  };
  std::vector<Vertex> active = elements(init->active);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    const PRNat::Tr& entry = entries[i + 1];
    ASSERT_EQ(entry.index(), s.kind) << "step " << i + 1;
    if (const auto* p = std::get_if<PRNat::Push>(&entry)) {
      EXPECT_EQ(p->u, s.u) << "step " << i + 1;
      EXPECT_EQ(p->v, s.v_or_label) << "step " << i + 1;
      active = elements(p->active);
    } else {
      const auto& r = std::get<PRNat::Relabel>(entry);
      EXPECT_EQ(r.u, s.u) << "step " << i + 1;
      EXPECT_EQ(r.label, s.v_or_label) << "step " << i + 1;
    }
    EXPECT_EQ(active, s.active) << "step " << i + 1;
  }

  // Q's == compares the stored fields, so these also pin every denominator to 1.
  const FlowTable flows = {{{0, 1}, {10, 1}}, {{0, 3}, {4, 1}}, {{1, 2}, {10, 1}}, {{2, 3}, {3, 1}},
                           {{2, 5}, {7, 1}},  {{3, 4}, {7, 1}}, {{4, 5}, {7, 1}}};
  const ExcessTable excesses = {{0, {-14, 1}}, {1, {0, 1}}, {2, {0, 1}},
                                {3, {0, 1}},   {4, {0, 1}}, {5, {14, 1}}};
  const LabelTable labels = {{0, 6}, {1, 7}, {2, 8}, {3, 1}, {4, 1}};
  EXPECT_EQ(table(result->flows), flows);
  EXPECT_EQ(table(result->excesses), excesses);
  EXPECT_EQ(table(result->labels), labels);

  // Entries hold the run's own tables: read now, Init shows the final flows, not 15 on (0, 1).
  EXPECT_EQ(table(init->flows), flows);
  EXPECT_EQ(EdgeMap::find(q_zero, init->flows, Edge{0, 1}), (Q{10, 1}));
  EXPECT_EQ(table(init->labels), labels);

  // gpr computes the same tables, in the same walk order.
  const std::optional<PRNat::Result> plain = PRNat::gpr(g);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(walk(plain->flows), walk(result->flows));
  EXPECT_EQ(walk(plain->excesses), walk(result->excesses));
  EXPECT_EQ(walk(plain->labels), walk(result->labels));

  // Fourteen steps out of 8 * 6 * 6 = 288 leave 274: the loop needs a fifteenth unit to see the
  // empty active set.
  EXPECT_FALSE(run_with_fuel(g, 14).has_value());
  const std::optional<PRNat::Result> enough = run_with_fuel(g, 15);
  ASSERT_TRUE(enough.has_value());
  EXPECT_EQ(walk(enough->flows), walk(result->flows));
  EXPECT_EQ(walk(enough->excesses), walk(result->excesses));
  EXPECT_EQ(walk(enough->labels), walk(result->labels));
}

TEST(InitialPush, SaturatesSourceEdgesAskingCapacityThreeTimesEach) {
  struct Case {
    std::string name;
    gen::NetworkData net;
    FlowTable flows;
    ExcessTable excesses;
    std::vector<Vertex> active;
  };
  const std::vector<Case> cases = {
      {"fN2's source edges",
       network_data(6, {{0, 1, {15, 1}}, {0, 3, {4, 1}}, {1, 2, {12, 1}}, {4, 5, {10, 1}}}, 0, 5),
       {{{0, 1}, {15, 1}}, {{0, 3}, {4, 1}}},
       {{0, {-19, 1}}, {1, {15, 1}}, {3, {4, 1}}},
       {1, 3}},
      // A loop on the source nets to zero, a zero capacity still writes entries, the sink never
      // becomes active, and every stored value is reduced.
      {"loop, zero capacity, sink, fraction",
       network_data(
           4, {{0, 0, {2, 1}}, {0, 1, {0, 1}}, {0, 2, {5, 1}}, {0, 3, {3, 6}}, {1, 2, {1, 1}}}, 0,
           2),
       {{{0, 0}, {2, 1}}, {{0, 1}, {0, 1}}, {{0, 2}, {5, 1}}, {{0, 3}, {1, 2}}},
       {{0, {-11, 2}}, {1, {0, 1}}, {2, {5, 1}}, {3, {1, 2}}},
       {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CountingNetwork g = counting(c.net);
    const PRNat::Saturation sat = PRNat::initial_push(g);
    EXPECT_EQ(table(sat.flows), c.flows);
    EXPECT_EQ(table(sat.excesses), c.excesses);
    EXPECT_EQ(elements(sat.active), c.active);
    EXPECT_EQ(*g.capacity.calls, 3 * static_cast<int>(c.flows.size()));
  }
}

// ---------------------------------------------------------------------------------------------
// The ends of a run.

TEST(TracedRun, EndsOfARun) {
  struct Case {
    std::string name;
    gen::NetworkData net;
    std::vector<std::size_t> kinds;  // newest first
    std::vector<Vertex> init_active;
    // For a present result: its tables.
    std::optional<std::pair<FlowTable, LabelTable>> result;
  };
  const std::vector<Case> cases = {
      {"no edges: budget 0", network_data(3, {}, 0, 2), {kOutOfFuel, kInit}, {}, std::nullopt},
      {"no source edge",
       network_data(3, {{1, 2, {1, 1}}}, 0, 2),
       {kInit},
       {},
       std::pair{FlowTable{}, LabelTable{{0, 3}}}},
      {"back edge of capacity 0: relabel finds nothing",
       network_data(3, {{0, 1, {1, 1}}, {1, 0, {0, 1}}}, 0, 2),
       {kRelabelFailed, kInit},
       {1},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gen::TableNetwork g = c.net.network();
    const auto [result, trace] = PRNat::gpr_trace(g);
    EXPECT_EQ(kinds(trace), c.kinds);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(elements(std::get<PRNat::Init>(oldest_first(trace).front()).active), c.init_active);
    const std::optional<PRNat::Result> plain = PRNat::gpr(g);
    ASSERT_EQ(result.has_value(), c.result.has_value());
    ASSERT_EQ(plain.has_value(), c.result.has_value());
    if (c.result) {
      EXPECT_EQ(table(result->flows), c.result->first);
      EXPECT_TRUE(table(result->excesses).empty());
      EXPECT_EQ(table(result->labels), c.result->second);
      EXPECT_EQ(table(plain->flows), c.result->first);
      EXPECT_EQ(table(plain->labels), c.result->second);
    }
  }
}

// Called directly, the loop takes any active set as given. Here it holds the sink: the push
// from 1 to the sink 3 removes 3, and the entry records the set before that removal.
TEST(TracedLoop, DirectCallRecordsSetBeforeRemoval) {
  const gen::TableNetwork g = network_data(4, {{1, 3, {5, 1}}}, 0, 3).network();
  const auto [result, trace] = PRNat::gpr_helper_trace(g, flows_of({}), excesses_of({{1, {1, 1}}}),
                                                       labels_of({{1, 1}}), set_of({1, 3}), 10, {});
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(kinds(trace), (std::vector<std::size_t>{kPush}));
  const auto& push = std::get<PRNat::Push>(trace.front());
  EXPECT_EQ(push.u, 1);
  EXPECT_EQ(push.v, 3);
  EXPECT_EQ(elements(push.active), (std::vector<Vertex>{3}));
  EXPECT_EQ(table(result->flows), (FlowTable{{{1, 3}, {1, 1}}}));

  const std::optional<PRNat::Result> plain = PRNat::gpr_helper(
      g, flows_of({}), excesses_of({{1, {1, 1}}}), labels_of({{1, 1}}), set_of({1, 3}), 10);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(table(plain->flows), table(result->flows));
  EXPECT_EQ(table(plain->excesses), table(result->excesses));
}

// The budget is |E|·|V|² and a run of k steps needs k + 1 units. Vertex sets that leave out the
// ends of the edges (the engine checks nothing) make runs whose budget sits right at k: the
// network below always takes two steps (relabel 1, push 1 back to the source 0), and isolated
// extra edges only raise |E|.
TEST(Budget, EdgesTimesVerticesSquaredAgainstTwoSteps) {
  struct Case {
    std::vector<Vertex> nodes;
    int extra_edges;
    bool present;
    std::size_t entries;
  };
  const std::vector<Case> cases = {
      {{0}, 0, false, 3},    // budget 1
      {{0}, 1, false, 4},    // budget 2 = k
      {{0}, 2, true, 3},     // budget 3 = k + 1
      {{0, 7}, 0, true, 3},  // budget 4: the vertex count enters squared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.nodes.size() << " vertices, " << 1 + c.extra_edges << " edges");
    std::vector<Arc> arcs = {{0, 1, {1, 1}}, {5, 6, {1, 1}}, {6, 5, {1, 1}}};
    arcs.resize(1 + static_cast<std::size_t>(c.extra_edges));
    const gen::TableNetwork full = network_data(8, arcs, 0, 2).network();
    const gen::TableNetwork g{VertexSetOrd::of_list(c.nodes), full.edges, full.capacity, 0, 2};
    const auto [result, trace] = PRNat::gpr_trace(g);
    EXPECT_EQ(result.has_value(), c.present);
    EXPECT_EQ(PRNat::gpr(g).has_value(), c.present);
    EXPECT_EQ(std::distance(trace.begin(), trace.end()), static_cast<std::ptrdiff_t>(c.entries));
    EXPECT_EQ(trace.front().index(), c.present ? kPush : kOutOfFuel);
  }
}

TEST(Budget, RunOfKStepsNeedsKPlusOne) {
  const std::vector<gen::NetworkData> nets = {
      gen::random_network(2, 8, 16, gen::Capacities::Fractional),
      gen::grid_network(3, 3, 4, gen::Capacities::Integer),
      gen::layered_network(5, 12, 3, 2, gen::Capacities::Integer),
  };
  for (std::size_t i = 0; i < nets.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "network " << i);
    const gen::TableNetwork g = nets[i].network();
    const auto [result, trace] = PRNat::gpr_trace(g);
    ASSERT_TRUE(result.has_value());
    const auto k = static_cast<std::int64_t>(std::distance(trace.begin(), trace.end())) - 1;
    ASSERT_GT(k, 2);
    EXPECT_FALSE(run_with_fuel(g, k).has_value());
    const std::optional<PRNat::Result> enough = run_with_fuel(g, k + 1);
    ASSERT_TRUE(enough.has_value());
    EXPECT_EQ(walk(enough->flows), walk(result->flows));
    EXPECT_EQ(walk(enough->excesses), walk(result->excesses));
  }
}

// ---------------------------------------------------------------------------------------------
// Residual capacity, push and excess: the asymmetric rule and the unreduced values.

TEST(ResCap, EdgeForwardReverseAgainst) {
  struct Case {
    std::string name;
    std::vector<Arc> arcs;
    FlowTable flows;
    Vertex u;
    Vertex v;
    Q expected;  // exact fields
  };
  const std::vector<Case> cases = {
      {"edge without flow: the capacity as given", {{0, 1, {6, 4}}}, {}, 0, 1, {6, 4}},
      {"capacity less flow, unreduced", {{0, 1, {3, 2}}}, {{{0, 1}, {1, 2}}}, 0, 1, {4, 4}},
      {"against an edge: its flow", {{1, 0, {20, 1}}}, {{{1, 0}, {10, 1}}}, 0, 1, {10, 1}},
      {"against an edge without flow", {{1, 0, {20, 1}}}, {}, 0, 1, {0, 1}},
      {"antiparallel: only (u, v) counts",
       {{0, 1, {3, 1}}, {1, 0, {7, 1}}},
       {{{1, 0}, {5, 1}}},
       0,
       1,
       {3, 1}},
      {"antiparallel, the other way",
       {{0, 1, {3, 1}}, {1, 0, {7, 1}}},
       {{{1, 0}, {5, 1}}},
       1,
       0,
       {2, 1}},
      {"no edge either way: a stored reverse entry",
       {{0, 2, {1, 1}}},
       {{{1, 0}, {1, 3}}},
       0,
       1,
       {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gen::TableNetwork g = network_data(3, c.arcs, 0, 2).network();
    EXPECT_EQ(PRNat::res_cap(g, flows_of(c.flows), c.u, c.v), c.expected);
  }
}

TEST(Push, MovesTheLesserAndStoresReduced) {
  struct Case {
    std::string name;
    std::vector<Arc> arcs;
    FlowTable flows;
    ExcessTable excesses;
    FlowTable flows_after;
    ExcessTable excesses_after;
  };
  // Every case pushes from 0 to 1.
  const std::vector<Case> cases = {
      {"excess above residual",
       {{0, 1, {3, 1}}},
       {},
       {{0, {5, 1}}},
       {{{0, 1}, {3, 1}}},
       {{0, {2, 1}}, {1, {3, 1}}}},
      {"excess equal in value: u ends at {0; 1}",
       {{0, 1, {1, 1}}},
       {},
       {{0, {2, 2}}},
       {{{0, 1}, {1, 1}}},
       {{0, {0, 1}}, {1, {1, 1}}}},
      {"unreduced residual {4; 4}",
       {{0, 1, {3, 2}}},
       {{{0, 1}, {1, 2}}},
       {{0, {2, 1}}},
       {{{0, 1}, {3, 2}}},
       {{0, {1, 1}}, {1, {1, 1}}}},
      {"against an edge: lowers its flow, no entry for (0, 1)",
       {{1, 0, {20, 1}}},
       {{{1, 0}, {10, 1}}},
       {{0, {4, 1}}},
       {{{1, 0}, {6, 1}}},
       {{0, {0, 1}}, {1, {4, 1}}}},
      {"antiparallel: forward on (0, 1), (1, 0) keeps its flow",
       {{0, 1, {3, 1}}, {1, 0, {9, 1}}},
       {{{1, 0}, {5, 1}}},
       {{0, {2, 1}}},
       {{{0, 1}, {2, 1}}, {{1, 0}, {5, 1}}},
       {{0, {0, 1}}, {1, {2, 1}}}},
      {"negative excess is moved unchecked",
       {{0, 1, {3, 1}}},
       {},
       {{0, {-2, 1}}},
       {{{0, 1}, {-2, 1}}},
       {{0, {0, 1}}, {1, {-2, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gen::TableNetwork g = network_data(2, c.arcs, 0, 1).network();
    const auto [f, e] = PRNat::push(g, flows_of(c.flows), excesses_of(c.excesses), 0, 1);
    EXPECT_EQ(table(f), c.flows_after);
    EXPECT_EQ(table(e), c.excesses_after);
  }
}

TEST(Excess, OverTheNetworkReducedOverAListNot) {
  // Flow {1; 2} on (0, 1) and on (1, 2).
  const gen::TableNetwork g = network_data(4, {{0, 1, {1, 1}}, {1, 2, {1, 1}}}, 0, 2).network();
  const Flows flows = flows_of({{{0, 1}, {1, 2}}, {{1, 2}, {1, 2}}});
  struct Case {
    Vertex u;
    std::optional<std::vector<Vertex>> list;  // nothing: excess over the network
    Q expected;
  };
  const std::vector<Case> cases = {
      {1, std::nullopt, {0, 1}},
      {0, std::nullopt, {-1, 2}},
      {2, std::nullopt, {1, 2}},
      {3, std::nullopt, {0, 1}},  // no flow entries at all
      {1, std::vector<Vertex>{0, 1, 2}, {0, 4}},
      {1, std::vector<Vertex>{0, 0}, {4, 4}},  // listed twice, counted twice
      {1, std::vector<Vertex>{2}, {-1, 2}},    // 0 is not listed
      {1, std::vector<Vertex>{}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "u = " << c.u << (c.list ? " over a list" : ""));
    const Q got = c.list ? PRNat::excess_loop(flows, c.u, *c.list) : PRNat::excess(g, flows, c.u);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ExcessUpdate, GiverFirstStoredReduced) {
  struct Case {
    std::string name;
    ExcessTable before;
    Vertex u;
    Q d;
    Vertex v;
    ExcessTable after;
  };
  const std::vector<Case> cases = {
      {"fresh entries", {}, 0, {3, 1}, 1, {{0, {-3, 1}}, {1, {3, 1}}}},
      {"unreduced amount", {}, 0, {2, 4}, 1, {{0, {-1, 2}}, {1, {1, 2}}}},
      {"u == v: same value, reduced", {{1, {2, 4}}}, 1, {1, 3}, 1, {{1, {1, 2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table(PRNat::excess_update(excesses_of(c.before), c.u, c.d, c.v)), c.after);
  }
}

TEST(ResidualNetwork, EdgesBelowCapacityAndResCapOverThem) {
  const gen::TableNetwork g =
      network_data(
          4, {{0, 1, {2, 1}}, {0, 2, {1, 1}}, {1, 2, {3, 2}}, {1, 3, {2, 1}}, {2, 3, {5, 1}}}, 0, 3)
          .network();
  const Flows flows = flows_of({{{0, 1}, {2, 1}},    // saturated
                                {{0, 2}, {2, 3}},    // below by a fraction
                                {{1, 2}, {6, 4}},    // saturated, another representation
                                {{1, 3}, {3, 1}}});  // above capacity
  const std::vector<Edge> below = {{0, 2}, {2, 3}};
  EXPECT_EQ(EdgeSet::to_list(PRNat::E(g, flows)), below);

  const auto r = PRNat::res_net(g, flows);
  EXPECT_EQ(EdgeSet::to_list(r.edges), below);  // no reverse pairs among them
  EXPECT_EQ(elements(r.nodes), elements(g.nodes));
  EXPECT_EQ(r.source, 0);
  EXPECT_EQ(r.sink, 3);
  EXPECT_EQ(r.capacity(0, 2), (Q{1, 3}));
  EXPECT_EQ(r.capacity(2, 0), (Q{2, 3}));  // reverse pair: room, though no edge of r
  EXPECT_EQ(r.capacity(3, 1), (Q{3, 1}));
}

TEST(SmallestRank, LeastLabelFirstCandidateWins) {
  const Labels labels = labels_of({{2, 3}, {5, 1}, {7, 1}, {9, 1}});
  struct Case {
    std::vector<Vertex> list;
    std::optional<Vertex> acc;
    std::optional<Vertex> expected;
  };
  const std::vector<Case> cases = {
      {{2, 5, 7}, std::nullopt, 5},     {{2, 5, 7}, 9, 9}, {{2, 5, 7}, 2, 5}, {{}, 4, 4},
      {{}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PRNat::smallest_rank(labels, c.list, c.acc), c.expected)
        << "list size " << c.list.size() << ", acc " << c.acc.value_or(-1);
  }
}

TEST(Relabel, OneAboveLeastResidualNeighbourEvenIfLower) {
  // 1's edges: to 0 saturated (label 0), to 2 (label 4) and to 3 (label 2) with room.
  const gen::TableNetwork g =
      network_data(4, {{1, 0, {1, 1}}, {1, 2, {1, 1}}, {1, 3, {1, 1}}}, 0, 3).network();
  const Flows flows = flows_of({{{1, 0}, {1, 1}}});
  const std::optional<Labels> l = PRNat::relabel(g, flows, labels_of({{1, 10}, {2, 4}, {3, 2}}), 1);
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(table(*l), (LabelTable{{1, 3}, {2, 4}, {3, 2}}));

  EXPECT_EQ(PRNat::relabel_find(g, flows, *l, 1, set_of({0, 2})), 2);

  // With every edge of 1 saturated there is no residual neighbour, and the labels stay.
  const Flows full = flows_of({{{1, 0}, {1, 1}}, {{1, 2}, {1, 1}}, {{1, 3}, {1, 1}}});
  const Labels before = labels_of({{1, 5}, {2, 4}});
  EXPECT_FALSE(PRNat::relabel(g, full, before, 1).has_value());
  EXPECT_EQ(table(before), (LabelTable{{1, 5}, {2, 4}}));
}

TEST(FindPushNode, ResidualAskedOnlyWhenLabelsFit) {
  // 0 has edges to 1, 2 and 3; the first is saturated.
  const CountingNetwork g =
      counting(network_data(4, {{0, 1, {1, 1}}, {0, 2, {1, 1}}, {0, 3, {1, 1}}}, 0, 3));
  const Flows flows = flows_of({{{0, 1}, {1, 1}}});

  // Label 0 for all: no vertex has label(0) - 1, so no capacity is asked.
  EXPECT_FALSE(PRNat::find_push_node(g, flows, labels_of({}), 0, g.nodes).has_value());
  EXPECT_EQ(*g.capacity.calls, 0);

  // Label 1 for 0: 1 fits but is saturated, 2 is the least that admits; 3 is never looked at.
  EXPECT_EQ(PRNat::find_push_node(g, flows, labels_of({{0, 1}}), 0, g.nodes), 2);
  EXPECT_EQ(*g.capacity.calls, 2);

  EXPECT_EQ(PRNat::find_push_node(g, flows, labels_of({{0, 1}}), 0, set_of({3})), 3);

  // Exactly one label down: a vertex two below does not fit, whatever its room.
  EXPECT_FALSE(PRNat::find_push_node(g, flows, labels_of({{0, 2}}), 0, g.nodes).has_value());
}

TEST(HasExcessNotSink, OnlyPositiveInnerVertices) {
  const gen::TableNetwork g = network_data(6, {{0, 1, {1, 1}}}, 0, 3).network();
  const Excesses e =
      excesses_of({{0, {5, 1}}, {1, {2, 4}}, {2, {0, 5}}, {3, {5, 1}}, {5, {-1, 2}}});
  const std::vector<std::pair<Vertex, bool>> cases = {
      {0, false},  // the source, whatever its excess
      {1, true},   // positive, unreduced
      {2, false},  // zero in another form
      {3, false},  // the sink
      {4, false},  // no entry
      {5, false},  // negative
  };
  for (const auto& [v, active] : cases) {
    EXPECT_EQ(PRNat::has_excess_not_sink(g, e, v), active) << "vertex " << v;
  }
}

// ---------------------------------------------------------------------------------------------
// The rational orders, the list sum and the trace case analysis.

TEST(RationalOrder, ValuesNotRepresentations) {
  struct Case {
    Q x;
    Q y;
    bool le;
    bool lt;
  };
  const std::vector<Case> cases = {
      {{1, 2}, {2, 4}, true, false}, {{1, 3}, {1, 3}, true, false},
      {{-1, 3}, {0, 1}, true, true}, {{0, 1}, {-1, 3}, false, false},
      {{1, 3}, {1, 2}, true, true},  {{1, 2}, {1, 3}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.x.num << "/" << c.x.den << " vs " << c.y.num << "/" << c.y.den);
    EXPECT_EQ(PRNat::QLe(c.x, c.y), c.le);
    EXPECT_EQ(PRNat::QLt(c.x, c.y), c.lt);
    EXPECT_EQ(PRNat::QLt_spec(c.x, c.y), c.lt ? QLtWitness::IsLt : QLtWitness::NotLt);
  }

  const QInf third = Fin{{1, 3}};
  const QInf half = Fin{{1, 2}};
  const QInf half2 = Fin{{2, 4}};
  EXPECT_FALSE(PRNat::QInfLt(Inf{}, Inf{}));
  EXPECT_FALSE(PRNat::QInfLt(Inf{}, third));
  EXPECT_TRUE(PRNat::QInfLt(third, Inf{}));
  EXPECT_TRUE(PRNat::QInfLt(third, half));
  EXPECT_FALSE(PRNat::QInfLt(half, half2));
}

TEST(QSumList, NeverReduces) {
  const std::vector<std::pair<std::vector<Q>, Q>> cases = {
      {{}, {0, 1}},
      {{{2, 4}}, {2, 4}},
      {{{1, 2}, {1, 3}}, {5, 6}},
      {{{1, 2}, {1, 2}, {1, 2}}, {12, 8}},
  };
  for (const auto& [list, sum] : cases) {
    EXPECT_EQ(PRNat::QSumList(list), sum) << list.size() << " elements";
  }
}

TEST(TraceEntry, CaseAnalysisPicksTheEntrysCase) {
  const Flows f = EdgeMap::empty(q_zero);
  const Excesses e = ExcessMap::empty(q_zero);
  const Labels l = VertexMap::empty(0);
  const VertexSetOrd active = set_of({4, 6});
  const std::vector<std::pair<PRNat::Tr, std::string>> cases = {
      {PRNat::Init{f, e, l, active}, "init 2"},   {PRNat::Push{2, 5, f, e, active}, "push 2 5 2"},
      {PRNat::Relabel{3, 9, l}, "relabel 3 9"},   {PRNat::OutOfFuel{}, "out of fuel"},
      {PRNat::RelabelFailed{}, "relabel failed"},
  };
  auto on_init = [](const Flows&, const Excesses&, const Labels&, const VertexSetOrd& s) {
    return "init " + std::to_string(VertexSet::size(s));
  };
  auto on_push = [](Vertex u, Vertex v, const Flows&, const Excesses&, const VertexSetOrd& s) {
    return "push " + std::to_string(u) + " " + std::to_string(v) + " " +
           std::to_string(VertexSet::size(s));
  };
  auto on_relabel = [](Vertex u, Vertex label, const Labels&) {
    return "relabel " + std::to_string(u) + " " + std::to_string(label);
  };
  for (const auto& [entry, expected] : cases) {
    EXPECT_EQ(PRNat::Tr_rect(on_init, on_push, on_relabel, std::string("out of fuel"),
                             std::string("relabel failed"), entry),
              expected);
    EXPECT_EQ(PRNat::Tr_rec(on_init, on_push, on_relabel, std::string("out of fuel"),
                            std::string("relabel failed"), entry),
              expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Limits.

// 1 passes 1/2^40 of its excess on to 2; deciding the next push compares the remaining
// (2^40 - 1)/2^40 with the room 1/(2^40 - 1), a cross product above 2^79. The run must stop with
// ArithOverflow instead of going on with a wrapped value.
TEST(Overflow, CoprimeHugeDenominatorsThrow) {
  const std::int64_t p = std::int64_t{1} << 40;
  const gen::TableNetwork g =
      network_data(
          5, {{0, 1, {1, 1}}, {1, 2, {1, p}}, {1, 3, {1, p - 1}}, {2, 4, {1, 1}}, {3, 4, {1, 1}}},
          0, 4)
          .network();
  EXPECT_NO_THROW((void)PRNat::initial_push(g));
  EXPECT_THROW((void)PRNat::gpr(g), ArithOverflow);
  EXPECT_THROW((void)PRNat::gpr_trace(g), ArithOverflow);
}

// Saturating two source edges of 2^62 leaves the source an excess of exactly -2^63, which fits
// although its magnitude does not; reducing it must not stop the run. Nearly all of it comes
// back over those edges, since 3 passes only 2 on to the sink.
TEST(Overflow, SourceExcessAtTheBottomOfTheRangeCompletes) {
  const Q big{std::int64_t{1} << 62, 1};
  const gen::NetworkData s = network_data(
      5, {{0, 1, big}, {0, 2, big}, {1, 3, {1, 1}}, {2, 3, {1, 1}}, {3, 4, {2, 1}}}, 0, 4);
  const gen::TableNetwork g = s.network();
  EXPECT_EQ(ExcessMap::find(q_zero, PRNat::initial_push(g).excesses, 0),
            (Q{std::numeric_limits<std::int64_t>::min(), 1}));
  const std::optional<PRNat::Result> r = PRNat::gpr(g);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(ExcessMap::find(q_zero, r->excesses, 4), (Q{2, 1}));
  EXPECT_EQ(testkit::certify(testkit::instance(s), testkit::outcome(*r)),
            std::vector<std::string>{});
  const auto [traced, trace] = PRNat::gpr_trace(g);
  ASSERT_TRUE(traced.has_value());
  EXPECT_EQ(walk(traced->excesses), walk(r->excesses));
}

// The residual rule's known limit, kept on purpose: when (u, v) and (v, u) are both edges, the
// room from u to v is c(u, v) - f(u, v) alone, so flow on (v, u) can never be cancelled. Excess
// can then be stranded (an empty result) or an augmenting path missed (a flow below the
// maximum). Networks without antiparallel pairs are not affected.
TEST(AntiparallelLimit, StrandedExcessGivesNoResult) {
  // 1 gets 3, can pass 1 on to the sink and return only 1 over (1, 0): the flow on (0, 1) is
  // out of its reach.
  const gen::NetworkData s =
      network_data(3, {{0, 1, {3, 1}}, {1, 0, {1, 1}}, {1, 2, {1, 1}}}, 0, 2);
  const gen::TableNetwork g = s.network();
  EXPECT_FALSE(PRNat::gpr(g).has_value());
  const auto [result, trace] = PRNat::gpr_trace(g);
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(trace.front().index(), kRelabelFailed);
  EXPECT_EQ(testkit::max_flow_value(testkit::instance(s)), (testkit::Rat{1, 1}));
}

TEST(AntiparallelLimit, MissedPathGivesFlowBelowMaximum) {
  // 1 first sends its 3 to 2 over (1, 2); 2 then returns 7 over the edge (2, 1) instead of
  // cancelling those 3, and the path 0-2-1-3 through the cancellation is never seen: 7 reach
  // the sink, of a maximum of 10.
  const gen::NetworkData s = network_data(4,
                                          {{0, 1, {3, 1}},
                                           {0, 2, {72, 1}},
                                           {1, 2, {11, 1}},
                                           {1, 3, {80, 1}},
                                           {2, 1, {7, 1}},
                                           {3, 1, {27, 1}}},
                                          0, 3);
  const std::optional<PRNat::Result> r = PRNat::gpr(s.network());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(ExcessMap::find(q_zero, r->excesses, 3), (Q{7, 1}));
  EXPECT_EQ(testkit::max_flow_value(testkit::instance(s)), (testkit::Rat{10, 1}));
  // Still a flow within capacities; only maximality and the labels against the ignored room on
  // (2, 1) fail.
  EXPECT_EQ(testkit::certify(testkit::instance(s), testkit::outcome(*r)),
            (std::vector<std::string>{"residual path from the source to the sink",
                                      "labels too steep on residual pair (2, 1)"}));
}

}  // namespace

}  // namespace pushrelabel
