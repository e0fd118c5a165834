// The engine's loop from the state gpr starts it in, with a chosen budget in
// place of m·n²: the source labelled with the size of the vertex set, every
// other vertex at the default 0, and the source's edges saturated. The
// engine keeps that start to itself, so this is the one place that restates
// it; a budget around a run's own length shows where the budget is checked.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "bin/prnat.hpp"

namespace pushrelabel::testkit {

// The tables and the active set the loop starts from. Copies share the
// tables, so a copy kept aside reads them as the run leaves them.
struct LoopStart {
  PRNat::Flows flows;
  PRNat::Excesses excesses;
  PRNat::Labels labels;
  PRNat::VSet active;
};

template <class Net>
LoopStart loop_start(const Net& g) {
  PRNat::Saturation sat = PRNat::initial_push(g);
  PRNat::Labels labels =
      VertexMap::replace(0, g.source, VertexSet::size(g.nodes), VertexMap::empty(0));
  return {std::move(sat.flows), std::move(sat.excesses), std::move(labels), std::move(sat.active)};
}

template <class Net>
std::optional<PRNat::Result> run_with_fuel(const Net& g, std::int64_t fuel) {
  LoopStart s = loop_start(g);
  return PRNat::gpr_helper(g, std::move(s.flows), std::move(s.excesses), std::move(s.labels),
                           std::move(s.active), fuel);
}

// The traced loop, and the run's tables, readable also when it fails and no
// result hands them back.
struct TracedRun {
  std::optional<PRNat::Result> result;
  PRNat::Trace trace;
  LoopStart tables;
};

template <class Net>
TracedRun trace_with_fuel(const Net& g, std::int64_t fuel) {
  LoopStart s = loop_start(g);
  LoopStart tables = s;
  auto [result, trace] =
      PRNat::gpr_helper_trace(g, std::move(s.flows), std::move(s.excesses), std::move(s.labels),
                              std::move(s.active), fuel, PRNat::Trace{});
  return {std::move(result), std::move(trace), std::move(tables)};
}

}  // namespace pushrelabel::testkit
