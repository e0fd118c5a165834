// Decoding fuzz inputs: a byte cursor and a decoder of 64-bit operands that
// favours the values where integer arithmetic breaks.
//
// An exhausted input reads as zero bytes, so every input decodes to
// something and a short input is still a meaningful case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "testkit/wide.hpp"

namespace pushrelabel::testkit {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  [[nodiscard]] bool exhausted() const { return pos_ >= data_.size(); }

  std::uint8_t byte() { return exhausted() ? std::uint8_t{0} : data_[pos_++]; }

  // n little-endian bytes, n <= 8.
  u64 bytes(int n) {
    u64 v = 0;
    for (int i = 0; i < n; ++i) {
      v |= u64{byte()} << (8 * i);
    }
    return v;
  }

  // Two's complement value of the low `bits` bits of v.
  static i64 signed_bits(u64 v, int bits) {
    if (bits == 64) {
      return static_cast<i64>(v);
    }
    const u64 sign = u64{1} << (bits - 1);
    const u64 low = v & ((sign << 1) - 1);
    return (low & sign) != 0 ? static_cast<i64>(low) - static_cast<i64>(sign << 1)
                             : static_cast<i64>(low);
  }

  // One operand: raw values of several widths, the range ends, powers of two
  // and the square-root boundary of the products (each give or take a few),
  // and products of small factors so gcds have something to find.
  i64 operand() {
    const std::uint8_t tag = byte();
    switch (tag % 8) {
      case 0:
        return signed_bits(bytes(8), 64);
      case 1:
        return signed_bits(bytes(1), 8);
      case 2: {
        const int k = byte() % 64;
        const std::uint8_t b = byte();
        const i128 v = (i128{1} << k) + (b % 5) - 2;
        return saturate((b & 0x80) != 0 ? -v : v);
      }
      case 3: {
        static constexpr std::array<i64, 12> ends = {
            kMin, kMin + 1, kMin + 2, kMax, kMax - 1, kMax - 2, 0, 1, -1, 2, -2, kMin / 2};
        return ends[byte() % ends.size()];
      }
      case 4: {
        // Around sqrt(2^63) and 2^31, 2^32: where one product starts to overflow.
        static constexpr std::array<i64, 4> roots = {3037000499, i64{1} << 31, i64{1} << 32,
                                                     4294967295};
        const std::uint8_t b = byte();
        const i64 v = roots[b % roots.size()] + ((b >> 2) % 5) - 2;
        return (b & 0x80) != 0 ? -v : v;
      }
      case 5: {
        // Separate statements: the decoding must not depend on the order in
        // which a compiler evaluates operands.
        const i128 f1 = byte();
        const i128 f2 = byte() | 1;
        const int shift = byte() % 48;
        const i128 v = (f1 * f2) << shift;
        return saturate((tag & 0x80) != 0 ? -v : v);
      }
      case 6:
        return signed_bits(bytes(4), 32);
      default:
        return signed_bits(bytes(2), 16);
    }
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

}  // namespace pushrelabel::testkit
