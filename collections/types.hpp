// Vertices and edges, the keys and elements of every collection.
#pragma once

#include <cstdint>

namespace pushrelabel {

// A vertex is a natural number held in a machine integer.
using Vertex = std::int64_t;

// An ordered pair (from, to); equal when both ends are equal.
struct Edge {
  Vertex from;
  Vertex to;
  friend constexpr bool operator==(const Edge&, const Edge&) = default;
};

// The edge order: from vertex first, then to vertex, both ascending.
struct EdgeT {
  [[nodiscard]] static constexpr int compare(const Edge& a, const Edge& b) {
    if (a.from != b.from) {
      return a.from < b.from ? -1 : 1;
    }
    if (a.to != b.to) {
      return a.to < b.to ? -1 : 1;
    }
    return 0;
  }
};

// The vertex order: ascending integers, as a three-way comparison.
struct VertexT {
  [[nodiscard]] static constexpr int compare(Vertex a, Vertex b) {
    return a < b ? -1 : (a > b ? 1 : 0);
  }
};

}  // namespace pushrelabel
