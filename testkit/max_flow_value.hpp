// The value of a maximum flow, by shortest augmenting paths: a reference for
// networks the step rule does not solve (edges both ways), where the
// certificate can only say that a result falls short, not by how much.
//
// Residual room is kept per ordered pair, so the capacities of an edge and
// of its reverse add up, as the textbook residual network has it.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "collections/types.hpp"
#include "testkit/flow_certificate.hpp"
#include "testkit/rat.hpp"

namespace pushrelabel::testkit {

// Nothing when the arithmetic left 128 bits.
inline std::optional<Rat> max_flow_value(const Instance& g) {
  Exact x;
  std::map<std::pair<Vertex, Vertex>, Rat> room;
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    const auto [u, v] = g.edges[i];
    room[{u, v}] = x.add(room[{u, v}], Exact::of(g.capacities[i]));
    room.try_emplace({v, u});
  }
  Rat total;
  while (g.source != g.sink && !x.overflowed) {
    std::map<Vertex, Vertex> parent{{g.source, g.source}};
    std::deque<Vertex> queue{g.source};
    while (!queue.empty() && !parent.contains(g.sink)) {
      const Vertex u = queue.front();
      queue.pop_front();
      for (auto it = room.lower_bound({u, kMin}); it != room.end() && it->first.first == u; ++it) {
        if (it->second.num > 0 && parent.emplace(it->first.second, u).second) {
          queue.push_back(it->first.second);
        }
      }
    }
    if (!parent.contains(g.sink)) {
      break;
    }
    std::optional<Rat> bottleneck;
    for (Vertex v = g.sink; v != g.source; v = parent[v]) {
      const Rat r = room[{parent[v], v}];
      if (!bottleneck || x.cmp(r, *bottleneck) < 0) {
        bottleneck = r;
      }
    }
    for (Vertex v = g.sink; v != g.source; v = parent[v]) {
      room[{parent[v], v}] = x.sub(room[{parent[v], v}], *bottleneck);
      room[{v, parent[v]}] = x.add(room[{v, parent[v]}], *bottleneck);
    }
    total = x.add(total, *bottleneck);
  }
  if (x.overflowed) {
    return std::nullopt;
  }
  return total;
}

}  // namespace pushrelabel::testkit
