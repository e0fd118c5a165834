// Exact rationals in 128 bits, always in lowest terms with den >= 1, for the
// checking code's own arithmetic: it shares no operation with the program's
// Q, so a fault there cannot hide from a check computed here.
//
// The operations go through an Exact, which notes when a product or a sum
// would leave 128 bits (possible only with capacities from the whole 64-bit
// range); from then on its results mean nothing, and a check that used them
// cannot tell.
//
// Also the one test of lowest terms that the checks apply to the values the
// program stores.
#pragma once

#include <string>

#include "arith/q.hpp"
#include "testkit/wide.hpp"

namespace pushrelabel::testkit {

struct Rat {
  i128 num = 0;
  i128 den = 1;
  friend bool operator==(const Rat&, const Rat&) = default;
};

// Lowest terms as the program stores them: den >= 1, and zero as {0; 1}.
[[nodiscard]] constexpr bool reduced(const Q& q) {
  return q.den >= 1 && gcd128(magnitude(q.num), magnitude(q.den)) == 1 &&
         (q.num != 0 || q.den == 1);
}

// "num/den".
[[nodiscard]] inline std::string str(const Rat& r) {
  return str(r.num) + "/" + str(r.den);
}

class Exact {
 public:
  bool overflowed = false;

  // A stored value, whatever its form; den must not be 0.
  [[nodiscard]] static Rat of(const Q& q) { return reduce(q.num, q.den); }
  [[nodiscard]] Rat add(const Rat& a, const Rat& b) { return combine(a, b, false); }
  [[nodiscard]] Rat sub(const Rat& a, const Rat& b) { return combine(a, b, true); }
  // -1, 0 or 1 as a is below, equal to or above b.
  [[nodiscard]] int cmp(const Rat& a, const Rat& b) {
    const i128 l = mul(a.num, b.den);
    const i128 r = mul(b.num, a.den);
    return l < r ? -1 : l > r ? 1 : 0;
  }

 private:
  // A negative den comes only from 64-bit operands, so negating stays inside 128 bits.
  static Rat reduce(i128 num, i128 den) {
    if (den < 0) {
      num = -num;
      den = -den;
    }
    const u128 g = gcd128(magnitude(num), magnitude(den));
    if (g == 0) {
      return {};
    }
    const auto gi = static_cast<i128>(g);
    return {num / gi, den / gi};
  }
  i128 mul(i128 a, i128 b) {
    i128 r = 0;
    if (__builtin_mul_overflow(a, b, &r)) {
      overflowed = true;
      return 0;
    }
    return r;
  }
  Rat combine(const Rat& a, const Rat& b, bool minus) {
    const i128 l = mul(a.num, b.den);
    const i128 r = mul(b.num, a.den);
    i128 num = 0;
    if (minus ? __builtin_sub_overflow(l, r, &num) : __builtin_add_overflow(l, r, &num)) {
      overflowed = true;
      return {};
    }
    const i128 den = mul(a.den, b.den);
    return overflowed ? Rat{} : reduce(num, den);
  }
};

}  // namespace pushrelabel::testkit
