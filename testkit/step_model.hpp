// An independent model of the engine's step rule, on a decoded network: a
// reference the engine's run is compared with step by step, not a copy of
// the engine. It keeps its tables in ordered maps of exact 128-bit
// rationals, scans the vertex set as a sorted set, and shares no operation
// with the program, so it also finds a fault in the collections or the
// arithmetic that the engine rests on.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "arith/q.hpp"
#include "collections/types.hpp"
#include "testkit/engine_case.hpp"
#include "testkit/printers.hpp"
#include "testkit/rat.hpp"
#include "testkit/wide.hpp"

namespace pushrelabel::testkit {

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

}  // namespace pushrelabel::testkit
