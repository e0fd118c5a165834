// Positive numbers on machine integers and the budgeted binary gcd.
//
// A positive is an std::int64_t whose valid values are 1 and above; nothing
// checks the range. `size_nat` and the gcd treat every value at or below 1
// as 1 (they test a value for being at most 1 before they test it for
// parity); `compare` and `sub` work on the raw values, and a value only
// passed through keeps its raw value. `ggcd` never divides: it halves,
// doubles, adds, subtracts and compares, and for positive operands its
// result satisfies g·x = a, g·y = b.
#pragma once

#include <cstdint>
#include <limits>

#include "arith/comparison.hpp"
#include "arith/overflow.hpp"

namespace pushrelabel {

// Result (g, (x, y)) of a gcd: g a common divisor, x and y the cofactors of
// the first and the second operand.
struct Gcd {
  std::int64_t g;
  std::int64_t x;
  std::int64_t y;
  friend constexpr bool operator==(const Gcd&, const Gcd&) = default;
};

namespace Pos {

// Number of binary digits of p; every p <= 1 counts as 1.
[[nodiscard]] constexpr std::int64_t size_nat(std::int64_t p) {
  std::int64_t digits = 1;
  for (; p > 1; p /= 2) {
    ++digits;
  }
  return digits;
}

[[nodiscard]] constexpr Comparison compare(std::int64_t x, std::int64_t y) {
  if (x == y) {
    return Comparison::Eq;
  }
  return x < y ? Comparison::Lt : Comparison::Gt;
}

// max(1, x - y). A difference below the integer range is still exactly 1;
// only one above it cannot be represented and throws.
[[nodiscard]] inline std::int64_t sub(std::int64_t x, std::int64_t y) {
  std::int64_t d = 0;
  if (__builtin_sub_overflow(x, y, &d)) {
    if (y < 0) {
      throw_overflow("Pos.sub");
    }
    return 1;
  }
  return d <= 1 ? 1 : d;
}

namespace detail {

// The descent with a budget n >= 0. Every recursive step lowers
// size_nat(a) + size_nat(b), so the depth stays below 128 whatever n is.
// For a, b > 1 every rebuilt value (2g, 2x, y + 2x) is at most the operand it
// rebuilds, so nothing here can overflow.
constexpr Gcd ggcdn(std::int64_t n, std::int64_t a, std::int64_t b) {
  if (n == 0) {
    return {1, a, b};
  }
  if (a <= 1) {
    return {1, 1, b};
  }
  if (b <= 1) {
    return {1, a, 1};
  }
  const bool a_even = a % 2 == 0;
  const bool b_even = b % 2 == 0;
  const std::int64_t ha = a / 2;
  const std::int64_t hb = b / 2;
  if (a_even && b_even) {
    const Gcd r = ggcdn(n - 1, ha, hb);
    return {2 * r.g, r.x, r.y};
  }
  if (a_even) {
    const Gcd r = ggcdn(n - 1, ha, b);
    return {r.g, 2 * r.x, r.y};
  }
  if (b_even) {
    const Gcd r = ggcdn(n - 1, a, hb);
    return {r.g, r.x, 2 * r.y};
  }
  switch (compare(ha, hb)) {
    case Comparison::Eq:
      return {a, 1, 1};
    case Comparison::Lt: {
      const Gcd r = ggcdn(n - 1, sub(hb, ha), a);
      return {r.g, r.y, r.y + 2 * r.x};
    }
    case Comparison::Gt:
      break;
  }
  const Gcd r = ggcdn(n - 1, sub(ha, hb), b);
  return {r.g, r.y + 2 * r.x, r.y};
}

}  // namespace detail

// Gcd with an explicit budget n. The budget is examined first, then a, then
// b. A negative budget never counts down to 0 within the bounded descent, so
// it behaves as an unlimited one.
[[nodiscard]] constexpr Gcd ggcdn(std::int64_t n, std::int64_t a, std::int64_t b) {
  return detail::ggcdn(n < 0 ? std::numeric_limits<std::int64_t>::max() : n, a, b);
}

// (gcd(a, b), (a / gcd, b / gcd)) for positive a and b; the budget
// size_nat(a) + size_nat(b) always suffices.
[[nodiscard]] constexpr Gcd ggcd(std::int64_t a, std::int64_t b) {
  return ggcdn(size_nat(a) + size_nat(b), a, b);
}

}  // namespace Pos

}  // namespace pushrelabel
