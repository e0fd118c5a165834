// An independent check that a computed preflow result is a maximum flow.
//
// Everything here is plain data and arithmetic of its own (reduced
// rationals on 128-bit integers); it calls no engine operation, so a fault
// shared by the engine's helpers cannot hide from it. Residual pairs are the
// textbook ones: (u, v) when the edge (u, v) has flow below capacity, and
// (v, u) when the edge (u, v) carries flow.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pushrelabel::cert {

__extension__ using i128 = __int128;
using i64 = std::int64_t;

// A rational in lowest terms with den >= 1.
struct Rat {
  i128 num = 0;
  i128 den = 1;
  friend bool operator==(const Rat&, const Rat&) = default;
};

inline i128 abs128(i128 v) {
  return v < 0 ? -v : v;
}

inline i128 gcd128(i128 a, i128 b) {
  a = abs128(a);
  b = abs128(b);
  while (b != 0) {
    const i128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

inline Rat make(i128 num, i128 den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const i128 g = gcd128(num, den);
  return g == 0 ? Rat{} : Rat{num / g, den / g};
}
inline Rat operator+(const Rat& a, const Rat& b) {
  return make(a.num * b.den + b.num * a.den, a.den * b.den);
}
inline Rat operator-(const Rat& a, const Rat& b) {
  return make(a.num * b.den - b.num * a.den, a.den * b.den);
}
inline bool operator<(const Rat& a, const Rat& b) {
  return a.num * b.den < b.num * a.den;
}
// The parts streamed one after another (test messages; every value fits in 64 bits).
template <class... Parts>
std::string cat(const Parts&... parts) {
  std::ostringstream os;
  (os << ... << parts);
  return os.str();
}
inline std::string str(const Rat& r) {
  return cat(static_cast<i64>(r.num), "/", static_cast<i64>(r.den));
}

// A stored value as the engine keeps it: {num; den}.
struct Stored {
  i64 num = 0;
  i64 den = 1;
};

// The network: vertices 0..n-1, distinct edges, one capacity {num; den}
// (num >= 0, den >= 1) per edge.
struct Instance {
  i64 n = 0;
  std::vector<std::pair<i64, i64>> edges;
  std::vector<Stored> capacities;
  i64 source = 0;
  i64 sink = 0;
};

// A present result, each table as the entries it holds (any order).
struct Outcome {
  std::vector<std::pair<std::pair<i64, i64>, Stored>> flows;
  std::vector<std::pair<i64, Stored>> excesses;
  std::vector<std::pair<i64, i64>> labels;
};

namespace detail {

inline bool reduced(const Stored& s) {
  return s.den >= 1 && gcd128(s.num, s.den) == 1 && (s.num != 0 || s.den == 1);
}

inline Rat value(const Stored& s) {
  return make(s.num, s.den);
}

// Vertices reachable from s over residual pairs, as a 0/1 vector.
inline std::vector<bool> residual_reach(const Instance& g, const std::vector<Rat>& flow) {
  std::vector<std::vector<i64>> adj(static_cast<std::size_t>(g.n));
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    const auto [u, v] = g.edges[i];
    if (flow[i] < value(g.capacities[i])) {
      adj[static_cast<std::size_t>(u)].push_back(v);
    }
    if (Rat{} < flow[i]) {
      adj[static_cast<std::size_t>(v)].push_back(u);
    }
  }
  std::vector<bool> seen(static_cast<std::size_t>(g.n), false);
  std::deque<i64> queue{g.source};
  seen[static_cast<std::size_t>(g.source)] = true;
  while (!queue.empty()) {
    const i64 u = queue.front();
    queue.pop_front();
    for (const i64 v : adj[static_cast<std::size_t>(u)]) {
      if (!seen[static_cast<std::size_t>(v)]) {
        seen[static_cast<std::size_t>(v)] = true;
        queue.push_back(v);
      }
    }
  }
  return seen;
}

}  // namespace detail

// Every way in which `out` fails to be a maximum flow of `g` with valid
// labels; empty when the certificate holds. It states:
// - flows: stored only on edges, each reduced and within [0, capacity];
// - excesses: stored only on vertices, each reduced, equal to the net
//   inflow of its vertex (a vertex without entry has net inflow 0), and 0
//   at every vertex but the source and the sink (conservation);
// - maximality: no residual path from the source to the sink, and the
//   sink's excess equals the capacity of the cut around the vertices the
//   source reaches;
// - labels: the source's is n, the sink has none (it is never relabelled),
//   every label lies in [0, 2n - 1], and label(u) <= label(v) + 1 for every
//   residual pair (u, v), the source's and the sink's included.
inline std::vector<std::string> check(const Instance& g, const Outcome& out) {
  std::vector<std::string> faults;
  auto fault = [&faults](const std::string& s) { faults.push_back(s); };
  auto in_range = [&g](i64 v) { return v >= 0 && v < g.n; };

  std::map<std::pair<i64, i64>, std::size_t> edge_index;
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    edge_index.emplace(g.edges[i], i);
  }

  std::vector<Rat> flow(g.edges.size());
  for (const auto& [key, s] : out.flows) {
    const auto it = edge_index.find(key);
    const std::string name = cat("(", key.first, ",", key.second, ")");
    if (it == edge_index.end()) {
      fault(cat("flow stored on non-edge ", name));
      continue;
    }
    if (!detail::reduced(s)) {
      fault(cat("flow on ", name, " not reduced"));
    }
    const Rat f = detail::value(s);
    flow[it->second] = f;
    if (f < Rat{} || detail::value(g.capacities[it->second]) < f) {
      fault(cat("flow ", str(f), " on ", name, " outside [0, capacity]"));
    }
  }

  std::vector<Rat> net(static_cast<std::size_t>(g.n));
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    const auto [u, v] = g.edges[i];
    net[static_cast<std::size_t>(v)] = net[static_cast<std::size_t>(v)] + flow[i];
    net[static_cast<std::size_t>(u)] = net[static_cast<std::size_t>(u)] - flow[i];
  }

  std::vector<Rat> excess(static_cast<std::size_t>(g.n));
  for (const auto& [v, s] : out.excesses) {
    if (!in_range(v)) {
      fault(cat("excess stored on non-vertex ", v));
      continue;
    }
    if (!detail::reduced(s)) {
      fault(cat("excess of ", v, " not reduced"));
    }
    excess[static_cast<std::size_t>(v)] = detail::value(s);
  }
  for (i64 v = 0; v < g.n; ++v) {
    const auto iv = static_cast<std::size_t>(v);
    if (!(excess[iv] == net[iv])) {
      fault(cat("excess of ", v, " is ", str(excess[iv]), ", net inflow ", str(net[iv])));
    }
    if (v != g.source && v != g.sink && !(net[iv] == Rat{})) {
      fault(cat("conservation broken at ", v, ": net inflow ", str(net[iv])));
    }
  }

  const std::vector<bool> reach = detail::residual_reach(g, flow);
  if (reach[static_cast<std::size_t>(g.sink)]) {
    fault("residual path from the source to the sink");
  } else {
    Rat cut;
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
      const auto [u, v] = g.edges[i];
      if (reach[static_cast<std::size_t>(u)] && !reach[static_cast<std::size_t>(v)]) {
        cut = cut + detail::value(g.capacities[i]);
      }
    }
    if (!(excess[static_cast<std::size_t>(g.sink)] == cut)) {
      fault(cat("sink excess ", str(excess[static_cast<std::size_t>(g.sink)]),
                " differs from the minimum cut ", str(cut)));
    }
  }

  std::vector<i64> label(static_cast<std::size_t>(g.n), 0);
  std::set<i64> labelled;
  for (const auto& [v, l] : out.labels) {
    if (!in_range(v)) {
      fault(cat("label stored on non-vertex ", v));
      continue;
    }
    labelled.insert(v);
    label[static_cast<std::size_t>(v)] = l;
    if (l < 0 || l > 2 * g.n - 1) {
      fault(cat("label ", l, " of ", v, " outside [0, 2n - 1]"));
    }
  }
  if (label[static_cast<std::size_t>(g.source)] != g.n) {
    fault("source label is not n");
  }
  if (labelled.contains(g.sink)) {
    fault("the sink has a label entry");
  }
  auto check_pair = [&](i64 u, i64 v) {
    if (label[static_cast<std::size_t>(u)] > label[static_cast<std::size_t>(v)] + 1) {
      fault(cat("labels too steep on residual pair (", u, ",", v, ")"));
    }
  };
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    const auto [u, v] = g.edges[i];
    if (flow[i] < detail::value(g.capacities[i])) {
      check_pair(u, v);
    }
    if (Rat{} < flow[i]) {
      check_pair(v, u);
    }
  }
  return faults;
}

// The value of a maximum flow, by shortest augmenting paths; a reference
// for networks the certificate above does not cover (antiparallel edges).
inline Rat max_flow_value(const Instance& g) {
  // Residual room per ordered pair; antiparallel edges add up.
  std::map<std::pair<i64, i64>, Rat> room;
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    const auto [u, v] = g.edges[i];
    room[{u, v}] = room[{u, v}] + detail::value(g.capacities[i]);
    room.try_emplace({v, u});
  }
  Rat total;
  for (;;) {
    std::map<i64, i64> parent{{g.source, g.source}};
    std::deque<i64> queue{g.source};
    while (!queue.empty() && !parent.contains(g.sink)) {
      const i64 u = queue.front();
      queue.pop_front();
      for (auto it = room.lower_bound({u, 0}); it != room.end() && it->first.first == u; ++it) {
        if (Rat{} < it->second && !parent.contains(it->first.second)) {
          parent.emplace(it->first.second, u);
          queue.push_back(it->first.second);
        }
      }
    }
    if (!parent.contains(g.sink) || g.source == g.sink) {
      return total;
    }
    std::optional<Rat> bottleneck;
    for (i64 v = g.sink; v != g.source; v = parent[v]) {
      const Rat r = room[{parent[v], v}];
      if (!bottleneck || r < *bottleneck) {
        bottleneck = r;
      }
    }
    for (i64 v = g.sink; v != g.source; v = parent[v]) {
      room[{parent[v], v}] = room[{parent[v], v}] - *bottleneck;
      room[{v, parent[v]}] = room[{v, parent[v]}] + *bottleneck;
    }
    total = total + *bottleneck;
  }
}

}  // namespace pushrelabel::cert
