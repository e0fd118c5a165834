// An independent check that a computed result is a flow, and a maximum one.
//
// Everything here is plain data and the kit's own exact arithmetic; it calls
// no operation of the program, so a fault shared by the engine's helpers
// cannot hide from it. The network is taken as given: the vertex set may
// leave out ends of edges and either terminal, and the terminals may be
// vertices no edge touches. The vertices the network names are the vertex
// set, the ends of the edges and the terminals.
//
// Residual pairs are the textbook ones: (u, v) when the edge (u, v) has flow
// below capacity, and (v, u) when the edge (u, v) carries flow. The step rule
// counts fewer where edges run both ways: for it an edge (u, v) alone decides
// the pair (u, v), so flow on (v, u) never makes that pair residual.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "arith/q.hpp"
#include "collections/types.hpp"
#include "testkit/edge_printer.hpp"
#include "testkit/rat.hpp"
#include "testkit/wide.hpp"

namespace pushrelabel::testkit {

// A network: distinct edges, one capacity per edge (den >= 1).
struct Instance {
  std::vector<Vertex> nodes;  // the vertex set
  std::vector<Edge> edges;
  std::vector<Q> capacities;
  Vertex source = 0;
  Vertex sink = 0;
};

// A present result, each table as the entries it holds (in any order).
struct Outcome {
  std::vector<std::pair<Edge, Q>> flows;
  std::vector<std::pair<Vertex, Q>> excesses;
  std::vector<std::pair<Vertex, Vertex>> labels;
};

// What a result is held to.
enum class Claim {
  // A maximum flow with valid labels, for distinct terminals: labels valid
  // on every textbook residual pair and within [0, 2n - 1] (n the size of the
  // vertex set), no residual path from the source to the sink, and the
  // sink's excess equal to the capacity of the cut around what the source
  // reaches.
  MaximumFlow,
  // What the step rule keeps on any network it finishes on, however its
  // edges and vertex set lie: labels valid on the pairs the rule itself
  // counts as residual.
  RuleInvariants,
};

// Every way in which `out` fails the claim on `g`, in this order; empty when
// the certificate holds, nothing when its arithmetic left 128 bits and it
// cannot tell. Beyond the claim's own conditions, it always states:
// - flows: stored only on edges, each reduced and within [0, capacity];
// - excesses: stored only on named vertices, each reduced and equal to the
//   net inflow of its vertex (a vertex without entry has net inflow 0), and
//   the net inflow 0 at every named vertex but the terminals;
// - labels: stored only on named vertices; the source's is the size of the
//   vertex set and the sink has no entry (it is never relabelled), unless it
//   is the source; label(u) <= label(v) + 1 for each residual pair (u, v)
//   that ends in the vertex set, the pairs being the claim's.
inline std::optional<std::vector<std::string>> certify(const Instance& g, const Outcome& out,
                                                       Claim claim = Claim::MaximumFlow) {
  Exact x;
  std::vector<std::string> faults;
  auto fault = [&faults](std::string s) { faults.push_back(std::move(s)); };

  const std::set<Vertex> nodes(g.nodes.begin(), g.nodes.end());
  std::set<Vertex> named = nodes;
  named.insert(g.source);
  named.insert(g.sink);
  std::map<std::pair<Vertex, Vertex>, std::size_t> edge_index;
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    edge_index.emplace(std::pair{g.edges[i].from, g.edges[i].to}, i);
    named.insert(g.edges[i].from);
    named.insert(g.edges[i].to);
  }
  std::vector<Rat> cap;
  for (const Q& c : g.capacities) {
    cap.push_back(Exact::of(c));
  }

  std::vector<Rat> flow(g.edges.size());
  for (const auto& [e, q] : out.flows) {
    const auto it = edge_index.find({e.from, e.to});
    if (it == edge_index.end()) {
      fault("flow stored on non-edge " + str(e));
      continue;
    }
    if (!reduced(q)) {
      fault("flow on " + str(e) + " not reduced");
    }
    const Rat f = Exact::of(q);
    flow[it->second] = f;
    if (x.cmp(f, Rat{}) < 0 || x.cmp(cap[it->second], f) < 0) {
      fault("flow " + str(f) + " on " + str(e) + " outside [0, capacity]");
    }
  }

  std::map<Vertex, Rat> net;
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    net[g.edges[i].to] = x.add(net[g.edges[i].to], flow[i]);
    net[g.edges[i].from] = x.sub(net[g.edges[i].from], flow[i]);
  }
  std::map<Vertex, Rat> excess;
  for (const auto& [v, q] : out.excesses) {
    if (!named.contains(v)) {
      fault("excess stored on non-vertex " + str(v));
      continue;
    }
    if (!reduced(q)) {
      fault("excess of " + str(v) + " not reduced");
    }
    excess[v] = Exact::of(q);
  }
  for (const Vertex v : named) {
    if (x.cmp(excess[v], net[v]) != 0) {
      fault("excess of " + str(v) + " is " + str(excess[v]) + ", net inflow " + str(net[v]));
    }
    if (v != g.source && v != g.sink && net[v].num != 0) {
      fault("conservation broken at " + str(v) + ": net inflow " + str(net[v]));
    }
  }

  // The claim's residual pairs, each from one edge.
  std::vector<std::pair<Vertex, Vertex>> residual;
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    const auto [u, v] = g.edges[i];
    if (x.cmp(flow[i], cap[i]) < 0) {
      residual.emplace_back(u, v);
    }
    if (flow[i].num > 0 && (claim == Claim::MaximumFlow || !edge_index.contains({v, u}))) {
      residual.emplace_back(v, u);
    }
  }

  if (claim == Claim::MaximumFlow) {
    std::map<Vertex, std::vector<Vertex>> next;
    for (const auto& [u, v] : residual) {
      next[u].push_back(v);
    }
    std::set<Vertex> reached{g.source};
    std::deque<Vertex> queue{g.source};
    while (!queue.empty()) {
      const Vertex u = queue.front();
      queue.pop_front();
      for (const Vertex v : next[u]) {
        if (reached.insert(v).second) {
          queue.push_back(v);
        }
      }
    }
    if (reached.contains(g.sink)) {
      fault("residual path from the source to the sink");
    } else {
      Rat cut;
      for (std::size_t i = 0; i < g.edges.size(); ++i) {
        if (reached.contains(g.edges[i].from) && !reached.contains(g.edges[i].to)) {
          cut = x.add(cut, cap[i]);
        }
      }
      if (x.cmp(excess[g.sink], cut) != 0) {
        fault("sink excess " + str(excess[g.sink]) + " differs from the minimum cut " + str(cut));
      }
    }
  }

  const auto n = static_cast<i64>(nodes.size());
  std::map<Vertex, Vertex> label;
  for (const auto& [v, l] : out.labels) {
    if (!named.contains(v)) {
      fault("label stored on non-vertex " + str(v));
      continue;
    }
    label[v] = l;
    if (claim == Claim::MaximumFlow && (l < 0 || l > 2 * n - 1)) {
      fault("label " + str(l) + " of " + str(v) + " outside [0, 2n - 1]");
    }
  }
  const auto label_of = [&label](Vertex v) {
    const auto it = label.find(v);
    return it == label.end() ? Vertex{0} : it->second;
  };
  if (label_of(g.source) != n) {
    fault("source label is not n");
  }
  if (g.sink != g.source && label.contains(g.sink)) {
    fault("the sink has a label entry");
  }
  for (const auto& [u, v] : residual) {
    if (nodes.contains(v) && label_of(u) > label_of(v) + 1) {
      fault("labels too steep on residual pair " + str(Edge{u, v}));
    }
  }
  if (x.overflowed) {
    return std::nullopt;
  }
  return faults;
}

}  // namespace pushrelabel::testkit
