// A flat-array push-relabel run with the engine's step rule, as a reference
// for tests and a yardstick for benchmarks.
//
// Same rule, same scans: the least active vertex; every vertex 0..n-1 walked
// in ascending order for the least w with label(u) = label(w) + 1 (the label
// test first) and positive residual capacity; a push of
// min(excess(u), residual), the excess on a tie; otherwise a relabel that
// computes the residual capacity towards every vertex and takes the least
// label, then the least vertex. Budget m·n·n, one unit per step. Stored flows
// and excesses are reduced after each change, residual capacities are not,
// so every intermediate value (and every overflow) is the engine's.
//
// Only the storage differs: flows in an array indexed by edge id, an n × n
// matrix of edge ids for membership, labels and excesses in vectors, the
// active set as a bitset. The network's vertices must be 0..n-1 and its
// edges pairs of them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "arith/overflow.hpp"
#include "arith/q.hpp"
#include "collections/set_records.hpp"
#include "collections/types.hpp"
#include "engine/network.hpp"
#include "engine/rational_order.hpp"
#include "testkit/networks.hpp"

namespace pushrelabel::baseline {

// A network as flat data: vertices 0..n-1, distinct edges, one capacity per edge.
using Net = gen::NetworkData;

// The flat form of an engine network on the ordered sets, with the capacity function asked once
// per edge (from vertex first) in ascending edge order.
template <class Cap>
[[nodiscard]] Net flatten(const Network<VertexSetOrd, EdgeSetOrd, Cap>& g) {
  Net out;
  out.n = VertexSet::size(g.nodes);
  Vertex expected = 0;
  for (const Vertex v : VertexSet::to_list(g.nodes)) {
    if (v != expected++) {
      throw std::invalid_argument("baseline: the vertices must be 0..n-1");
    }
  }
  out.source = g.source;
  out.sink = g.sink;
  for (const Edge& e : EdgeSet::to_list(g.edges)) {
    out.edges.push_back(e);
    out.capacities.push_back(g.capacity(e.from, e.to));
  }
  return out;
}

enum class StepKind { Push, Relabel, OutOfFuel, RelabelFailed };

// One entry of the step log: a push (u, v), a relabel (u, new label), or the
// closing entry of a failed run (u and x unused).
struct Step {
  StepKind kind;
  Vertex u;
  std::int64_t x;
  friend constexpr bool operator==(const Step&, const Step&) = default;
};

// Flows are per input edge, excesses and labels per vertex; values never
// written are zero. The maps are filled also when the run fails.
struct Result {
  bool present = false;
  std::int64_t steps = 0;
  std::vector<Q> flows;
  std::vector<Q> excesses;
  std::vector<Vertex> labels;
};

class Run {
 public:
  explicit Run(const Net& g)
      : n_(static_cast<std::size_t>(g.n)),
        source_(g.source),
        sink_(g.sink),
        caps_(g.capacities),
        edge_id_(n_ * n_, -1),
        flows_(g.edges.size(), q_zero),
        excesses_(n_, q_zero),
        labels_(n_, 0),
        active_((n_ + 63) / 64, 0) {
    auto inside = [this](Vertex v) { return v >= 0 && idx(v) < n_; };
    if (!inside(source_) || !inside(sink_) || g.capacities.size() != g.edges.size()) {
      throw std::invalid_argument("baseline: source, sink or capacities out of shape");
    }
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
      if (!inside(g.edges[i].from) || !inside(g.edges[i].to)) {
        throw std::invalid_argument("baseline: an edge outside 0..n-1");
      }
      edge_id_[at(g.edges[i].from, g.edges[i].to)] = static_cast<std::int32_t>(i);
    }
  }

  // The whole computation with the budget m·n·n; a step log when `log` is
  // given.
  Result gpr(std::vector<Step>* log = nullptr) {
    const auto m = static_cast<std::int64_t>(flows_.size());
    const auto n = static_cast<std::int64_t>(n_);
    return gpr_with_fuel(checked_mul(checked_mul(m, n, "gpr: step budget"), n, "gpr: step budget"),
                         log);
  }

  // The computation with an explicit budget, from a fresh state.
  Result gpr_with_fuel(std::int64_t fuel, std::vector<Step>* log = nullptr) {
    reset();
    labels_[idx(source_)] = static_cast<Vertex>(n_);
    initial_push();
    Result r;
    r.present = loop(fuel, log, r.steps);
    r.flows = flows_;
    r.excesses = excesses_;
    r.labels = labels_;
    return r;
  }

 private:
  static std::size_t idx(Vertex v) { return static_cast<std::size_t>(v); }
  [[nodiscard]] std::size_t at(Vertex u, Vertex v) const { return idx(u) * n_ + idx(v); }

  void reset() {
    std::fill(flows_.begin(), flows_.end(), q_zero);
    std::fill(excesses_.begin(), excesses_.end(), q_zero);
    std::fill(labels_.begin(), labels_.end(), 0);
    std::fill(active_.begin(), active_.end(), 0);
  }

  void set_active(Vertex v, bool on) {
    const std::uint64_t bit = std::uint64_t{1} << (idx(v) % 64);
    std::uint64_t& word = active_[idx(v) / 64];
    word = on ? word | bit : word & ~bit;
  }

  [[nodiscard]] std::optional<Vertex> least_active() const {
    for (std::size_t i = 0; i < active_.size(); ++i) {
      if (active_[i] != 0) {
        return static_cast<Vertex>(i * 64 + static_cast<std::size_t>(std::countr_zero(active_[i])));
      }
    }
    return std::nullopt;
  }

  [[nodiscard]] bool is_active_excess(Vertex v) const {
    return v != sink_ && v != source_ && z_lt_dec(0, excesses_[idx(v)].num);
  }

  [[nodiscard]] Q res_cap(Vertex u, Vertex v) const {
    if (const std::int32_t e = edge_id_[at(u, v)]; e >= 0) {
      const auto i = static_cast<std::size_t>(e);
      return qminus(caps_[i], flows_[i]);
    }
    // Flow lives only on edges, so a pair that is no edge either way reads 0.
    const std::int32_t r = edge_id_[at(v, u)];
    return r >= 0 ? flows_[static_cast<std::size_t>(r)] : q_zero;
  }

  // Saturates the source's edges in ascending order of their heads.
  void initial_push() {
    for (std::size_t w = 0; w < n_; ++w) {
      const std::int32_t e = edge_id_[at(source_, static_cast<Vertex>(w))];
      if (e < 0) {
        continue;
      }
      const auto i = static_cast<std::size_t>(e);
      const Q c = caps_[i];
      flows_[i] = qred(qplus(flows_[i], c));
      excesses_[idx(source_)] = qred(qminus(excesses_[idx(source_)], c));
      excesses_[w] = qred(qplus(excesses_[w], c));
      if (is_active_excess(static_cast<Vertex>(w))) {
        set_active(static_cast<Vertex>(w), true);
      }
    }
  }

  [[nodiscard]] std::optional<Vertex> find_push_node(Vertex u) const {
    const Vertex lu = labels_[idx(u)];
    for (std::size_t w = 0; w < n_; ++w) {
      const Vertex lw = labels_[w];
      if (lw != std::numeric_limits<Vertex>::max() && lu == lw + 1 &&
          z_lt_dec(0, res_cap(u, static_cast<Vertex>(w)).num)) {
        return static_cast<Vertex>(w);
      }
    }
    return std::nullopt;
  }

  void push(Vertex u, Vertex v) {
    const Q d = qmin(excesses_[idx(u)], res_cap(u, v));
    excesses_[idx(u)] = qred(qminus(excesses_[idx(u)], d));
    excesses_[idx(v)] = qred(qplus(excesses_[idx(v)], d));
    if (const std::int32_t e = edge_id_[at(u, v)]; e >= 0) {
      Q& f = flows_[static_cast<std::size_t>(e)];
      f = qred(qplus(f, d));
    } else {
      Q& f = flows_[static_cast<std::size_t>(edge_id_[at(v, u)])];
      f = qred(qminus(f, d));
    }
    if (!z_lt_dec(0, excesses_[idx(u)].num)) {
      set_active(u, false);
    }
    set_active(v, is_active_excess(v));
  }

  // False when u has no residual neighbour.
  bool relabel(Vertex u) {
    std::optional<std::size_t> best;
    for (std::size_t w = 0; w < n_; ++w) {
      if (z_lt_dec(0, res_cap(u, static_cast<Vertex>(w)).num) &&
          (!best || labels_[*best] > labels_[w])) {
        best = w;
      }
    }
    if (!best) {
      return false;
    }
    labels_[idx(u)] = checked_add(labels_[*best], 1, "relabel: label + 1");
    return true;
  }

  bool loop(std::int64_t fuel, std::vector<Step>* log, std::int64_t& steps) {
    for (;; fuel = fuel > 0 ? fuel - 1 : fuel) {
      if (fuel == 0) {
        if (log != nullptr) {
          log->push_back({StepKind::OutOfFuel, 0, 0});
        }
        return false;
      }
      const std::optional<Vertex> chosen = least_active();
      if (!chosen) {
        return true;
      }
      const Vertex u = *chosen;
      if (const std::optional<Vertex> v = find_push_node(u)) {
        push(u, *v);
        if (log != nullptr) {
          log->push_back({StepKind::Push, u, *v});
        }
      } else {
        if (!relabel(u)) {
          if (log != nullptr) {
            log->push_back({StepKind::RelabelFailed, 0, 0});
          }
          return false;
        }
        if (log != nullptr) {
          log->push_back({StepKind::Relabel, u, labels_[idx(u)]});
        }
      }
      ++steps;
    }
  }

  std::size_t n_;
  Vertex source_;
  Vertex sink_;
  std::vector<Q> caps_;
  // edge_id_[u·n + v]: the index of the edge (u, v), or -1.
  std::vector<std::int32_t> edge_id_;
  std::vector<Q> flows_;
  std::vector<Q> excesses_;
  std::vector<Vertex> labels_;
  std::vector<std::uint64_t> active_;
};

}  // namespace pushrelabel::baseline
