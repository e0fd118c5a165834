// The engine instance against the flat-array baseline: on the example network and on seeded
// generated networks, gpr, gpr_trace and the loop with a chosen budget must take the same steps
// and leave the same tables. Present runs on networks without antiparallel pairs must also be
// maximum flows, which checks the baseline (and so the engine) independently of each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "arith/q.hpp"
#include "bin/example_network.hpp"
#include "bin/prnat.hpp"
#include "collections/set_records.hpp"
#include "collections/total_map.hpp"
#include "collections/types.hpp"
#include "testkit/baseline.hpp"
#include "testkit/certify_result.hpp"
#include "testkit/edge_printer.hpp"
#include "testkit/flow_certificate.hpp"
#include "testkit/networks.hpp"
#include "testkit/printers.hpp"
#include "testkit/run_with_fuel.hpp"
#include "testkit/walk.hpp"

namespace pushrelabel {

namespace baseline {
void PrintTo(const Step& s, std::ostream* os) {
  switch (s.kind) {
    case StepKind::Push:
      *os << "push " << s.u << "->" << s.x;
      break;
    case StepKind::Relabel:
      *os << "relabel " << s.u << " to " << s.x;
      break;
    case StepKind::OutOfFuel:
      *os << "out of fuel";
      break;
    case StepKind::RelabelFailed:
      *os << "relabel failed";
      break;
  }
}
}  // namespace baseline

namespace {

using baseline::Step;
using baseline::StepKind;
using testkit::walk;

// A vertex table equals the baseline's vector: every stored entry, and the
// default for every vertex the table never stored.
template <class KeyH, class V>
void expect_vertex_table(std::int64_t n, const Rc<HashTable<KeyH, V>>& table,
                         const std::vector<V>& want, const V& d, const char* what) {
  std::vector<bool> seen(static_cast<std::size_t>(n));
  for (const auto& [v, x] : walk(table)) {
    ASSERT_TRUE(v >= 0 && v < n);
    EXPECT_EQ(x, want[static_cast<std::size_t>(v)]) << what << v;
    seen[static_cast<std::size_t>(v)] = true;
  }
  for (std::size_t v = 0; v < seen.size(); ++v) {
    if (!seen[v]) {
      EXPECT_EQ(want[v], d) << what << v;
    }
  }
}

// Every entry of the engine's tables equals the baseline's value, and every baseline value the
// engine never stored is zero.
void expect_same_tables(const baseline::Net& s, const PRNat::Flows& flows,
                        const PRNat::Excesses& excesses, const PRNat::Labels& labels,
                        const baseline::Result& b) {
  const auto n = static_cast<std::size_t>(s.n);
  std::vector<std::optional<std::size_t>> edge_index(n * n);
  for (std::size_t i = 0; i < s.edges.size(); ++i) {
    edge_index[static_cast<std::size_t>(s.edges[i].from) * n +
               static_cast<std::size_t>(s.edges[i].to)] = i;
  }
  std::vector<bool> flow_seen(s.edges.size());
  for (const auto& [e, f] : walk(flows)) {
    ASSERT_TRUE(e.from >= 0 && e.from < s.n && e.to >= 0 && e.to < s.n);
    const std::optional<std::size_t> i =
        edge_index[static_cast<std::size_t>(e.from) * n + static_cast<std::size_t>(e.to)];
    ASSERT_TRUE(i) << "flow stored on the non-edge " << testing::PrintToString(e);
    EXPECT_EQ(f, b.flows[*i]) << "flow " << testing::PrintToString(e);
    flow_seen[*i] = true;
  }
  for (std::size_t i = 0; i < s.edges.size(); ++i) {
    if (!flow_seen[i]) {
      EXPECT_EQ(b.flows[i], q_zero) << "flow " << testing::PrintToString(s.edges[i]);
    }
  }

  expect_vertex_table(s.n, excesses, b.excesses, q_zero, "excess of ");
  expect_vertex_table(s.n, labels, b.labels, Vertex{0}, "label of ");
}

// The trace's steps, oldest first. A trace from gpr_trace ends with its single Init entry, which
// is left out; one from the loop alone has none.
std::vector<Step> steps_of(const PRNat::Trace& trace, bool with_init) {
  std::vector<Step> out;
  int inits = 0;
  for (const PRNat::Tr& t : trace) {
    EXPECT_EQ(inits, 0) << "an entry older than Init";
    std::visit(
        [&](const auto& entry) {
          using Entry = std::decay_t<decltype(entry)>;
          if constexpr (std::is_same_v<Entry, PRNat::Init>) {
            ++inits;
          } else if constexpr (std::is_same_v<Entry, PRNat::Push>) {
            out.push_back({StepKind::Push, entry.u, entry.v});
          } else if constexpr (std::is_same_v<Entry, PRNat::Relabel>) {
            out.push_back({StepKind::Relabel, entry.u, entry.label});
          } else if constexpr (std::is_same_v<Entry, PRNat::OutOfFuel>) {
            out.push_back({StepKind::OutOfFuel, 0, 0});
          } else {
            out.push_back({StepKind::RelabelFailed, 0, 0});
          }
        },
        t);
  }
  EXPECT_EQ(inits, with_init ? 1 : 0);
  return {out.rbegin(), out.rend()};
}

std::int64_t count_steps(const std::vector<Step>& log) {
  return std::ranges::count_if(
      log, [](const Step& s) { return s.kind == StepKind::Push || s.kind == StepKind::Relabel; });
}

template <class G>
void expect_gpr_matches(const G& g, const baseline::Net& s) {
  const baseline::Result b = baseline::Run(s).gpr();
  const std::optional<PRNat::Result> r = PRNat::gpr(g);
  ASSERT_EQ(r.has_value(), b.present);
  if (r) {
    expect_same_tables(s, r->flows, r->excesses, r->labels, b);
  }
}

// The Init entry's handles show the run's tables as they stand at the end, also after a failure.
template <class G>
void expect_trace_matches(const G& g, const baseline::Net& s) {
  std::vector<Step> log;
  const baseline::Result b = baseline::Run(s).gpr(&log);
  const auto [r, trace] = PRNat::gpr_trace(g);
  EXPECT_EQ(r.has_value(), b.present);
  const std::vector<Step> steps = steps_of(trace, true);
  EXPECT_EQ(steps, log);
  EXPECT_EQ(count_steps(steps), b.steps);
  const PRNat::Init* init = nullptr;
  for (const PRNat::Tr& t : trace) {
    init = std::get_if<PRNat::Init>(&t);
  }
  ASSERT_NE(init, nullptr);
  expect_same_tables(s, init->flows, init->excesses, init->labels, b);
}

// The loop from the saturated start with budgets around the run's own length: half of it, all
// but the closing check, and just enough.
template <class G>
void expect_budgets_match(const G& g, const baseline::Net& s) {
  const std::int64_t k = baseline::Run(s).gpr().steps;
  for (const std::int64_t fuel : {k / 2, k, k + 1}) {
    SCOPED_TRACE("fuel " + std::to_string(fuel));
    std::vector<Step> log;
    const baseline::Result b = baseline::Run(s).gpr_with_fuel(fuel, &log);
    const testkit::TracedRun run = testkit::trace_with_fuel(g, fuel);
    EXPECT_EQ(run.result.has_value(), b.present);
    EXPECT_EQ(steps_of(run.trace, false), log);
    expect_same_tables(s, run.tables.flows, run.tables.excesses, run.tables.labels, b);
    if (fuel < k + 1) {
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back().kind, StepKind::OutOfFuel);
    }
  }
}

// The baseline's tables as the certificate reads them: a flow for every edge, an excess for
// every vertex, and a label entry wherever the label is not the default 0, as in the engine's
// label table.
testkit::Outcome outcome(const baseline::Net& s, const baseline::Result& b) {
  testkit::Outcome out;
  for (std::size_t i = 0; i < s.edges.size(); ++i) {
    out.flows.emplace_back(s.edges[i], b.flows[i]);
  }
  for (std::size_t v = 0; v < b.excesses.size(); ++v) {
    out.excesses.emplace_back(static_cast<Vertex>(v), b.excesses[v]);
    if (b.labels[v] != 0) {
      out.labels.emplace_back(static_cast<Vertex>(v), b.labels[v]);
    }
  }
  return out;
}

// A present baseline result on a network without antiparallel pairs is a maximum flow with
// valid labels, by the independent certificate.
void expect_maximum_flow(const baseline::Net& s, const baseline::Result& b) {
  EXPECT_EQ(testkit::certify(testkit::instance(s), outcome(s, b)), std::vector<std::string>{});
}

TEST(BaselineExample, TakesTheWorkedStepsAndLeavesAMaximumFlowOf14) {
  const baseline::Net s = baseline::flatten(build_sample_networks());
  std::vector<Step> log;
  const baseline::Result b = baseline::Run(s).gpr(&log);
  ASSERT_TRUE(b.present);
  using K = StepKind;
  const std::vector<Step> expected = {
      {K::Relabel, 1, 1}, {K::Push, 1, 2}, {K::Relabel, 1, 7}, {K::Push, 1, 0}, {K::Relabel, 2, 1},
      {K::Push, 2, 3},    {K::Push, 2, 5}, {K::Relabel, 2, 8}, {K::Push, 2, 1}, {K::Push, 1, 0},
      {K::Relabel, 3, 1}, {K::Push, 3, 4}, {K::Relabel, 4, 1}, {K::Push, 4, 5},
  };
  EXPECT_EQ(log, expected);
  EXPECT_EQ(b.steps, 14);
  EXPECT_EQ(b.excesses[5], (Q{14, 1}));
  expect_maximum_flow(s, b);
}

TEST(BaselineExample, EngineMatches) {
  const ExampleNetwork g = build_sample_networks();
  const baseline::Net s = baseline::flatten(g);
  expect_gpr_matches(g, s);
  expect_trace_matches(g, s);
  expect_budgets_match(g, s);
}

struct Case {
  std::string name;
  gen::NetworkData net_data;
  // The run is present and, with no pair of edges in both directions, a maximum flow.
  bool max_flow = true;
  // Tens of thousands of steps: run once each way, not again under several budgets.
  bool long_run = false;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

std::vector<Case> cases() {
  using enum gen::Capacities;
  const gen::NetworkData no_edges{.n = 3, .edges = {}, .capacities = {}, .source = 0, .sink = 2};
  // The head's only way back is an edge of capacity 0, and (0, 1) shadows the flow on it.
  const gen::NetworkData stuck{
      .n = 3, .edges = {{0, 1}, {1, 0}}, .capacities = {{1, 1}, q_zero}, .source = 0, .sink = 2};
  // Antiparallel pairs make residual capacity one-sided, so runs can fail: the seeds cover a
  // present run, relabel failures, and a run that spends its whole budget.
  return {
      {"no_edges", no_edges, false},
      {"relabel_fails", stuck, false},
      {"random_int_8", gen::random_network(11, 8, 32, Integer), true},
      {"random_frac_8", gen::random_network(21, 8, 32, Fractional), true},
      {"random_int_20", gen::random_network(11, 20, 80, Integer), true},
      {"random_frac_20", gen::random_network(21, 20, 80, Fractional), true},
      {"random_int_50", gen::random_network(11, 50, 200, Integer), true},
      {"random_frac_50", gen::random_network(21, 50, 200, Fractional), true},
      {"random_int_100", gen::random_network(11, 100, 400, Integer), true, true},
      {"random_frac_100", gen::random_network(21, 100, 400, Fractional), true},
      {"antiparallel_present_20", gen::random_network(30, 20, 60, Integer, true), false},
      {"antiparallel_present_50", gen::random_network(32, 50, 200, Integer, true), false},
      {"antiparallel_relabel_fails_a", gen::random_network(45, 20, 60, Integer, true), false},
      {"antiparallel_relabel_fails_b", gen::random_network(47, 20, 60, Integer, true), false},
      {"antiparallel_out_of_fuel", gen::random_network(34, 20, 60, Integer, true), false, true},
      {"layered_int_12", gen::layered_network(40, 12, 5, 2, Integer), true},
      {"layered_frac_12", gen::layered_network(41, 12, 8, 3, Fractional), true},
      {"layered_int_40", gen::layered_network(40, 40, 5, 2, Integer), true},
      {"layered_frac_40", gen::layered_network(41, 40, 8, 3, Fractional), true},
      {"layered_int_100", gen::layered_network(40, 100, 5, 2, Integer), true},
      {"layered_frac_100", gen::layered_network(41, 100, 8, 3, Fractional), true, true},
      {"grid_int_3x4", gen::grid_network(50, 3, 4, Integer), true},
      {"grid_frac_3x4", gen::grid_network(51, 3, 4, Fractional), true},
      {"grid_int_6x8", gen::grid_network(50, 6, 8, Integer), true},
      {"grid_frac_6x8", gen::grid_network(51, 6, 8, Fractional), true},
      {"grid_int_10x10", gen::grid_network(50, 10, 10, Integer), true},
  };
}

template <class Keep>
std::vector<Case> cases_where(Keep keep) {
  std::vector<Case> out;
  for (Case& c : cases()) {
    if (keep(c)) {
      out.push_back(std::move(c));
    }
  }
  return out;
}

// The engine runs on the generated network; the baseline on its flat form, read back from it.
class SameAsBaseline : public testing::TestWithParam<Case> {
 protected:
  const gen::TableNetwork g = GetParam().net_data.network();
  const baseline::Net flat = baseline::flatten(g);
};

TEST_P(SameAsBaseline, Gpr) {
  expect_gpr_matches(g, flat);
}

TEST_P(SameAsBaseline, Trace) {
  expect_trace_matches(g, flat);
}

class BudgetsMatch : public SameAsBaseline {};

TEST_P(BudgetsMatch, AroundTheRunsLength) {
  expect_budgets_match(g, flat);
}

class MaximumFlow : public SameAsBaseline {};

TEST_P(MaximumFlow, BaselineResultIsOne) {
  const baseline::Result b = baseline::Run(flat).gpr();
  ASSERT_TRUE(b.present);
  expect_maximum_flow(flat, b);
}

const auto case_name = [](const testing::TestParamInfo<Case>& p) { return p.param.name; };

INSTANTIATE_TEST_SUITE_P(Generated, SameAsBaseline, testing::ValuesIn(cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Generated, BudgetsMatch,
                         testing::ValuesIn(cases_where([](const Case& c) { return !c.long_run; })),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Generated, MaximumFlow,
                         testing::ValuesIn(cases_where([](const Case& c) { return c.max_flow; })),
                         case_name);

}  // namespace

}  // namespace pushrelabel
