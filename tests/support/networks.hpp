// Seeded network generators for tests and benchmarks: networks nobody
// wrote by hand, as plain data plus an engine Network over the program's
// records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "arith/q.hpp"
#include "collections/set_records.hpp"
#include "collections/types.hpp"
#include "engine/network.hpp"

namespace pushrelabel::gen {

// Capacities of a network on vertices 0..n-1, as a dense n × n table;
// pairs that are not edges (and vertices outside the range) read zero.
// Copies share the table, so handing the function along is cheap.
struct TableCapacity {
  std::shared_ptr<const std::vector<Q>> table;
  std::int64_t n = 0;
  [[nodiscard]] Q operator()(Vertex u, Vertex v) const {
    if (u < 0 || v < 0 || u >= n || v >= n) {
      return q_zero;
    }
    return (*table)[static_cast<std::size_t>(u * n + v)];
  }
};

using TableNetwork = Network<VertexSetOrd, EdgeSetOrd, TableCapacity>;

// A network as plain data: vertices 0..n-1, distinct edges in ascending
// order, one capacity per edge (den >= 1, num >= 0).
struct NetworkData {
  std::int64_t n = 0;
  std::vector<Edge> edges;
  std::vector<Q> capacities;
  Vertex source = 0;
  Vertex sink = 0;

  [[nodiscard]] Q capacity(Vertex u, Vertex v) const {
    for (std::size_t i = 0; i < edges.size(); ++i) {
      if (edges[i] == Edge{u, v}) {
        return capacities[i];
      }
    }
    return q_zero;
  }

  [[nodiscard]] TableNetwork network() const {
    auto table = std::make_shared<std::vector<Q>>(static_cast<std::size_t>(n * n), q_zero);
    for (std::size_t i = 0; i < edges.size(); ++i) {
      (*table)[static_cast<std::size_t>(edges[i].from * n + edges[i].to)] = capacities[i];
    }
    std::vector<Vertex> vs(static_cast<std::size_t>(n));
    for (std::int64_t v = 0; v < n; ++v) {
      vs[static_cast<std::size_t>(v)] = v;
    }
    return TableNetwork{VertexSetOrd::of_list(vs), EdgeSetOrd::of_list(edges),
                        TableCapacity{std::move(table), n}, source, sink};
  }
};

enum class Capacities {
  Integer,     // 1..100
  Fractional,  // p/q with p in 1..20 and q in {1, 2, 3, 4, 6}
};

namespace detail {
inline Q draw_capacity(std::mt19937_64& rng, Capacities kind) {
  if (kind == Capacities::Integer) {
    return {std::uniform_int_distribution<std::int64_t>(1, 100)(rng), 1};
  }
  static constexpr std::int64_t dens[] = {1, 2, 3, 4, 6};
  const std::int64_t p = std::uniform_int_distribution<std::int64_t>(1, 20)(rng);
  const std::int64_t q = dens[std::uniform_int_distribution<std::size_t>(0, 4)(rng)];
  return qred(Q{p, q});
}

inline NetworkData finish(std::int64_t n, std::set<std::pair<Vertex, Vertex>>&& pairs,
                          Vertex source, Vertex sink, std::mt19937_64& rng, Capacities kind) {
  NetworkData s;
  s.n = n;
  s.source = source;
  s.sink = sink;
  for (const auto& [u, v] : pairs) {
    s.edges.push_back(Edge{u, v});
    s.capacities.push_back(draw_capacity(rng, kind));
  }
  return s;
}
}  // namespace detail

// About m random edges on n >= 2 vertices, no self-loops and, unless
// `antiparallel`, never both (u, v) and (v, u). Source 0, sink n - 1.
inline NetworkData random_network(std::uint64_t seed, std::int64_t n, std::int64_t m,
                                  Capacities kind, bool antiparallel = false) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<Vertex> pick(0, n - 1);
  std::set<std::pair<Vertex, Vertex>> pairs;
  for (std::int64_t tries = 0; std::ssize(pairs) < m && tries < 20 * m; ++tries) {
    const Vertex u = pick(rng);
    const Vertex v = pick(rng);
    if (u == v || (!antiparallel && pairs.contains({v, u}))) {
      continue;
    }
    pairs.insert({u, v});
  }
  return detail::finish(n, std::move(pairs), 0, n - 1, rng, kind);
}

// Source 0, then layers of `width` vertices, then the sink; each vertex of
// a layer has edges to `fanout` random vertices of the next layer, the
// source to all of the first layer, the last layer to the sink.
inline NetworkData layered_network(std::uint64_t seed, std::int64_t n, std::int64_t width,
                                   std::int64_t fanout, Capacities kind) {
  std::mt19937_64 rng(seed);
  const std::int64_t inner = std::max<std::int64_t>(n - 2, 1);
  const std::int64_t layers = std::max<std::int64_t>((inner + width - 1) / width, 1);
  const Vertex sink = inner + 1;
  auto vertex = [&](std::int64_t layer, std::int64_t i) { return 1 + layer * width + i; };
  auto layer_size = [&](std::int64_t layer) { return std::min(width, inner - layer * width); };
  std::set<std::pair<Vertex, Vertex>> pairs;
  for (std::int64_t i = 0; i < layer_size(0); ++i) {
    pairs.insert({0, vertex(0, i)});
  }
  for (std::int64_t l = 0; l + 1 < layers; ++l) {
    std::uniform_int_distribution<std::int64_t> pick(0, layer_size(l + 1) - 1);
    for (std::int64_t i = 0; i < layer_size(l); ++i) {
      for (std::int64_t k = 0; k < fanout; ++k) {
        pairs.insert({vertex(l, i), vertex(l + 1, pick(rng))});
      }
    }
  }
  for (std::int64_t i = 0; i < layer_size(layers - 1); ++i) {
    pairs.insert({vertex(layers - 1, i), sink});
  }
  return detail::finish(sink + 1, std::move(pairs), 0, sink, rng, kind);
}

// A rows × cols grid with edges right and down, source at the top-left
// corner and sink at the bottom-right.
inline NetworkData grid_network(std::uint64_t seed, std::int64_t rows, std::int64_t cols,
                                Capacities kind) {
  std::mt19937_64 rng(seed);
  std::set<std::pair<Vertex, Vertex>> pairs;
  for (std::int64_t r = 0; r < rows; ++r) {
    for (std::int64_t c = 0; c < cols; ++c) {
      const Vertex v = r * cols + c;
      if (c + 1 < cols) {
        pairs.insert({v, v + 1});
      }
      if (r + 1 < rows) {
        pairs.insert({v, v + cols});
      }
    }
  }
  return detail::finish(rows * cols, std::move(pairs), 0, rows * cols - 1, rng, kind);
}

}  // namespace pushrelabel::gen
