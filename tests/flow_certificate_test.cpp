// The flow certificate itself: it must accept a maximum flow with valid labels, name each way a
// result can fail, accept what the step rule leaves on networks it cannot solve exactly, take
// vertex sets that leave out ends and terminals, and say when its own arithmetic cannot tell.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arith/q.hpp"
#include "collections/types.hpp"
#include "testkit/edge_printer.hpp"
#include "testkit/flow_certificate.hpp"
#include "testkit/printers.hpp"

namespace pushrelabel {

namespace {

using testkit::Claim;
using testkit::Instance;
using testkit::Outcome;
using Faults = std::vector<std::string>;

// Source 0, sink 3; the maximum flow 3 saturates both source edges and every edge into the sink.
const Instance kDiamond{{0, 1, 2, 3},
                        {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}},
                        {{2, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 1}},
                        0,
                        3};

// Its maximum flow as the engine's tables hold it: no label entry for the sink, and labels valid
// on the residual pairs (1, 0), (2, 0), (2, 1), (3, 1) and (3, 2).
Outcome diamond_flow() {
  return {
      {{{0, 1}, {2, 1}}, {{0, 2}, {1, 1}}, {{1, 2}, {1, 1}}, {{1, 3}, {1, 1}}, {{2, 3}, {2, 1}}},
      {{0, {-3, 1}}, {1, {0, 1}}, {2, {0, 1}}, {3, {3, 1}}},
      {{0, 4}, {1, 5}, {2, 5}}};
}

// Stores `value` under `key`, in place when the key has an entry.
template <class K, class V>
void set(std::vector<std::pair<K, V>>& entries, const K& key, const V& value) {
  for (auto& [k, v] : entries) {
    if (k == key) {
      v = value;
      return;
    }
  }
  entries.emplace_back(key, value);
}

TEST(FlowCertificate, NamesEachFault) {
  struct Case {
    std::string name;
    std::function<void(Outcome&)> change;
    Faults faults;
  };
  const std::vector<Case> cases = {
      {"a maximum flow with valid labels", [](Outcome&) {}, {}},
      {"a zero flow stored on a pair that is no edge",
       [](Outcome& o) {
         set(o.flows, Edge{3, 0}, q_zero);
       },
       {"flow stored on non-edge (3, 0)"}},
      {"the same flow, unreduced",
       [](Outcome& o) {
         set(o.flows, Edge{0, 1}, Q{4, 2});
       },
       {"flow on (0, 1) not reduced"}},
      {"a flow above capacity, passed on",
       [](Outcome& o) {
         set(o.flows, Edge{0, 2}, Q{2, 1});
         set(o.flows, Edge{2, 3}, Q{3, 1});
         set(o.excesses, Vertex{0}, Q{-4, 1});
         set(o.excesses, Vertex{3}, Q{4, 1});
       },
       {"flow 2/1 on (0, 2) outside [0, capacity]", "flow 3/1 on (2, 3) outside [0, capacity]",
        "sink excess 4/1 differs from the minimum cut 3/1"}},
      {"a negative flow, balanced by the excesses",
       [](Outcome& o) {
         set(o.flows, Edge{1, 2}, Q{-1, 1});
         set(o.excesses, Vertex{1}, Q{2, 1});
         set(o.excesses, Vertex{2}, Q{-2, 1});
       },
       {"flow -1/1 on (1, 2) outside [0, capacity]", "conservation broken at 1: net inflow 2/1",
        "conservation broken at 2: net inflow -2/1"}},
      {"an excess that is not the net inflow",
       [](Outcome& o) {
         set(o.excesses, Vertex{1}, Q{1, 2});
       },
       {"excess of 1 is 1/2, net inflow 0/1"}},
      {"an excess, unreduced",
       [](Outcome& o) {
         set(o.excesses, Vertex{1}, Q{0, 3});
       },
       {"excess of 1 not reduced"}},
      {"an excess on a vertex the network does not name",
       [](Outcome& o) { set(o.excesses, Vertex{9}, q_zero); },
       {"excess stored on non-vertex 9"}},
      {"the sink's excess off the cut",
       [](Outcome& o) {
         set(o.excesses, Vertex{3}, Q{2, 1});
       },
       {"excess of 3 is 2/1, net inflow 3/1", "sink excess 2/1 differs from the minimum cut 3/1"}},
      {"flow kept back at an inner vertex",
       [](Outcome& o) {
         set(o.flows, Edge{1, 3}, q_zero);
         set(o.excesses, Vertex{1}, Q{1, 1});
         set(o.excesses, Vertex{3}, Q{2, 1});
       },
       {"conservation broken at 1: net inflow 1/1",
        "sink excess 2/1 differs from the minimum cut 3/1",
        "labels too steep on residual pair (1, 3)"}},
      {"a flow that is not maximal, so no labels are valid: (0, 2) carries nothing",
       [](Outcome& o) {
         o.flows = {{{0, 1}, {2, 1}},
                    {{0, 2}, q_zero},
                    {{1, 2}, {1, 1}},
                    {{1, 3}, {1, 1}},
                    {{2, 3}, {1, 1}}};
         o.excesses = {{0, {-2, 1}}, {1, q_zero}, {2, q_zero}, {3, {2, 1}}};
         o.labels = {{0, 4}, {1, 5}, {2, 1}};
       },
       {"residual path from the source to the sink", "labels too steep on residual pair (0, 2)"}},
      {"a label above 2n - 1, also too steep",
       [](Outcome& o) { set(o.labels, Vertex{1}, Vertex{8}); },
       {"label 8 of 1 outside [0, 2n - 1]", "labels too steep on residual pair (1, 0)"}},
      {"the source's label off n",
       [](Outcome& o) { set(o.labels, Vertex{0}, Vertex{3}); },
       {"source label is not n", "labels too steep on residual pair (1, 0)",
        "labels too steep on residual pair (2, 0)"}},
      {"a label entry for the sink, even of 0",
       [](Outcome& o) { set(o.labels, Vertex{3}, Vertex{0}); },
       {"the sink has a label entry"}},
      {"a label on a vertex the network does not name",
       [](Outcome& o) { set(o.labels, Vertex{-1}, Vertex{1}); },
       {"label stored on non-vertex -1"}},
      {"labels too steep on the reverse of a flow",
       [](Outcome& o) { set(o.labels, Vertex{2}, Vertex{7}); },
       {"labels too steep on residual pair (2, 0)", "labels too steep on residual pair (2, 1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome out = diamond_flow();
    c.change(out);
    EXPECT_EQ(testkit::certify(kDiamond, out), c.faults);
  }
}

// On edges both ways the rule counts only the edge's own room for a pair: with (0, 1) and (1, 0)
// both saturated, (1, 0) is no residual pair for it, though the flow on (0, 1) makes it one in
// the textbook sense.
TEST(FlowCertificate, RuleInvariantsCountTheRulesOwnPairs) {
  const Instance g{{0, 1, 2}, {{0, 1}, {1, 0}, {1, 2}}, {{3, 1}, {2, 1}, {1, 1}}, 0, 2};
  const Outcome out{{{{0, 1}, {3, 1}}, {{1, 0}, {2, 1}}, {{1, 2}, {1, 1}}},
                    {{0, {-1, 1}}, {1, q_zero}, {2, {1, 1}}},
                    {{0, 3}, {1, 7}}};
  EXPECT_EQ(testkit::certify(g, out, Claim::RuleInvariants), Faults{});
  EXPECT_EQ(
      testkit::certify(g, out, Claim::MaximumFlow),
      (Faults{"label 7 of 1 outside [0, 2n - 1]", "labels too steep on residual pair (1, 0)"}));

  // Flow on (1, 2) is the only way back from 2 to 1, for the rule too.
  Outcome steep = out;
  steep.labels = {{0, 3}, {2, 5}};
  EXPECT_EQ(testkit::certify(g, steep, Claim::RuleInvariants),
            (Faults{"the sink has a label entry", "labels too steep on residual pair (2, 1)"}));
}

// The vertex set leaves out 1, an end of two edges, and the source 5: entries on them are
// entries on vertices the network names, and the labels need only hold towards the vertex set.
TEST(FlowCertificate, VerticesOutsideTheVertexSet) {
  const Instance g{{0, 2, 3}, {{5, 1}, {1, 2}}, {{1, 1}, {1, 1}}, 5, 2};
  const Outcome out{{{{5, 1}, {1, 1}}, {{1, 2}, {1, 1}}},
                    {{5, {-1, 1}}, {1, q_zero}, {2, {1, 1}}},
                    {{5, 3}, {1, 9}}};
  EXPECT_EQ(testkit::certify(g, out, Claim::RuleInvariants), Faults{});

  Outcome stray = out;
  stray.excesses.emplace_back(4, q_zero);
  stray.labels.emplace_back(4, 1);
  EXPECT_EQ(testkit::certify(g, stray, Claim::RuleInvariants),
            (Faults{"excess stored on non-vertex 4", "label stored on non-vertex 4"}));
}

// Capacities near 2^62 are fine alone, but three with pairwise coprime denominators near 2^62
// give the source's net outflow a denominator near 2^186: the certificate cannot add them up,
// and says so instead of answering.
TEST(FlowCertificate, CannotTellBeyond128Bits) {
  const std::int64_t big = std::int64_t{1} << 62;
  const Instance g{{0, 1}, {{0, 1}}, {{big - 1, big - 3}}, 0, 1};
  const Outcome fine{{{{0, 1}, {big - 1, big - 3}}},
                     {{0, {-(big - 1), big - 3}}, {1, {big - 1, big - 3}}},
                     {{0, 2}}};
  EXPECT_EQ(testkit::certify(g, fine), Faults{});

  const Instance wide{
      {0, 1, 2, 3}, {{0, 1}, {0, 2}, {0, 3}}, {{1, big - 1}, {1, big - 3}, {1, big - 5}}, 0, 3};
  const Outcome out{{{{0, 1}, {1, big - 1}}, {{0, 2}, {1, big - 3}}, {{0, 3}, {1, big - 5}}},
                    {{0, {-1, 1}}, {1, {1, big - 1}}, {2, {1, big - 3}}, {3, {1, big - 5}}},
                    {{0, 4}}};
  EXPECT_EQ(testkit::certify(wide, out), std::nullopt);
}

}  // namespace

}  // namespace pushrelabel
