// The push-relabel engine on decoded networks.
//
// A network of up to 12 vertices comes from the input: any edges (self-loops
// and antiparallel pairs included), small rational capacities (or, in one
// mode, capacities from the whole integer range), a vertex set that may leave
// out vertices, a source and a sink anywhere. gpr and gpr_trace run on it and
// are checked against each other, against an independent model of the step
// rule in 128-bit rationals, and, where the rule guarantees it, against the
// flow and maximality conditions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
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
#include "fuzz/arith_checks.hpp"
#include "fuzz/byte_reader.hpp"
#include "tests/support/flow_certificate.hpp"
#include "tests/support/networks.hpp"
#include "tests/support/walk.hpp"

namespace pushrelabel::fuzz_checks {

inline constexpr i64 kMaxVertices = 12;
inline constexpr std::size_t kMaxEdges = 64;

// ---------------------------------------------------------------------------
// Decoding.
//
// Byte 0: the universe 0..n-1, n = 1 + b % 12. Byte 1, the mode: bits 0-1
// the capacities (0, 1: num 0..15 and den 1..8 from one byte; 2: the same
// with num -4..11; 3: num and den from two operands, den forced >= 1); bit 2:
// a 12-bit vertex mask follows (else every vertex of the universe is in the
// set); bit 3: source and sink may be n or n + 1, outside the universe. Then
// source, sink, and edges (from, to, capacity) until the input ends; a
// repeated pair keeps its first capacity.

struct EngineCase {
  gen::NetworkData net_data;
  std::vector<Vertex> nodes;  // ascending; a subset of the universe
  bool wide = false;          // capacities from the whole range
};

inline EngineCase decode_network(std::span<const std::uint8_t> data) {
  ByteReader in(data);
  EngineCase c;
  const i64 n = 1 + in.byte() % kMaxVertices;
  const std::uint8_t mode = in.byte();
  const int capacities = mode & 3;
  c.wide = capacities == 3;
  u64 mask = ~u64{0};
  if ((mode & 4) != 0) {
    mask = in.bytes(2);
  }
  for (Vertex v = 0; v < n; ++v) {
    if (((mask >> v) & 1) != 0) {
      c.nodes.push_back(v);
    }
  }
  const i64 ends = (mode & 8) != 0 ? n + 2 : n;
  c.net_data.n = n;
  c.net_data.source = in.byte() % ends;
  c.net_data.sink = in.byte() % ends;
  std::map<std::pair<Vertex, Vertex>, Q> edges;
  while (!in.exhausted() && edges.size() < kMaxEdges) {
    const Vertex u = in.byte() % n;
    const Vertex v = in.byte() % n;
    Q cap = q_zero;
    if (c.wide) {
      const i64 num = in.operand();
      const i64 den = in.operand();
      cap = Q{num, den >= 1 ? den : 1};
    } else {
      const std::uint8_t b = in.byte();
      cap = Q{(b & 15) - (capacities == 2 ? 4 : 0), 1 + ((b >> 4) & 7)};
    }
    edges.try_emplace({u, v}, cap);
  }
  for (const auto& [e, cap] : edges) {
    c.net_data.edges.push_back(Edge{e.first, e.second});
    c.net_data.capacities.push_back(cap);
  }
  return c;
}

inline gen::TableNetwork build_network(const EngineCase& c) {
  gen::TableNetwork g = c.net_data.network();
  g.nodes = VertexSetOrd::of_list(c.nodes);
  return g;
}

// ---------------------------------------------------------------------------
// Exact rationals in 128 bits, always reduced, for the model and the
// certificate. An operation whose result would leave 128 bits (only possible
// with wide capacities) sets `overflowed` instead.

struct Rat {
  i128 num = 0;
  i128 den = 1;
  friend bool operator==(const Rat&, const Rat&) = default;
};

class Exact {
 public:
  bool overflowed = false;

  [[nodiscard]] static Rat of(const Q& q) { return reduce(q.num, q.den); }
  [[nodiscard]] Rat add(const Rat& a, const Rat& b) { return combine(a, b, false); }
  [[nodiscard]] Rat sub(const Rat& a, const Rat& b) { return combine(a, b, true); }
  [[nodiscard]] int cmp(const Rat& a, const Rat& b) {
    const i128 l = mul(a.num, b.den);
    const i128 r = mul(b.num, a.den);
    return l < r ? -1 : l > r ? 1 : 0;
  }

 private:
  static Rat reduce(i128 num, i128 den) {
    const u128 g = gcd128(magnitude(num), magnitude(den));
    if (g == 0) {
      return {0, 1};
    }
    const auto gi = static_cast<i128>(g);
    return {num / gi, den / gi};
  }
  i128 mul(i128 a, i128 b) {
    i128 r = 0;
    if (__builtin_mul_overflow(a, b, &r)) {
      overflowed = true;
      return 0;
    }
    return r;
  }
  Rat combine(const Rat& a, const Rat& b, bool minus) {
    const i128 l = mul(a.num, b.den);
    const i128 r = mul(b.num, a.den);
    i128 num = 0;
    if (minus ? __builtin_sub_overflow(l, r, &num) : __builtin_add_overflow(l, r, &num)) {
      overflowed = true;
      return {};
    }
    const i128 den = mul(a.den, b.den);
    return overflowed ? Rat{} : reduce(num, den);
  }
};

inline std::string str(const Rat& r) {
  return "{" + str(r.num) + "; " + str(r.den) + "}";
}

// ---------------------------------------------------------------------------
// Facts about the decoded network.

using EdgeKey = std::pair<Vertex, Vertex>;

struct Shape {
  bool nonnegative = true;    // every capacity >= 0
  bool antiparallel = false;  // some (u, v) and (v, u), u != v, are both edges
  bool ends_in_nodes = true;  // every edge's ends are in the vertex set
  bool terminals_in_nodes = false;
  bool overflow_possible = false;
};

// Whether the engine's integers can leave std::int64_t. Every flow and excess
// is a multiple of 1/L (L the lcm of the capacities' denominators) of
// magnitude at most S, the sum of the capacities' magnitudes, so stored
// numerators stay below A = 2·S·L and denominators at or below L; the
// unreduced residual capacities, the amounts and the sums built from them
// stay below 4·A·L² and L³.
inline bool overflow_possible(const gen::NetworkData& net_data) {
  constexpr u128 cap = u128{1} << 100;
  const auto mul = [](u128 a, u128 b) { return a != 0 && b > cap / a ? cap : a * b; };
  u128 l = 1;
  for (const Q& q : net_data.capacities) {
    // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): the decoder gives every den >= 1.
    l = mul(l / gcd128(l, static_cast<u128>(q.den)), static_cast<u128>(q.den));
  }
  u128 sl = 0;
  for (const Q& q : net_data.capacities) {
    sl = std::min(cap, sl + mul(magnitude(q.num), l / static_cast<u128>(q.den)));
  }
  const u128 a = mul(2, sl);
  const u128 bound = std::max(mul(mul(4, a), mul(l, l)), mul(l, mul(l, l)));
  return bound > static_cast<u128>(kMax);
}

inline Shape shape_of(const EngineCase& c) {
  Shape s;
  const std::set<Vertex> nodes(c.nodes.begin(), c.nodes.end());
  std::set<EdgeKey> edges;
  for (const Edge& e : c.net_data.edges) {
    edges.insert({e.from, e.to});
  }
  for (std::size_t i = 0; i < c.net_data.edges.size(); ++i) {
    const Edge e = c.net_data.edges[i];
    s.nonnegative = s.nonnegative && c.net_data.capacities[i].num >= 0;
    s.antiparallel = s.antiparallel || (e.from != e.to && edges.contains({e.to, e.from}));
    s.ends_in_nodes = s.ends_in_nodes && nodes.contains(e.from) && nodes.contains(e.to);
  }
  s.terminals_in_nodes = nodes.contains(c.net_data.source) && nodes.contains(c.net_data.sink);
  s.overflow_possible = overflow_possible(c.net_data);
  return s;
}

// ---------------------------------------------------------------------------
// A run as plain data: the engine's, read from its trace and tables, and the
// model's, computed independently.

enum class End { Done, OutOfFuel, RelabelFailed };

inline std::string str(End e) {
  return e == End::Done ? "done" : e == End::OutOfFuel ? "OutOfFuel" : "RelabelFailed";
}

struct Step {
  bool push = false;
  Vertex u = 0;
  Vertex v_or_label = 0;       // the push target, or the new label
  std::vector<Vertex> active;  // of a push: the recorded active set
  friend bool operator==(const Step&, const Step&) = default;
};

inline std::string str(const Step& s) {
  std::string out = (s.push ? "Push(" : "Relabel(") + str(s.u) + ", " + str(s.v_or_label) + ")";
  if (s.push) {
    out += " active {";
    for (std::size_t i = 0; i < s.active.size(); ++i) {
      out += (i == 0 ? "" : ", ") + str(s.active[i]);
    }
    out += "}";
  }
  return out;
}

struct RunData {
  std::vector<Vertex> init_active;
  std::vector<Step> steps;  // oldest first
  End end = End::Done;
  std::map<EdgeKey, Q> flows;
  std::map<Vertex, Q> excesses;
  std::map<Vertex, Vertex> labels;
};

// The model of the step rule, on the decoded network; "" or why it could not
// follow the engine (a value beyond std::int64_t, which the engine would have
// had to refuse).
inline std::string model_run(const EngineCase& c, RunData& run) {
  Exact x;
  std::map<EdgeKey, Rat> f;
  std::map<Vertex, Rat> e;
  std::map<Vertex, Vertex>& l = run.labels;
  const std::set<Vertex> nodes(c.nodes.begin(), c.nodes.end());
  std::set<EdgeKey> edges;
  for (const Edge& ed : c.net_data.edges) {
    edges.insert({ed.from, ed.to});
  }
  const Vertex s = c.net_data.source;
  const Vertex t = c.net_data.sink;
  const auto cap = [&](Vertex u, Vertex v) { return Exact::of(c.net_data.capacity(u, v)); };
  const auto get = [](const auto& m, const auto& k) {
    const auto it = m.find(k);
    return it == m.end() ? Rat{} : it->second;
  };
  const auto label = [&](Vertex v) {
    const auto it = l.find(v);
    return it == l.end() ? Vertex{0} : it->second;
  };
  const auto res = [&](Vertex u, Vertex v) {
    return edges.contains({u, v}) ? x.sub(cap(u, v), get(f, EdgeKey{u, v})) : get(f, EdgeKey{v, u});
  };
  const auto active_rule = [&](Vertex v) { return v != t && v != s && get(e, v).num > 0; };
  const auto n = static_cast<i64>(nodes.size());
  l[s] = n;
  i64 fuel = static_cast<i64>(edges.size()) * n * n;
  std::set<Vertex> active;
  for (const auto& [u, w] : edges) {
    if (u == s) {
      f[{u, w}] = x.add(get(f, EdgeKey{u, w}), cap(u, w));
      e[u] = x.sub(get(e, u), cap(u, w));
      e[w] = x.add(get(e, w), cap(u, w));
      if (active_rule(w)) {
        active.insert(w);
      }
    }
  }
  run.init_active.assign(active.begin(), active.end());
  for (;; --fuel) {
    if (x.overflowed) {
      return "the model leaves 128 bits";
    }
    if (fuel == 0) {
      run.end = End::OutOfFuel;
      break;
    }
    if (active.empty()) {
      run.end = End::Done;
      break;
    }
    const Vertex u = *active.begin();
    std::optional<Vertex> target;
    for (const Vertex w : nodes) {
      if (label(w) + 1 == label(u) && res(u, w).num > 0) {
        target = w;
        break;
      }
    }
    if (target) {
      const Vertex v = *target;
      const Rat r = res(u, v);
      const Rat ex = get(e, u);
      const Rat d = x.cmp(ex, r) > 0 ? r : ex;
      e[u] = x.sub(ex, d);
      e[v] = x.add(get(e, v), d);
      if (edges.contains({u, v})) {
        f[{u, v}] = x.add(get(f, EdgeKey{u, v}), d);
      } else {
        f[{v, u}] = x.sub(get(f, EdgeKey{v, u}), d);
      }
      if (e[u].num <= 0) {
        active.erase(u);
      }
      const bool add = active_rule(v);
      if (add) {
        active.insert(v);
      }
      run.steps.push_back(Step{true, u, v, {active.begin(), active.end()}});
      if (!add) {
        // The recorded set is the one before v leaves it.
        active.erase(v);
      }
      continue;
    }
    std::optional<Vertex> least;
    for (const Vertex w : nodes) {
      if (res(u, w).num > 0 && (!least || label(w) < label(*least))) {
        least = w;
      }
    }
    if (!least) {
      run.end = End::RelabelFailed;
      break;
    }
    l[u] = label(*least) + 1;
    run.steps.push_back(Step{false, u, l[u], {}});
  }
  const auto to_q = [](const Rat& r, std::string& why) {
    if (!fits(r.num) || !fits(r.den)) {
      why = "the model stores " + str(r) + ", beyond std::int64_t";
    }
    return Q{saturate(r.num), saturate(r.den)};
  };
  std::string why;
  for (const auto& [k, v] : f) {
    run.flows[k] = to_q(v, why);
  }
  for (const auto& [k, v] : e) {
    run.excesses[k] = to_q(v, why);
  }
  return why;
}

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
  iter([&](const Edge& k, const Q& v) { run.flows[{k.from, k.to}] = v; }, init.flows);
  iter([&](const Vertex& k, const Q& v) { run.excesses[k] = v; }, init.excesses);
  iter([&](const Vertex& k, const Vertex& v) { run.labels[k] = v; }, init.labels);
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

inline bool reduced(const Q& q) {
  return q.den >= 1 && gcd128(magnitude(q.num), magnitude(q.den)) == 1 &&
         (q.num != 0 || q.den == 1);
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

// A present result with capacities >= 0: a preflow whose only excesses are
// at the source and the sink, stored excesses that are the net inflows, and
// labels valid for every residual pair towards the vertex set. With both
// terminals in the vertex set, distinct, every edge's ends in it and no
// antiparallel pair, the flow is maximal: no augmenting path, and the
// sink's excess equals the capacity of the cut it leaves.
inline std::string certify_with(Exact& x, const EngineCase& c, const Shape& shape,
                                const RunData& run) {
  std::set<EdgeKey> edges;
  std::set<Vertex> vertices(c.nodes.begin(), c.nodes.end());
  for (const Edge& e : c.net_data.edges) {
    edges.insert({e.from, e.to});
    vertices.insert(e.from);
    vertices.insert(e.to);
  }
  const Vertex s = c.net_data.source;
  const Vertex t = c.net_data.sink;
  vertices.insert(s);
  vertices.insert(t);
  const auto flow = [&](Vertex u, Vertex v) {
    const auto it = run.flows.find({u, v});
    return it == run.flows.end() ? Rat{} : Exact::of(it->second);
  };
  const auto label = [&](Vertex v) {
    const auto it = run.labels.find(v);
    return it == run.labels.end() ? Vertex{0} : it->second;
  };
  for (const auto& [k, v] : run.flows) {
    const Rat cap = Exact::of(c.net_data.capacity(k.first, k.second));
    if (!edges.contains(k) || x.cmp(Exact::of(v), Rat{}) < 0 || x.cmp(Exact::of(v), cap) > 0) {
      return "flow " + str(k.first) + "->" + str(k.second) + " = " + str(v) +
             " is not within [0, capacity " + str(cap) + "] of an edge";
    }
  }
  std::map<Vertex, Rat> net;
  for (const auto& [k, v] : run.flows) {
    net[k.second] = x.add(net[k.second], Exact::of(v));
    net[k.first] = x.sub(net[k.first], Exact::of(v));
  }
  for (const Vertex v : vertices) {
    const auto it = run.excesses.find(v);
    const Rat stored = it == run.excesses.end() ? Rat{} : Exact::of(it->second);
    if (x.cmp(stored, net[v]) != 0) {
      return "excess of " + str(v) + " is " + str(stored) + " but its net inflow " + str(net[v]);
    }
    if (v != s && v != t && stored.num != 0) {
      return "vertex " + str(v) + " keeps excess " + str(stored) + " in a present result";
    }
  }
  const auto residual = [&](Vertex u, Vertex v, bool both_ways) {
    const Rat forward =
        edges.contains({u, v}) ? x.sub(Exact::of(c.net_data.capacity(u, v)), flow(u, v)) : Rat{};
    const Rat backward = edges.contains({v, u}) ? flow(v, u) : Rat{};
    return edges.contains({u, v}) && !both_ways ? forward.num > 0
                                                : forward.num > 0 || backward.num > 0;
  };
  if (label(s) != static_cast<i64>(c.nodes.size()) || (t != s && label(t) != 0)) {
    return "the source's label is " + str(label(s)) + " and the sink's " + str(label(t));
  }
  for (const Vertex u : vertices) {
    for (const Vertex v : c.nodes) {
      if (residual(u, v, false) && label(u) > label(v) + 1) {
        return "labels " + str(label(u)) + " at " + str(u) + " and " + str(label(v)) + " at " +
               str(v) + " along a residual pair";
      }
    }
  }
  if (!shape.terminals_in_nodes || s == t || !shape.ends_in_nodes || shape.antiparallel) {
    return "";
  }
  std::set<Vertex> reached{s};
  std::vector<Vertex> todo{s};
  while (!todo.empty()) {
    const Vertex u = todo.back();
    todo.pop_back();
    for (const Vertex v : c.nodes) {
      if (!reached.contains(v) && residual(u, v, true)) {
        reached.insert(v);
        todo.push_back(v);
      }
    }
  }
  if (reached.contains(t)) {
    return "an augmenting path from the source to the sink remains";
  }
  Rat cut;
  for (const auto& [u, v] : edges) {
    if (reached.contains(u) && !reached.contains(v)) {
      cut = x.add(cut, Exact::of(c.net_data.capacity(u, v)));
    }
  }
  if (x.cmp(net[t], cut) != 0) {
    return "the sink's excess " + str(net[t]) + " differs from the cut capacity " + str(cut);
  }
  return "";
}

// What certify_with finds, unless its own arithmetic left 128 bits (only
// possible with wide capacities), when it cannot tell.
inline std::string certify(const EngineCase& c, const Shape& shape, const RunData& run) {
  Exact x;
  std::string f = certify_with(x, c, shape, run);
  return x.overflowed ? "" : f;
}

// The shared maximum-flow certificate, where the rule guarantees a maximum
// flow and the capacities are small (its arithmetic has no overflow guard).
// The vertex set is renumbered 0..k-1; every edge and both terminals lie in
// it here, so the vertices left out are isolated.
inline std::string shared_certificate(const EngineCase& c, const Shape& shape, const RunData& run) {
  if (c.wide || !shape.nonnegative || !shape.terminals_in_nodes ||
      c.net_data.source == c.net_data.sink || !shape.ends_in_nodes || shape.antiparallel) {
    return "";
  }
  std::map<Vertex, i64> index;
  for (const Vertex v : c.nodes) {
    index.emplace(v, static_cast<i64>(index.size()));
  }
  const auto at = [&index](Vertex v) {
    const auto it = index.find(v);
    return it == index.end() ? i64{-1} : it->second;
  };
  cert::Instance g;
  g.n = static_cast<i64>(c.nodes.size());
  g.source = at(c.net_data.source);
  g.sink = at(c.net_data.sink);
  for (std::size_t i = 0; i < c.net_data.edges.size(); ++i) {
    g.edges.emplace_back(at(c.net_data.edges[i].from), at(c.net_data.edges[i].to));
    g.capacities.push_back({c.net_data.capacities[i].num, c.net_data.capacities[i].den});
  }
  cert::Outcome out;
  for (const auto& [k, v] : run.flows) {
    out.flows.push_back({{at(k.first), at(k.second)}, {v.num, v.den}});
  }
  for (const auto& [k, v] : run.excesses) {
    out.excesses.push_back({at(k), {v.num, v.den}});
  }
  for (const auto& [k, v] : run.labels) {
    out.labels.emplace_back(at(k), v);
  }
  const std::vector<std::string> faults = cert::check(g, out);
  return faults.empty() ? "" : "flow certificate: " + faults.front();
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
  f = certify(c, shape, got);
  return f.empty() ? shared_certificate(c, shape, got) : f;
}

}  // namespace pushrelabel::fuzz_checks
