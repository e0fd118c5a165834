// 128-bit integers for the checking code: wide enough to hold every product
// of two 64-bit operands exactly, so a reference computed here can tell an
// exact result from one that leaves std::int64_t.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

namespace pushrelabel::testkit {

using i64 = std::int64_t;
using u64 = std::uint64_t;
__extension__ using i128 = __int128;
__extension__ using u128 = unsigned __int128;

inline constexpr i64 kMax = std::numeric_limits<i64>::max();
inline constexpr i64 kMin = std::numeric_limits<i64>::min();

[[nodiscard]] constexpr bool fits(i128 v) {
  return v >= kMin && v <= kMax;
}

[[nodiscard]] constexpr i64 saturate(i128 v) {
  return v > kMax ? kMax : v < kMin ? kMin : static_cast<i64>(v);
}

// |v| without negating the least value.
[[nodiscard]] constexpr u128 magnitude(i128 v) {
  return v < 0 ? static_cast<u128>(-(v + 1)) + 1 : static_cast<u128>(v);
}

// std::gcd does not take 128-bit integers in strict C++ mode.
[[nodiscard]] constexpr u128 gcd128(u128 a, u128 b) {
  while (b != 0) {
    const u128 r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Decimal, for failure messages (the standard streams do not print 128 bits).
[[nodiscard]] inline std::string str(i128 v) {
  if (v == 0) {
    return "0";
  }
  u128 m = magnitude(v);
  std::string digits;
  while (m != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  return v < 0 ? "-" + digits : digits;
}
[[nodiscard]] inline std::string str(i64 v) {
  return str(i128{v});
}

// The pieces end to end, for the text forms built of several values. Appending
// into one string, rather than "(" + str(..) + .., keeps g++ 12 at -O3 from a
// false -Wrestrict on the literal inserted in front of a temporary.
[[nodiscard]] inline std::string joined(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) {
    size += piece.size();
  }
  std::string out;
  out.reserve(size);
  for (const std::string_view piece : pieces) {
    out += piece;
  }
  return out;
}

}  // namespace pushrelabel::testkit
