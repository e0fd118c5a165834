// The fixed key hashes of the vertex and edge tables.
//
// Two steps of the 32-bit MurmurHash3 (the block mix and the finaliser),
// unseeded, all arithmetic modulo 2^32 in unsigned integers. A key hashes to
// the same non-negative 30-bit value in every run and every table, which is
// what makes the walk order of a table (and so the printed order) fixed.
//
// Every constant, shift and rotation below, the word of an integer and the
// 30-bit mask included, decides a key's bucket and so the order in which the
// flow, excess and label lines print: a different but equally good hash
// prints the same lines in another order.
#pragma once

#include <bit>
#include <cstdint>

#include "collections/types.hpp"

namespace pushrelabel {

namespace murmur {

[[nodiscard]] constexpr std::uint32_t mix(std::uint32_t h, std::uint32_t d) {
  d *= 0xcc9e2d51U;
  d = std::rotl(d, 15);
  d *= 0x1b873593U;
  h ^= d;
  h = std::rotl(h, 13);
  return h * 5U + 0xe6546b64U;
}

[[nodiscard]] constexpr std::uint32_t finish(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x85ebca6bU;
  h ^= h >> 13;
  h *= 0xc2b2ae35U;
  h ^= h >> 16;
  return h;
}

// The 32-bit word of a machine integer: w = 2x + 1 in 64-bit two's
// complement, folded with its high half and its sign. For 0 <= x < 2^31 this
// is 2x + 1.
[[nodiscard]] constexpr std::uint32_t word(std::int64_t x) {
  const auto w = static_cast<std::int64_t>(2U * static_cast<std::uint64_t>(x) + 1U);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(w ^ (w >> 32) ^ (w >> 63)));
}

inline constexpr std::uint32_t hash_mask = (1U << 30) - 1U;

}  // namespace murmur

// Key module of the vertex tables.
struct NatH {
  using key_type = Vertex;
  [[nodiscard]] static constexpr bool equal(Vertex a, Vertex b) { return a == b; }
  [[nodiscard]] static constexpr std::uint32_t hash(Vertex v) {
    return murmur::finish(murmur::mix(0, murmur::word(v))) & murmur::hash_mask;
  }
};

// Key module of the edge tables: 0x800 is mixed in first, then both ends.
// The leading 0x800 and the order of the ends are part of the hash, so of
// the order of the flow lines.
struct EdgeH {
  using key_type = Edge;
  [[nodiscard]] static constexpr bool equal(const Edge& a, const Edge& b) {
    return a.from == b.from && a.to == b.to;
  }
  [[nodiscard]] static constexpr std::uint32_t hash(const Edge& e) {
    const std::uint32_t h =
        murmur::mix(murmur::mix(murmur::mix(0, 0x800U), murmur::word(e.from)), murmur::word(e.to));
    return murmur::finish(h) & murmur::hash_mask;
  }
};

}  // namespace pushrelabel
