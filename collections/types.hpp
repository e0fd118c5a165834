// Vertices and edges, the keys and elements of every collection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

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
  // For the membership indexes of large edge sets; not the tables' hash.
  [[nodiscard]] static constexpr std::pair<std::int64_t, std::int64_t> coordinates(const Edge& e) {
    return {e.from, e.to};
  }
  [[nodiscard]] static constexpr std::size_t hash(const Edge& e) {
    std::uint64_t h = static_cast<std::uint64_t>(e.from) * 0x9e3779b97f4a7c15U;
    h = (h ^ static_cast<std::uint64_t>(e.to)) * 0xff51afd7ed558ccdU;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// The vertex order: ascending integers, as a three-way comparison.
struct VertexT {
  [[nodiscard]] static constexpr int compare(Vertex a, Vertex b) {
    return a < b ? -1 : (a > b ? 1 : 0);
  }
};

}  // namespace pushrelabel
