// The engine on decoded fuzz networks: gpr and gpr_trace run on one and are
// checked against each other, against the step model, and, where the rule
// guarantees it, against the flow certificate. Each check takes one input
// and returns "" or the first failure found, so the fuzz target aborts on it
// and the corpus replay in the test suite reports it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "arith/overflow.hpp"
#include "arith/q.hpp"
#include "bin/prnat.hpp"
#include "collections/set_records.hpp"
#include "collections/total_map.hpp"
#include "collections/types.hpp"
#include "testkit/engine_case.hpp"
#include "testkit/flow_certificate.hpp"
#include "testkit/networks.hpp"
#include "testkit/printers.hpp"
#include "testkit/rat.hpp"
#include "testkit/step_model.hpp"
#include "testkit/walk.hpp"
#include "testkit/wide.hpp"

namespace pushrelabel::testkit {

using Result = PRNat::Result;
using Trace = PRNat::Trace;

// The engine's trace, oldest first, as plain data; the tables are read
// through the Init entry, which shows them as they stand after the run. Every
// entry, and a present result, must hold the run's one table of each kind.
inline std::string engine_run(const std::optional<Result>& result, const Trace& trace,
                              RunData& run) {
  std::vector<const PRNat::Tr*> entries;
  for (const PRNat::Tr& t : trace) {
    entries.push_back(&t);
  }
  std::reverse(entries.begin(), entries.end());
  if (entries.empty() || !std::holds_alternative<PRNat::Init>(*entries.front())) {
    return "the trace does not end with Init";
  }
  const auto& init = std::get<PRNat::Init>(*entries.front());
  if (result && (!(result->flows == init.flows) || !(result->excesses == init.excesses) ||
                 !(result->labels == init.labels))) {
    return "the result's tables are not the run's";
  }
  run.init_active = VertexSet::to_list(init.active);
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const PRNat::Tr& t = *entries[i];
    const bool newest = i + 1 == entries.size();
    if (const auto* p = std::get_if<PRNat::Push>(&t)) {
      if (!(p->flows == init.flows) || !(p->excesses == init.excesses)) {
        return "a Push entry holds another table than the run's";
      }
      run.steps.push_back(Step{true, p->u, p->v, VertexSet::to_list(p->active)});
    } else if (const auto* r = std::get_if<PRNat::Relabel>(&t)) {
      if (!(r->labels == init.labels)) {
        return "a Relabel entry holds another table than the run's";
      }
      run.steps.push_back(Step{false, r->u, r->label, {}});
    } else if (std::holds_alternative<PRNat::Init>(t)) {
      return "a second Init entry";
    } else if (!newest) {
      return "a closing entry that is not the newest";
    } else {
      run.end = std::holds_alternative<PRNat::OutOfFuel>(t) ? End::OutOfFuel : End::RelabelFailed;
    }
  }
  for (const auto& [k, v] : walk(init.flows)) {
    run.flows[{k.from, k.to}] = v;
  }
  for (const auto& [k, v] : walk(init.excesses)) {
    run.excesses[k] = v;
  }
  for (const auto& [k, v] : walk(init.labels)) {
    run.labels[k] = v;
  }
  return "";
}

// ---------------------------------------------------------------------------
// Checks.

inline std::string same_results(const std::optional<Result>& a, const std::optional<Result>& b) {
  if (a.has_value() != b.has_value()) {
    return std::string("gpr is ") + (a ? "present" : "absent") + " but gpr_trace is " +
           (b ? "present" : "absent");
  }
  if (a && (walk(a->flows) != walk(b->flows) || walk(a->excesses) != walk(b->excesses) ||
            walk(a->labels) != walk(b->labels))) {
    return "gpr and gpr_trace walk different tables";
  }
  return "";
}

inline std::string compare_runs(const RunData& got, const RunData& want) {
  if (got.init_active != want.init_active) {
    return "the active set after the saturation differs from the model's";
  }
  for (std::size_t i = 0; i < std::min(got.steps.size(), want.steps.size()); ++i) {
    if (!(got.steps[i] == want.steps[i])) {
      return "step " + std::to_string(i + 1) + " is " + str(got.steps[i]) + ", the model's " +
             str(want.steps[i]);
    }
  }
  if (got.steps.size() != want.steps.size() || got.end != want.end) {
    return "the run ends (" + str(got.end) + ") after " + std::to_string(got.steps.size()) +
           " steps, the model's (" + str(want.end) + ") after " + std::to_string(want.steps.size());
  }
  for (const auto& [k, v] : got.flows) {
    if (!reduced(v)) {
      return "flow " + str(k.first) + "->" + str(k.second) + " is stored unreduced: " + str(v);
    }
  }
  for (const auto& [k, v] : got.excesses) {
    if (!reduced(v)) {
      return "excess of " + str(k) + " is stored unreduced: " + str(v);
    }
  }
  if (got.flows != want.flows) {
    return "the flow table differs from the model's";
  }
  if (got.excesses != want.excesses) {
    return "the excess table differs from the model's";
  }
  if (got.labels != want.labels) {
    return "the label table differs from the model's";
  }
  return "";
}

// A present result with capacities >= 0 is held to what the rule keeps on
// any network; with both terminals in the vertex set, distinct, every
// edge's ends in it and no antiparallel pair, to a maximum flow. With wide
// capacities the certificate's own arithmetic may leave 128 bits, and then
// it cannot tell.
inline std::string certify_run(const EngineCase& c, const Shape& shape, const RunData& run) {
  const bool maximum = shape.terminals_in_nodes && c.net_data.source != c.net_data.sink &&
                       shape.ends_in_nodes && !shape.antiparallel;
  const Instance g{c.nodes, c.net_data.edges, c.net_data.capacities, c.net_data.source,
                   c.net_data.sink};
  Outcome out;
  for (const auto& [k, v] : run.flows) {
    out.flows.emplace_back(Edge{k.first, k.second}, v);
  }
  out.excesses.assign(run.excesses.begin(), run.excesses.end());
  out.labels.assign(run.labels.begin(), run.labels.end());
  const auto faults = certify(g, out, maximum ? Claim::MaximumFlow : Claim::RuleInvariants);
  return !faults || faults->empty() ? "" : "flow certificate: " + faults->front();
}

// Decodes a network, runs gpr and gpr_trace, and checks them; returns the
// first failure, or "".
inline std::string check_engine(std::span<const std::uint8_t> data) {
  const EngineCase c = decode_network(data);
  const Shape shape = shape_of(c);
  const gen::TableNetwork g = build_network(c);

  std::optional<Result> plain;
  std::optional<std::pair<std::optional<Result>, Trace>> traced;
  std::string overflow;
  try {
    plain = PRNat::gpr(g);
  } catch (const ArithOverflow& e) {
    overflow = std::string("gpr: ") + e.what();
  }
  try {
    traced = PRNat::gpr_trace(g);
  } catch (const ArithOverflow& e) {
    if (overflow.empty()) {
      return std::string("only gpr_trace overflows: ") + e.what();
    }
  }
  if (!overflow.empty()) {
    if (traced) {
      return "only gpr overflows: " + overflow;
    }
    if (!shape.overflow_possible) {
      return overflow + ", with values that stay inside std::int64_t";
    }
    return "";
  }

  const auto& [result, trace] = *traced;
  std::string f = same_results(plain, result);
  if (!f.empty()) {
    return f;
  }
  RunData got;
  f = engine_run(result, trace, got);
  if (!f.empty()) {
    return f;
  }
  if (result.has_value() != (got.end == End::Done)) {
    return "the result is " + std::string(result ? "present" : "absent") + " but the trace ends " +
           str(got.end);
  }
  const auto n = static_cast<i64>(c.nodes.size());
  const i64 fuel = static_cast<i64>(c.net_data.edges.size()) * n * n;
  const auto steps = static_cast<i64>(got.steps.size());
  if (got.end == End::OutOfFuel ? steps != fuel : steps >= fuel) {
    return "the run ends " + str(got.end) + " after " + str(steps) + " steps of a budget of " +
           str(fuel);
  }
  // An active vertex has positive inflow on some edge, and with no
  // antiparallel pair the edge's reverse is residual: relabel cannot fail.
  if (got.end == End::RelabelFailed && !shape.antiparallel && shape.ends_in_nodes) {
    return "a relabel failed with no antiparallel pair and every edge inside the vertex set";
  }
  RunData want;
  f = model_run(c, want);
  if (!f.empty()) {
    return f + " while the engine did not overflow";
  }
  f = compare_runs(got, want);
  if (!f.empty() || !result || !shape.nonnegative) {
    return f;
  }
  return certify_run(c, shape, got);
}

}  // namespace pushrelabel::testkit
