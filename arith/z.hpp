// Signed integers: comparison, sign, conversion to a positive, and the signed
// gcd with cofactors that rational reduction rests on.
//
// Z.ggcd gives (g, (x, y)) with g >= 0 the gcd of the magnitudes and each
// cofactor carrying the sign of its operand; g = 0 only for (0, 0). Every
// value is a valid operand, INT64_MIN included: its magnitude 2^63 is never
// formed as a signed value. The cofactors always fit (each has its operand's
// sign and at most its magnitude); only the divisor can leave the range, as
// 2^63 for (INT64_MIN, 0), (0, INT64_MIN) and (INT64_MIN, INT64_MIN). There
// Z.ggcd throws ArithOverflow, while ggcd_wide, which keeps the divisor
// unsigned, still answers.
#pragma once

#include <cstdint>
#include <limits>

#include "arith/comparison.hpp"
#include "arith/overflow.hpp"
#include "arith/pos.hpp"

namespace pushrelabel {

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

// Z.ggcd with the divisor unsigned, so that it holds 2^63 as well.
struct WideGcd {
  std::uint64_t g;
  std::int64_t x;
  std::int64_t y;
  friend constexpr bool operator==(const WideGcd&, const WideGcd&) = default;
};

namespace detail {
// |v| in unsigned arithmetic: the magnitude of INT64_MIN has no signed value.
[[nodiscard]] constexpr std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}
}  // namespace detail

[[nodiscard]] constexpr WideGcd ggcd_wide(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  if (a == 0) {
    return {detail::magnitude(b), 0, sgn(b)};
  }
  if (b == 0) {
    return {detail::magnitude(a), sgn(a), 0};
  }
  if (a == min && b == min) {
    return {detail::magnitude(min), -1, -1};
  }
  if (b == min) {
    const WideGcd r = ggcd_wide(b, a);
    return {r.g, r.y, r.x};
  }
  // From here on only a may be INT64_MIN, and the magnitude of b fits.
  const std::int64_t mb = b < 0 ? -b : b;
  const auto signed_like = [](std::int64_t v, std::int64_t m) { return v < 0 ? -m : m; };
  if (a == min) {
    // 2^63 is a power of two: coprime to an odd mb, and sharing a factor 2 with
    // an even one, which halving both brings into Pos.ggcd's range.
    if (mb % 2 == 1) {
      return {1, a, b};
    }
    const Gcd h = Pos::ggcd(std::int64_t{1} << 62, mb / 2);
    return {2 * static_cast<std::uint64_t>(h.g), -h.x, signed_like(b, h.y)};
  }
  const Gcd r = Pos::ggcd(a < 0 ? -a : a, mb);
  return {static_cast<std::uint64_t>(r.g), signed_like(a, r.x), signed_like(b, r.y)};
}

[[nodiscard]] inline Gcd ggcd(std::int64_t a, std::int64_t b) {
  const WideGcd r = ggcd_wide(a, b);
  if (r.g > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw_overflow("Z.ggcd");
  }
  return {static_cast<std::int64_t>(r.g), r.x, r.y};
}

}  // namespace Z

// True exactly when x < y.
[[nodiscard]] constexpr bool z_lt_dec(std::int64_t x, std::int64_t y) {
  return Z::compare(x, y) == Comparison::Lt;
}

}  // namespace pushrelabel
