// Exact rationals {num; den} on machine integers.
//
// Invariant of every Q the system builds: den >= 1, so the sign lives in num
// and "positive" means num > 0 even for an unreduced value. Only qred
// reduces; qplus and qminus always multiply the two denominators, so one
// number can be held in several forms and only qcompare / qlt_le_dec compare
// numbers. Every product, sum and negation is checked: a result outside
// std::int64_t throws ArithOverflow rather than wrapping.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "arith/comparison.hpp"
#include "arith/overflow.hpp"
#include "arith/z.hpp"

namespace pushrelabel {

struct Q {
  std::int64_t num;  // carries the sign
  std::int64_t den;  // >= 1
  // Equality of the stored fields (so {1; 2} != {2; 4}); numbers compare
  // with qcompare.
  friend constexpr bool operator==(const Q&, const Q&) = default;
};

// The rational zero, the default of the flow and excess maps.
inline constexpr Q q_zero{0, 1};

// Throws std::logic_error when q breaks the invariant above (den >= 1), on
// which every sign test and comparison of a stored value rests.
inline void check_invariant(const Q& q) {
  if (q.den < 1) {
    throw std::logic_error("rational invariant: denominator below 1");
  }
}

[[nodiscard]] inline Comparison qcompare(const Q& x, const Q& y) {
  return Z::compare(checked_mul(x.num, y.den, "qcompare"), checked_mul(y.num, x.den, "qcompare"));
}

[[nodiscard]] inline bool qlt_le_dec(const Q& x, const Q& y) {
  return z_lt_dec(checked_mul(x.num, y.den, "qlt_le_dec"), checked_mul(y.num, x.den, "qlt_le_dec"));
}

[[nodiscard]] inline Q qplus(const Q& x, const Q& y) {
  return {
      checked_add(checked_mul(x.num, y.den, "qplus"), checked_mul(y.num, x.den, "qplus"), "qplus"),
      checked_mul(x.den, y.den, "qplus")};
}

[[nodiscard]] inline Q qminus(const Q& x, const Q& y) {
  return {checked_add(checked_mul(x.num, y.den, "qminus"),
                      checked_mul(checked_neg(y.num, "qminus"), x.den, "qminus"), "qminus"),
          checked_mul(x.den, y.den, "qminus")};
}

// Lowest terms with den >= 1, whatever den it is given. The divisor is not
// needed, and the cofactors always fit, so no operand makes it overflow.
[[nodiscard]] inline Q qred(const Q& q) {
  // Over a denominator of 1 the gcd is 1 and q is already in lowest terms.
  if (q.den == 1) {
    return q;
  }
  const Z::WideGcd r = Z::ggcd_wide(q.num, q.den);
  return {r.x, Z::to_pos(r.y)};
}

}  // namespace pushrelabel
