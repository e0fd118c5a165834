// Fuzz inputs decoded into networks for the engine, and the facts about a
// network that decide what the step rule guarantees on it.
//
// A network of up to 12 vertices comes from the input: any edges (self-loops
// and antiparallel pairs included), small rational capacities (or, in one
// mode, capacities from the whole integer range), a vertex set that may leave
// out vertices, a source and a sink anywhere. Every input decodes to some
// network.
//
// Byte 0: the universe 0..n-1, n = 1 + b % 12. Byte 1, the mode: bits 0-1
// the capacities (0, 1: num 0..15 and den 1..8 from one byte; 2: the same
// with num -4..11; 3: num and den from two operands, den forced >= 1); bit 2:
// a 12-bit vertex mask follows (else every vertex of the universe is in the
// set); bit 3: source and sink may be n or n + 1, outside the universe. Then
// source, sink, and edges (from, to, capacity) until the input ends; a
// repeated pair keeps its first capacity.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "arith/q.hpp"
#include "collections/set_records.hpp"
#include "collections/types.hpp"
#include "testkit/byte_reader.hpp"
#include "testkit/networks.hpp"
#include "testkit/wide.hpp"

namespace pushrelabel::testkit {

inline constexpr i64 kMaxVertices = 12;
inline constexpr std::size_t kMaxEdges = 64;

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

}  // namespace pushrelabel::testkit
