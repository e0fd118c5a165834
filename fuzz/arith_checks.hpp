// The exact arithmetic against 128-bit reference arithmetic.
//
// Each reference follows the documented steps of its operation: every
// product, sum, negation and divisor that the operation forms is computed in
// 128 bits, and the operation must throw ArithOverflow, naming itself, exactly
// when one of them leaves std::int64_t; otherwise the result must be exact.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "arith/comparison.hpp"
#include "arith/overflow.hpp"
#include "arith/pos.hpp"
#include "arith/q.hpp"
#include "arith/z.hpp"
#include "fuzz/byte_reader.hpp"

namespace pushrelabel::fuzz_checks {

inline std::string str(const Gcd& r) {
  return "(" + str(r.g) + ", (" + str(r.x) + ", " + str(r.y) + "))";
}
inline std::string str(const Z::WideGcd& r) {
  return "(" + str(i128{r.g}) + ", (" + str(r.x) + ", " + str(r.y) + "))";
}
inline std::string str(const Q& q) {
  return "{" + str(q.num) + "; " + str(q.den) + "}";
}
inline std::string str(Comparison c) {
  return c == Comparison::Eq ? "Eq" : c == Comparison::Lt ? "Lt" : "Gt";
}
inline std::string str(bool b) {
  return b ? "true" : "false";
}

// What a reference says: a value, or an overflow named `operation`.
template <class T>
struct Expect {
  std::optional<T> value;
  const char* operation;
};

// Runs f and compares it with the reference; "" when they agree. `call`
// names the call, built only for a message.
template <class T, class Call, class F>
std::string against(Call call, const Expect<T>& want, F f) {
  try {
    const T got = f();
    if (!want.value) {
      return call() + ": got " + str(got) + ", want ArithOverflow(" + want.operation + ")";
    }
    if (!(got == *want.value)) {
      return call() + ": got " + str(got) + ", want " + str(*want.value);
    }
  } catch (const ArithOverflow& e) {
    if (want.value) {
      return call() + ": threw ArithOverflow(" + e.operation + "), want " + str(*want.value);
    }
    if (std::string_view(e.operation) != want.operation) {
      return call() + ": ArithOverflow names " + e.operation + ", want " + want.operation;
    }
  }
  return "";
}

// ---------------------------------------------------------------------------
// References.

// Operands at or below 1 take the branch of 1 (a is looked at first); for
// positive operands the gcd and both cofactors.
inline Gcd ref_pos_ggcd(i64 a, i64 b) {
  if (a <= 1) {
    return {1, 1, b};
  }
  if (b <= 1) {
    return {1, a, 1};
  }
  const i64 g = static_cast<i64>(gcd128(static_cast<u128>(a), static_cast<u128>(b)));
  return {g, a / g, b / g};
}

inline Expect<i64> ref_pos_sub(i64 x, i64 y) {
  const i128 d = i128{x} - y;
  if (d > kMax) {
    return {std::nullopt, "Pos.sub"};
  }
  return {d <= 1 ? i64{1} : static_cast<i64>(d), "Pos.sub"};
}

inline i64 ref_size_nat(i64 p) {
  i64 digits = 1;
  for (u64 m = p > 1 ? static_cast<u64>(p) : 1; m > 1; m >>= 1) {
    ++digits;
  }
  return digits;
}

// The gcd of the magnitudes, INT64_MIN's 2^63 included, and the cofactors,
// each with its operand's sign; (0, (0, 0)) for two zeros.
inline Z::WideGcd ref_z_ggcd_wide(i64 a, i64 b) {
  const u128 g = gcd128(magnitude(a), magnitude(b));
  if (g == 0) {
    return {0, 0, 0};
  }
  const i128 gi = static_cast<i128>(g);
  return {static_cast<u64>(g), static_cast<i64>(a / gi), static_cast<i64>(b / gi)};
}

// The same, where the divisor itself fits.
inline Expect<Gcd> ref_z_ggcd(i64 a, i64 b) {
  const Z::WideGcd r = ref_z_ggcd_wide(a, b);
  if (r.g > static_cast<u64>(kMax)) {
    return {std::nullopt, "Z.ggcd"};
  }
  return {Gcd{static_cast<i64>(r.g), r.x, r.y}, "Z.ggcd"};
}

// Lowest terms; a denominator at or below 0 ends as 1. Never an overflow:
// the divisor is not needed.
inline Q ref_qred(const Q& q) {
  const Z::WideGcd r = ref_z_ggcd_wide(q.num, q.den);
  return Q{r.x, r.y > 0 ? r.y : 1};
}

inline Expect<Comparison> ref_qcompare(const Q& x, const Q& y) {
  const i128 l = i128{x.num} * y.den;
  const i128 r = i128{y.num} * x.den;
  if (!fits(l) || !fits(r)) {
    return {std::nullopt, "qcompare"};
  }
  return {l == r ? Comparison::Eq : l < r ? Comparison::Lt : Comparison::Gt, "qcompare"};
}

inline Expect<bool> ref_qlt_le_dec(const Q& x, const Q& y) {
  const i128 l = i128{x.num} * y.den;
  const i128 r = i128{y.num} * x.den;
  if (!fits(l) || !fits(r)) {
    return {std::nullopt, "qlt_le_dec"};
  }
  return {l < r, "qlt_le_dec"};
}

// num = x.num·y.den + n·x.den with n = y.num (qplus) or -y.num (qminus),
// den = x.den·y.den; every step must fit.
inline Expect<Q> ref_qsum(const Q& x, const Q& y, bool minus) {
  const char* op = minus ? "qminus" : "qplus";
  const i128 n = minus ? -i128{y.num} : i128{y.num};
  const i128 l = i128{x.num} * y.den;
  const i128 r = n * x.den;
  const i128 den = i128{x.den} * y.den;
  // Two products of 2^126 would overflow the reference's own sum.
  if (!fits(n) || !fits(l) || !fits(r) || !fits(l + r) || !fits(den)) {
    return {std::nullopt, op};
  }
  return {Q{static_cast<i64>(l + r), static_cast<i64>(den)}, op};
}

// ---------------------------------------------------------------------------
// Checks.

inline std::string check_pos(i64 a, i64 b, i64 budget) {
  const auto args = [=] { return "(" + str(a) + ", " + str(b) + ")"; };
  if (Pos::size_nat(a) != ref_size_nat(a)) {
    return "Pos::size_nat(" + str(a) + ") = " + str(Pos::size_nat(a)) + ", want " +
           str(ref_size_nat(a));
  }
  const Gcd r = Pos::ggcd(a, b);
  if (!(r == ref_pos_ggcd(a, b))) {
    return "Pos::ggcd" + args() + " = " + str(r) + ", want " + str(ref_pos_ggcd(a, b));
  }
  std::string f = against([&] { return "Pos::sub" + args(); }, ref_pos_sub(a, b),
                          [&] { return Pos::sub(a, b); });
  if (!f.empty()) {
    return f;
  }
  // Any budget: g >= 1, and for positive operands g·x = a, g·y = b; a
  // negative budget or one of size_nat(a) + size_nat(b) gives the full gcd.
  const Gcd n = Pos::ggcdn(budget, a, b);
  const auto call = [&] {
    return "Pos::ggcdn(" + str(budget) + ", " + str(a) + ", " + str(b) + ") = " + str(n);
  };
  if (n.g < 1) {
    return call() + ": divisor below 1";
  }
  if (a >= 1 && b >= 1 && (i128{n.g} * n.x != a || i128{n.g} * n.y != b)) {
    return call() + ": g·x, g·y are not the operands";
  }
  if (budget == 0 && !(n == Gcd{1, a, b})) {
    return call() + ", want the operands unchanged";
  }
  if ((budget < 0 || budget >= Pos::size_nat(a) + Pos::size_nat(b)) && a >= 1 && b >= 1 &&
      !(n == ref_pos_ggcd(a, b))) {
    return call() + ", want " + str(ref_pos_ggcd(a, b));
  }
  return "";
}

inline std::string check_z(i64 a, i64 b) {
  const std::string args = "(" + str(a) + ", " + str(b) + ")";
  const Z::WideGcd wide = Z::ggcd_wide(a, b);
  const Z::WideGcd want = ref_z_ggcd_wide(a, b);
  if (!(wide == want)) {
    return "Z::ggcd_wide" + args + " = " + str(wide) + ", want " + str(want);
  }
  return against([&] { return "Z::ggcd" + args; }, ref_z_ggcd(a, b), [&] { return Z::ggcd(a, b); });
}

inline std::string check_qred(const Q& q) {
  const Q r = qred(q);
  const Q want = ref_qred(q);
  const auto call = [&] { return "qred(" + str(q) + ") = " + str(r); };
  if (!(r == want)) {
    return call() + ", want " + str(want);
  }
  // Independent of the reference: lowest terms, den >= 1, zero as {0; 1}, and
  // the same value whenever the input had a positive denominator.
  const bool reduced =
      r.den >= 1 && gcd128(magnitude(r.num), magnitude(r.den)) == 1 && (r.num != 0 || r.den == 1);
  if (!reduced || (q.den >= 1 && i128{q.num} * r.den != i128{r.num} * q.den)) {
    return call() + ": not the value in lowest terms";
  }
  return "";
}

inline std::string check_q_pair(const Q& x, const Q& y) {
  const auto named = [&](const char* op) {
    return [&x, &y, op] { return op + ("(" + str(x) + ", " + str(y) + ")"); };
  };
  std::string f = against(named("qcompare"), ref_qcompare(x, y), [&] { return qcompare(x, y); });
  if (f.empty()) {
    f = against(named("qlt_le_dec"), ref_qlt_le_dec(x, y), [&] { return qlt_le_dec(x, y); });
  }
  if (f.empty()) {
    f = against(named("qplus"), ref_qsum(x, y, false), [&] { return qplus(x, y); });
  }
  if (f.empty()) {
    f = against(named("qminus"), ref_qsum(x, y, true), [&] { return qminus(x, y); });
  }
  return f;
}

// The first non-empty message of the checks, run in order until one fails.
template <class... Checks>
std::string first_failure(Checks... checks) {
  std::string f;
  (void)((f = checks(), f.empty()) && ...);
  return f;
}

// A denominator inside the type: at least 1.
[[nodiscard]] inline i64 as_den(i64 d) {
  return d >= 1 ? d : d == kMin ? kMax : (d == 0 ? 1 : -d);
}

// Decodes operand groups until the input ends (at most 64 groups) and checks
// every operation on each; returns the first mismatch, or "".
inline std::string check_arith(std::span<const std::uint8_t> data) {
  ByteReader in(data);
  for (int group = 0; group < 64 && (group == 0 || !in.exhausted()); ++group) {
    const i64 a = in.operand();
    const i64 b = in.operand();
    const i64 c = in.operand();
    const i64 d = in.operand();
    const i64 budget = ByteReader::signed_bits(in.byte(), 8);
    const Q x{a, b};
    const Q y{c, d};
    const Q xt{a, as_den(b)};
    const Q yt{c, as_den(d)};
    // In order, stopping at the first mismatch.
    std::string f = first_failure(
        [&] { return check_pos(a, b, budget); }, [&] { return check_pos(c, d, budget); },
        [&] { return check_z(a, b); }, [&] { return check_z(c, d); }, [&] { return check_qred(x); },
        [&] { return check_qred(xt); }, [&] { return check_qred(yt); },
        [&] { return check_q_pair(x, y); }, [&] { return check_q_pair(xt, yt); },
        [&] { return check_q_pair(yt, xt); }, [&] { return check_q_pair(xt, xt); });
    if (!f.empty()) {
      return f;
    }
  }
  return "";
}

}  // namespace pushrelabel::fuzz_checks
