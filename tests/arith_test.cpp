// Exact arithmetic: hand-checked tables for the rules and the corner values, then seeded random
// properties checked against std::gcd and 128-bit integer arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "arith/comparison.hpp"
#include "arith/overflow.hpp"
#include "arith/pos.hpp"
#include "arith/q.hpp"
#include "arith/z.hpp"
#include "testkit/arith_checks.hpp"
#include "testkit/printers.hpp"
#include "testkit/wide.hpp"

namespace pushrelabel {

namespace {

using testkit::i128;
using testkit::i64;
using testkit::kMax;
using testkit::kMin;

// Corner magnitudes for the tables and generators below: 2^31 squared is 2^62, which still fits in
// 64 signed bits, while 2^62 doubled is 2^63, one past kMax.
constexpr i64 k2p31 = i64{1} << 31;
constexpr i64 k2p62 = i64{1} << 62;

// Runs f. An ArithOverflow becomes nullopt, after checking that it names `operation`, so that a
// throwing call and its expected outcome compare as one optional.
template <class F>
auto attempt(std::string_view operation, F f) -> std::optional<decltype(f())> {
  try {
    // The return type is taken from f's result, so a call that succeeds becomes an engaged
    // optional. Exceptions of other types are not caught here and fail the test in gtest.
    return f();
  } catch (const ArithOverflow& e) {
    // EXPECT, not ASSERT: gtest's fatal assertions return without a value, which a function
    // returning an optional cannot do.
    EXPECT_EQ(std::string_view(e.operation), operation);
    EXPECT_NE(std::string_view(e.what()).find(operation), std::string_view::npos) << e.what();
    return std::nullopt;
  }
}

// Checked when the test is compiled, so moving ArithOverflow out from under std::overflow_error
// stops the build.
static_assert(std::is_base_of_v<std::overflow_error, ArithOverflow>);

// ---------------------------------------------------------------------------------------------
// Pos

TEST(PosTable, SizeNat) {
  // The count of binary digits steps up at each power of two: 255 has 8 and 256 has 9. Zero and
  // negative inputs are expected to count as 1, down to kMin.
  const std::vector<std::pair<i64, i64>> cases = {
      {1, 1}, {2, 2},  {3, 2},    {4, 3},          {255, 8},    {256, 9},
      {0, 1}, {-5, 1}, {kMin, 1}, {k2p62 - 1, 62}, {k2p62, 63}, {kMax, 63},
  };
  for (const auto& [p, digits] : cases) {
    EXPECT_EQ(Pos::size_nat(p), digits) << "p = " << p;
  }
}

// Operands below 1 are compared as they stand. Were they first raised to 1, -2 against -7 would
// come out Eq instead of Gt.
TEST(PosTable, Compare) {
  struct Case {
    i64 x, y;
    Comparison want;
  };
  const std::vector<Case> cases = {
      {5, 5, Comparison::Eq},       {3, 5, Comparison::Lt},   {5, 3, Comparison::Gt},
      {0, 1, Comparison::Lt},       {-2, -7, Comparison::Gt}, {kMin, kMax, Comparison::Lt},
      {kMax, kMin, Comparison::Gt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pos::compare(c.x, c.y), c.want) << c.x << " vs " << c.y;
  }
}

// The two ends of the range differ. A difference below it still has the representable answer 1, so
// nothing is thrown, as for -2 - kMax. A difference above it has no such answer: 0 - kMin is 2^63,
// and the call must throw.
TEST(PosTable, SubIsMaxOfOneAndDifference) {
  struct Case {
    i64 x, y;
    std::optional<i64> want;  // nullopt: x - y lies above the integer range
  };
  const std::vector<Case> cases = {
      {5, 3, 2},
      {3, 5, 1},
      {3, 3, 1},
      {3, 2, 1},
      {4, 2, 2},
      {0, -5, 5},  // raw values, not shapes
      {kMax, 0, kMax},
      {kMax, kMax - 1, 1},
      {-1, kMin, kMax},  // largest representable difference
      {-1, kMax, 1},     // difference is exactly INT64_MIN
      {-2, kMax, 1},     // difference below the range: still exactly 1
      {kMin, 1, 1},
      {kMin, kMax, 1},
      {0, kMin, std::nullopt},  // 2^63
      {kMax, -1, std::nullopt},
      {kMax, kMin, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(attempt("Pos.sub", [&] { return Pos::sub(c.x, c.y); }), c.want)
        << "sub(" << c.x << ", " << c.y << ")";
  }
}

// A Gcd holds the divisor and then the two cofactors, so a = g * x and b = g * y: for 12 and 18
// that is 6 with 2 and 3. The row with 3 * 2^61 has the divisor 2^61 and the cofactors 2 and 3,
// which checks a large common power of two without leaving the range.
TEST(PosTable, Ggcd) {
  struct Case {
    i64 a, b;
    Gcd want;
  };
  const std::vector<Case> cases = {
      {12, 18, {6, 2, 3}},
      {18, 12, {6, 3, 2}},
      {9, 15, {3, 3, 5}},
      {45, 27, {9, 5, 3}},
      {7, 7, {7, 1, 1}},
      {8, 8, {8, 1, 1}},
      {1, 12, {1, 1, 12}},
      {12, 1, {1, 12, 1}},
      {1, 1, {1, 1, 1}},
      {kMax, kMax, {kMax, 1, 1}},
      {kMax, 1, {1, kMax, 1}},
      {1, kMax, {1, 1, kMax}},
      {k2p62, 3 * (k2p62 / 2), {k2p62 / 2, 2, 3}},
      // Operands at or below 1 take the branch of 1; a passed-through b keeps its raw value.
      {0, 6, {1, 1, 6}},
      {-4, 6, {1, 1, 6}},
      {-4, -9, {1, 1, -9}},
      {6, 0, {1, 6, 1}},
      {7, 0, {1, 7, 1}},
      {5, kMin, {1, 5, 1}},
      {0, 0, {1, 1, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pos::ggcd(c.a, c.b), c.want) << "ggcd(" << c.a << ", " << c.b << ")";
  }
}

// A budget that runs out must still leave exact cofactors, with a divisor that may be too small.
// For 12 and 18, budget 1 takes out the common 2 and leaves 6 and 9; budget 3 still answers the
// same, and budget 4 reaches 6 with 2 and 3. In each short row with positive operands g * x and g
// * y give back a and b.
TEST(PosTable, GgcdnShortAndNegativeBudgets) {
  struct Case {
    i64 n, a, b;
    Gcd want;
  };
  const std::vector<Case> cases = {
      {0, 12, 18, {1, 12, 18}},
      {1, 12, 18, {2, 6, 9}},
      {3, 12, 18, {2, 6, 9}},
      {4, 12, 18, {6, 2, 3}},
      {1, 8, 8, {2, 4, 4}},
      {2, 8, 8, {4, 2, 2}},
      {2, 9, 15, {1, 9, 15}},
      {3, 9, 15, {3, 3, 5}},
      {2, 45, 27, {1, 45, 27}},
      {1, 5, 5, {5, 1, 1}},
      {0, 0, 5, {1, 0, 5}},  // budget first: operands untouched
      {1, 0, 5, {1, 1, 5}},
      {0, -3, -7, {1, -3, -7}},
      // A negative budget never runs out.
      {-1, 12, 18, {6, 2, 3}},
      {kMin, 45, 27, {9, 5, 3}},
      {kMax, 12, 18, {6, 2, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pos::ggcdn(c.n, c.a, c.b), c.want)
        << "ggcdn(" << c.n << ", " << c.a << ", " << c.b << ")";
  }
}

// ---------------------------------------------------------------------------------------------
// Z

TEST(ZTable, CompareSgnToPosLt) {
  struct Case {
    i64 x, y;
    Comparison want;
  };
  const std::vector<Case> cases = {
      {5, 5, Comparison::Eq},       {-3, 2, Comparison::Lt},      {2, -3, Comparison::Gt},
      {-5, -2, Comparison::Lt},     {0, 1, Comparison::Lt},       {0, 0, Comparison::Eq},
      {1, 0, Comparison::Gt},       {-1, 0, Comparison::Lt},      {0, -1, Comparison::Gt},
      {kMin, kMax, Comparison::Lt}, {kMax, kMin, Comparison::Gt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Z::compare(c.x, c.y), c.want) << c.x << " vs " << c.y;
    // The strict order is derived from the same expected comparison, so the two functions cannot
    // drift apart on these rows; Eq must give false.
    EXPECT_EQ(z_lt_dec(c.x, c.y), c.want == Comparison::Lt) << c.x << " < " << c.y;
  }

  const std::vector<std::pair<i64, i64>> signs = {{0, 0}, {9, 1}, {-7, -1}, {kMax, 1}, {kMin, -1}};
  for (const auto& [z, s] : signs) {
    EXPECT_EQ(Z::sgn(z), s) << "sgn(" << z << ")";
  }

  // Values at or below 0 become 1, the least positive value, and positive ones pass through
  // unchanged.
  const std::vector<std::pair<i64, i64>> to_pos = {{6, 6},  {1, 1},       {0, 1},
                                                   {-4, 1}, {kMax, kMax}, {kMin, 1}};
  for (const auto& [z, p] : to_pos) {
    EXPECT_EQ(Z::to_pos(z), p) << "to_pos(" << z << ")";
  }
}

// The divisor is never negative, so the signs sit in the cofactors: 6 and -4 give 2 with 3 and -2.
// A zero operand has cofactor 0 and the other one has its sign, 1 or -1; two zeros give zeros
// throughout. kMin + 1 has magnitude kMax, the largest divisor a Gcd can hold.
TEST(ZTable, GgcdSignsAndZeros) {
  struct Case {
    i64 a, b;
    std::optional<Gcd> want;  // nullopt: the magnitude of INT64_MIN is needed
  };
  const std::vector<Case> cases = {
      {0, 0, Gcd{0, 0, 0}},
      {0, 5, Gcd{5, 0, 1}},
      {0, -5, Gcd{5, 0, -1}},
      {4, 0, Gcd{4, 1, 0}},
      {-4, 0, Gcd{4, -1, 0}},
      {6, 4, Gcd{2, 3, 2}},
      {6, -4, Gcd{2, 3, -2}},
      {-6, 4, Gcd{2, -3, 2}},
      {-6, -4, Gcd{2, -3, -2}},
      {12, 18, Gcd{6, 2, 3}},
      {7, 1, Gcd{1, 7, 1}},
      {-1, -1, Gcd{1, -1, -1}},
      {0, kMax, Gcd{kMax, 0, 1}},
      {kMin + 1, 0, Gcd{kMax, -1, 0}},
      {kMax, -kMax, Gcd{kMax, 1, -1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(attempt("Z.ggcd", [&] { return Z::ggcd(c.a, c.b); }), c.want)
        << "Z.ggcd(" << c.a << ", " << c.b << ")";
  }
}

// -2^63 fits although its magnitude does not. Its gcd with anything but 0 and itself is a power
// of two that fits, and so is every cofactor; only a divisor of 2^63 makes Z.ggcd throw.
TEST(ZTable, GgcdAtTheBottomOfTheRange) {
  // Unsigned, since 2^63 does not fit i64; the wide result keeps its divisor unsigned for the same
  // reason.
  constexpr auto k2p63 = std::uint64_t{1} << 63;
  struct Case {
    i64 a, b;
    Z::WideGcd want;
  };
  // In the row with -3 * 2^61, the common divisor is 2^61, and 2^63 / 2^61 = 4 gives the cofactors
  // -4 and -3. In the row with kMin + 2, the magnitude is 2 * (2^62 - 1), so the divisor is 2 and
  // the cofactors are -(2^62 - 1) and -2^62.
  const std::vector<Case> cases = {
      {kMin, 0, {k2p63, -1, 0}},
      {0, kMin, {k2p63, 0, -1}},
      {kMin, kMin, {k2p63, -1, -1}},
      {kMin, 1, {1, kMin, 1}},
      {-1, kMin, {1, -1, kMin}},
      {kMin, 2, {2, -k2p62, 1}},
      {2, kMin, {2, 1, -k2p62}},
      {kMin, -2, {2, -k2p62, -1}},
      {kMin, 3, {1, kMin, 3}},
      {kMin, 6, {2, -k2p62, 3}},
      {kMin, -3 * (k2p62 / 2), {k2p62 / 2, -4, -3}},
      {kMin, k2p62, {std::uint64_t{k2p62}, -2, 1}},
      {-k2p62, kMin, {std::uint64_t{k2p62}, -1, -2}},
      {kMin, kMax, {1, kMin, kMax}},
      {kMin, kMin + 1, {1, kMin, kMin + 1}},
      {kMin + 2, kMin, {2, -(k2p62 - 1), -k2p62}},
      {kMin + 1, kMin + 1, {std::uint64_t{kMax}, -1, -1}},
      {kMin + 1, 0, {std::uint64_t{kMax}, -1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Z.ggcd(" << c.a << ", " << c.b << ")");
    EXPECT_EQ(Z::ggcd_wide(c.a, c.b), c.want);
    // The narrow expectation follows from the wide one: the same cofactors, or a throw when the
    // divisor is 2^63. The cast is evaluated just for the other divisors, all of which fit.
    const std::optional<Gcd> narrow =
        c.want.g == k2p63 ? std::nullopt
                          : std::optional<Gcd>(Gcd{static_cast<i64>(c.want.g), c.want.x, c.want.y});
    EXPECT_EQ(attempt("Z.ggcd", [&] { return Z::ggcd(c.a, c.b); }), narrow);
  }
}

// ---------------------------------------------------------------------------------------------
// Q

TEST(QTable, Qred) {
  // For a den below 1 the expected pair is the cofactors of Z.ggcd with the second raised to 1: 6
  // and -4 have cofactors 3 and -2, giving {3; 1}, and 3 and 0 have cofactors 1 and 0, giving {1;
  // 1}.
  struct Case {
    Q q;
    Q want;
  };
  const std::vector<Case> cases = {
      {{0, 5}, Q{0, 1}},
      {{0, 1}, Q{0, 1}},
      {{6, 4}, Q{3, 2}},
      {{-6, 4}, Q{-3, 2}},
      {{7, 1}, Q{7, 1}},
      {{5, 5}, Q{1, 1}},
      {{4, 2}, Q{2, 1}},
      {{-3, 9}, Q{-1, 3}},
      {{4, 4}, Q{1, 1}},
      {{0, 16}, Q{0, 1}},
      {{kMax, kMax}, Q{1, 1}},
      {{-kMax, kMax}, Q{-1, 1}},
      {{-kMax, 1}, Q{-kMax, 1}},
      // Denominators outside the type still give den 1.
      {{6, -4}, Q{3, 1}},
      {{3, 0}, Q{1, 1}},
      {{0, 0}, Q{0, 1}},
      {{-6, -4}, Q{-3, 1}},
      // INT64_MIN and its neighbours: every result fits, whatever the divisor.
      {{kMin, 1}, Q{kMin, 1}},
      {{kMin, 2}, Q{-k2p62, 1}},
      {{kMin, 3}, Q{kMin, 3}},
      {{kMin, 6}, Q{-k2p62, 3}},
      {{kMin, k2p62}, Q{-2, 1}},
      {{kMin, kMax}, Q{kMin, kMax}},
      {{kMin + 1, 2}, Q{kMin + 1, 2}},
      {{kMin + 2, 2}, Q{-(k2p62 - 1), 1}},
      {{kMin + 1, kMax}, Q{-1, 1}},
      {{3, kMin}, Q{3, 1}},
      {{0, kMin}, Q{0, 1}},
      {{kMin, kMin}, Q{-1, 1}},
      {{kMin, -2}, Q{-k2p62, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qred(c.q), c.want) << "qred " << testing::PrintToString(c.q);
  }
}

// Results are compared field by field, so these rows fix the representation as well as the value:
// 1/2 + 1/2 is (1 * 2 + 1 * 2) / (2 * 2) = {4; 4}, not {1; 1}. Reducing inside qplus or qminus
// would fail here even though the value stayed right.
TEST(QTable, PlusAndMinusStayUnreduced) {
  struct Case {
    Q x, y;
    std::optional<Q> sum, difference;  // nullopt: an intermediate value leaves the range
  };
  constexpr i64 k2p32 = i64{1} << 32;
  // Overflow is judged on the intermediate values. 1/2^32 + 1/2^32 would be 1/2^31 in lowest
  // terms, yet the denominator product 2^64 already leaves the range. In the last row both cross
  // products have magnitude 2^62: they cancel in the sum, and the difference is 2^63.
  const std::vector<Case> cases = {
      {{1, 2}, {1, 3}, Q{5, 6}, Q{1, 6}},
      {{1, 3}, {1, 2}, Q{5, 6}, Q{-1, 6}},
      {{1, 2}, {1, 2}, Q{4, 4}, Q{0, 4}},
      {{3, 4}, {3, 4}, Q{24, 16}, Q{0, 16}},
      {{0, 1}, {0, 1}, Q{0, 1}, Q{0, 1}},
      {{-1, 1}, {kMax, 1}, Q{kMax - 1, 1}, Q{kMin, 1}},  // difference hits INT64_MIN exactly
      {{-2, 1}, {kMax, 1}, Q{kMax - 2, 1}, std::nullopt},
      {{kMax, 1}, {1, 1}, std::nullopt, Q{kMax - 1, 1}},
      {{kMin, 1}, {0, 1}, Q{kMin, 1}, Q{kMin, 1}},
      {{0, 1}, {kMin, 1}, Q{kMin, 1}, std::nullopt},                 // negation of INT64_MIN
      {{1, k2p32}, {1, k2p32}, std::nullopt, std::nullopt},          // denominator product
      {{k2p62, 1}, {1, 2}, std::nullopt, std::nullopt},              // cross product 2^63
      {{k2p31, k2p31}, {-k2p31, k2p31}, Q{0, k2p62}, std::nullopt},  // only the sum leaves
  };
  for (const auto& c : cases) {
    testing::Message m;
    m << testing::PrintToString(c.x) << " and " << testing::PrintToString(c.y);
    EXPECT_EQ(attempt("qplus", [&] { return qplus(c.x, c.y); }), c.sum) << m;
    EXPECT_EQ(attempt("qminus", [&] { return qminus(c.x, c.y); }), c.difference) << m;
  }
}

// Both sides are multiplied out before they are compared, so a pair whose order is plain can still
// throw: kMax/1 against 1/2 needs kMax * 2. By contrast kMax/2 against 1/1 needs just kMax * 1 and
// 1 * 2, and is decided.
TEST(QTable, CompareAndLtDecideOnValues) {
  struct Case {
    Q x, y;
    std::optional<Comparison> want;  // nullopt: a cross product leaves the range
  };
  const std::vector<Case> cases = {
      {{1, 2}, {2, 4}, Comparison::Eq},       {{1, 3}, {1, 2}, Comparison::Lt},
      {{2, 3}, {1, 2}, Comparison::Gt},       {{0, 16}, {0, 1}, Comparison::Eq},
      {{-1, 6}, {0, 1}, Comparison::Lt},      {{-1, 2}, {-1, 3}, Comparison::Lt},
      {{kMax, 1}, {kMax, 1}, Comparison::Eq}, {{kMax, 2}, {1, 1}, Comparison::Gt},
      {{kMin, 1}, {kMax, 1}, Comparison::Lt}, {{kMax, 1}, {1, 2}, std::nullopt},
      {{1, 2}, {kMax, 1}, std::nullopt},      {{kMin, 1}, {-1, 2}, std::nullopt},
  };
  for (const auto& c : cases) {
    testing::Message m;
    m << testing::PrintToString(c.x) << " vs " << testing::PrintToString(c.y);
    EXPECT_EQ(attempt("qcompare", [&] { return qcompare(c.x, c.y); }), c.want) << m;
    // Both functions must throw on the same operands, each under its own operation name.
    const std::optional<bool> lt =
        c.want ? std::optional<bool>(*c.want == Comparison::Lt) : std::nullopt;
    EXPECT_EQ(attempt("qlt_le_dec", [&] { return qlt_le_dec(c.x, c.y); }), lt) << m;
  }
}

// ---------------------------------------------------------------------------------------------
// Random properties

constexpr int kIterations = 4000;

// Seeded operands, weighted towards the values where halving, signs and overflow go wrong.
class Operands {
 public:
  // Each property builds its own generator with its own fixed seed, so changing the draws in one
  // test leaves the others alone. The engine's sequence is set by the standard, but the
  // distribution's mapping is not, so another standard library may produce other operands.
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  // Both ends are inclusive, and lo must not exceed hi.
  i64 in(i64 lo, i64 hi) { return std::uniform_int_distribution<i64>(lo, hi)(rng_); }
  i64 sign() { return in(0, 1) == 0 ? -1 : 1; }

  // Eight equally likely kinds of value, so small numbers and the edges of the range come up far
  // more often than a uniform draw over 64 bits would give them.
  i64 any() {
    switch (in(0, 7)) {
      case 0:
        return in(-20, 20);
      case 1:
        return sign() * (k2p31 + in(-3, 3));
      case 2:
        return sign() * (k2p62 + in(-3, 3));
      case 3:
        // The sign is used here as a coin, choosing one of the three lowest or three highest
        // values.
        return sign() < 0 ? kMin + in(0, 2) : kMax - in(0, 2);
      case 4: {
        const i64 k = in(0, 63);
        // Shifting to 2^63 would not fit i64, so for k = 63 the one representable value of that
        // magnitude, kMin, is returned without drawing a sign.
        return k == 63 ? kMin : sign() * (i64{1} << k);
      }
      case 5:
        return in(kMin, kMax);
      case 6:
        return in(-(i64{1} << 32), i64{1} << 32);
      default:
        return in(-1, 1);
    }
  }

  // Every case yields at least 1. The pairs below divide by such a value, and rational() uses one
  // as its den.
  i64 positive() {
    switch (in(0, 6)) {
      case 0:
        return in(1, 40);
      case 1:
        return k2p31 + in(-3, 3);
      case 2:
        return k2p62 + in(-3, 3);
      case 3:
        return kMax - in(0, 2);
      case 4:
        // 62 is the last exponent that fits.
        return i64{1} << in(0, 62);
      case 5:
        return in(1, kMax);
      default:
        return in(1, i64{1} << 32);
    }
  }

  // Half the pairs share a random factor, so that large gcds come up as well as coprime pairs.
  std::pair<i64, i64> positive_pair() {
    if (sign() < 0) {
      return {positive(), positive()};
    }
    const i64 g = positive();
    const auto cofactor = [&] {
      // Bounding the cofactor by kMax / g keeps the product within i64, and as g is at most kMax
      // the range always holds at least 1. For g = kMax - 1 the bound is 1, so both operands equal
      // g. The cofactors may share a factor themselves, so g divides the true gcd but need not
      // equal it.
      return sign() < 0 ? in(1, std::min<i64>(30, kMax / g)) : in(1, kMax / g);
    };
    const i64 a = g * cofactor();
    return {a, g * cofactor()};
  }

  // Not reduced, but den is at least 1, as the properties on Q below require.
  Q rational() { return {any(), positive()}; }

 private:
  std::mt19937_64 rng_;
};

TEST(PosProperty, GgcdIsGcdWithExactCofactors) {
  Operands gen(101);
  for (int i = 0; i < kIterations; ++i) {
    const auto [a, b] = gen.positive_pair();
    const i64 g = std::gcd(a, b);
    ASSERT_EQ(Pos::ggcd(a, b), (Gcd{g, a / g, b / g})) << "ggcd(" << a << ", " << b << ")";
  }
}

TEST(PosProperty, AnyBudgetGivesACommonDivisorWithExactCofactors) {
  Operands gen(102);
  for (int i = 0; i < kIterations; ++i) {
    const auto [a, b] = gen.positive_pair();
    // Positive operands have at most 63 binary digits each, 126 together, so this range draws
    // negative budgets, ones that run out and ones past the largest digit sum.
    const i64 n = gen.in(-3, 130);
    const Gcd r = Pos::ggcdn(n, a, b);
    SCOPED_TRACE(testing::Message() << "ggcdn(" << n << ", " << a << ", " << b << ")");
    ASSERT_GE(r.g, 1);
    // Multiplied in 128 bits, so a wrong divisor or cofactor shows as a mismatch instead of
    // overflowing.
    ASSERT_EQ(i128{r.g} * r.x, a);
    ASSERT_EQ(i128{r.g} * r.y, b);
    // The digit sum of the operands is a budget that must suffice, as must a negative one. For 12
    // and 18 it is 4 + 5 = 9, while the table above already has the full answer at 4.
    if (n < 0 || n >= Pos::size_nat(a) + Pos::size_nat(b)) {
      ASSERT_EQ(r, Pos::ggcd(a, b));
    }
  }
}

// |v| without forming -INT64_MIN as a signed value.
std::uint64_t magnitude(i64 v) {
  // Unsigned subtraction wraps modulo 2^64, so kMin gives 2^63.
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

TEST(ZProperty, GgcdSignsCofactorsAndCoprimality) {
  Operands gen(103);
  // Counts of the rare cases, checked after the loop so that a change to the generator cannot
  // quietly leave them untested.
  int at_min = 0;
  int thrown = 0;
  for (int i = 0; i < kIterations; ++i) {
    i64 a = 0;
    i64 b = 0;
    switch (gen.in(0, 2)) {
      case 0: {
        const auto [p, q] = gen.positive_pair();
        a = gen.sign() * p;
        b = gen.sign() * q;
        break;
      }
      case 1:
        a = gen.any();
        b = gen.any();
        break;
      default:  // one zero operand, on either side
        a = gen.sign() < 0 ? 0 : gen.any();
        // When a came out 0, whether chosen or drawn, b is drawn freely and may be 0 too; the
        // check of g == 0 below handles that pair.
        b = a == 0 ? gen.any() : 0;
    }
    // About one pair in ten has an operand replaced by kMin, on either side, whatever the case
    // above drew.
    if (gen.in(0, 9) == 0) {
      (gen.sign() < 0 ? a : b) = kMin;
    }
    SCOPED_TRACE(testing::Message() << "Z.ggcd(" << a << ", " << b << ")");
    at_min += a == kMin || b == kMin ? 1 : 0;
    const std::uint64_t g = std::gcd(magnitude(a), magnitude(b));
    const Z::WideGcd w = Z::ggcd_wide(a, b);
    ASSERT_EQ(w.g, g);
    const auto r = attempt("Z.ggcd", [&] { return Z::ggcd(a, b); });
    // This needs g = 2^63, which happens when one operand is kMin and the other is kMin or 0.
    if (g > static_cast<std::uint64_t>(kMax)) {
      ASSERT_FALSE(r.has_value());
      ++thrown;
    } else {
      ASSERT_EQ(r, (Gcd{static_cast<i64>(g), w.x, w.y}));
    }
    if (g == 0) {
      // Two zeros have no coprime cofactors, so this pair must skip the checks below: the gcd of 0
      // and 0 is 0, not 1.
      ASSERT_EQ(w, (Z::WideGcd{0, 0, 0}));
      continue;
    }
    ASSERT_EQ(static_cast<i128>(g) * w.x, a);
    ASSERT_EQ(static_cast<i128>(g) * w.y, b);
    ASSERT_EQ(Z::sgn(w.x), Z::sgn(a));
    ASSERT_EQ(Z::sgn(w.y), Z::sgn(b));
    // Magnitudes again, because a cofactor can itself be kMin, as for kMin and 1. With one zero
    // operand the cofactors are 0 and 1 or -1, whose gcd is still 1.
    ASSERT_EQ(std::gcd(magnitude(w.x), magnitude(w.y)), 1U);
  }
  // At least a twentieth of the iterations, half the share that the replacement above aims for,
  // which leaves room for chance.
  EXPECT_GT(at_min, kIterations / 20);
  EXPECT_GT(thrown, 0);
}

TEST(QProperty, QredGivesLowestTermsOfTheSameValue) {
  Operands gen(104);
  int at_min = 0;
  for (int i = 0; i < kIterations; ++i) {
    Q q = gen.rational();
    if (gen.in(0, 9) == 0) {
      q.num = kMin;
    }
    at_min += q.num == kMin ? 1 : 0;
    SCOPED_TRACE(testing::Message() << "qred " << testing::PrintToString(q));
    const Q r = qred(q);
    ASSERT_GE(r.den, 1);
    // Lowest terms also forces every zero to {0; 1}.
    ASSERT_EQ(std::gcd(magnitude(r.num), magnitude(r.den)), 1U);
    // Equal cross products mean equal values: {6; 4} and {3; 2} both give 12. Together with den >=
    // 1 and lowest terms this leaves a single possible answer, so no separate reference is needed.
    ASSERT_EQ(i128{r.num} * q.den, i128{q.num} * r.den);
  }
  EXPECT_GT(at_min, kIterations / 20);
}

// Against the kit's 128-bit references, which the fuzz target checks the same operations with.
TEST(QProperty, CompareAndLtMatchWideCrossProductsOrThrow) {
  Operands gen(105);
  int exact = 0;
  int thrown = 0;
  for (int i = 0; i < kIterations; ++i) {
    const Q x = gen.rational();
    const Q y = gen.rational();
    SCOPED_TRACE(testing::Message()
                 << testing::PrintToString(x) << " vs " << testing::PrintToString(y));
    // The reference supplies both the expected value, empty when the call must throw, and the
    // operation name that attempt looks for in the exception.
    const testkit::Expect<Comparison> want = testkit::ref_qcompare(x, y);
    const testkit::Expect<bool> lt = testkit::ref_qlt_le_dec(x, y);
    (want.value ? exact : thrown) += 1;
    ASSERT_EQ(attempt(want.operation, [&] { return qcompare(x, y); }), want.value);
    ASSERT_EQ(attempt(lt.operation, [&] { return qlt_le_dec(x, y); }), lt.value);
  }
  // Both outcomes must be well represented, or the property would hold while testing just one of
  // them.
  EXPECT_GT(exact, kIterations / 10);
  EXPECT_GT(thrown, kIterations / 10);
}

TEST(QProperty, PlusAndMinusMatchWideArithmeticOrThrow) {
  Operands gen(106);
  int exact = 0;
  int thrown = 0;
  for (int i = 0; i < kIterations; ++i) {
    Q x = gen.rational();
    Q y = gen.rational();
    if (gen.in(0, 9) == 0) {
      (gen.sign() < 0 ? x : y).num = kMin;
    }
    SCOPED_TRACE(testing::Message()
                 << testing::PrintToString(x) << " and " << testing::PrintToString(y));
    // The last argument picks the operation: false for the sum, true for the difference. They are
    // kept apart because one may fit where the other throws, as with 0/1 and kMin/1.
    const testkit::Expect<Q> sum = testkit::ref_qsum(x, y, false);
    const testkit::Expect<Q> difference = testkit::ref_qsum(x, y, true);
    (sum.value ? exact : thrown) += 1;
    (difference.value ? exact : thrown) += 1;
    ASSERT_EQ(attempt(sum.operation, [&] { return qplus(x, y); }), sum.value);
    ASSERT_EQ(attempt(difference.operation, [&] { return qminus(x, y); }), difference.value);
  }
  // Each iteration counts two outcomes, one per operation, so the counters add up to twice
  // kIterations.
  EXPECT_GT(exact, kIterations / 10);
  EXPECT_GT(thrown, kIterations / 10);
}

}  // namespace

}  // namespace pushrelabel
