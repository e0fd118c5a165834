// Signed integers: comparison, sign, conversion to a positive, and the signed
// gcd with cofactors that rational reduction rests on.
//
// Z.ggcd gives (g, (x, y)) with g >= 0 the gcd of the magnitudes and each
// cofactor carrying the sign of its operand; g = 0 only for (0, 0). The
// magnitude of INT64_MIN has no std::int64_t value, so that case throws
// ArithOverflow instead of producing a wrong divisor.
#pragma once

#include <cstdint>
#include <limits>

#include "arith/comparison.hpp"
#include "arith/overflow.hpp"
#include "arith/pos.hpp"

namespace Z {

[[nodiscard]] constexpr Comparison compare(std::int64_t x, std::int64_t y) {
  if (x == y) {
    return Comparison::Eq;
  }
  return x < y ? Comparison::Lt : Comparison::Gt;
}

[[nodiscard]] constexpr std::int64_t sgn(std::int64_t z) {
  return z == 0 ? 0 : (z > 0 ? 1 : -1);
}

// z when z > 0; every other value gives 1.
[[nodiscard]] constexpr std::int64_t to_pos(std::int64_t z) {
  return z > 0 ? z : 1;
}

namespace detail {
[[nodiscard]] inline std::int64_t magnitude(std::int64_t v) {
  if (v == std::numeric_limits<std::int64_t>::min()) {
    throw_overflow("Z.ggcd");
  }
  return v < 0 ? -v : v;
}
}  // namespace detail

[[nodiscard]] inline Gcd ggcd(std::int64_t a, std::int64_t b) {
  if (a == 0) {
    return {detail::magnitude(b), 0, sgn(b)};
  }
  if (b == 0) {
    return {detail::magnitude(a), sgn(a), 0};
  }
  const Gcd r = Pos::ggcd(detail::magnitude(a), detail::magnitude(b));
  return {r.g, a < 0 ? -r.x : r.x, b < 0 ? -r.y : r.y};
}

}  // namespace Z

// True exactly when x < y.
[[nodiscard]] constexpr bool z_lt_dec(std::int64_t x, std::int64_t y) {
  return Z::compare(x, y) == Comparison::Lt;
}
