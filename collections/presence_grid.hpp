// A presence bitmap over pairs of small non-negative integers.
//
// The edge tables and the large edge sets answer "is (a, b) there?" with one
// bit when both coordinates are small: bit (a << shift | b) of a square grid
// whose side, 2^shift, is the least power of two above every coordinate it
// covers. A grid is made only while it stays within a small multiple of the
// elements it is for (or 4 Mbit), so a few far-apart pairs never cost a huge
// bitmap; what a grid does not cover is its owner's to answer.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pushrelabel {

class PresenceGrid {
 public:
  // Covers nothing.
  PresenceGrid() = default;

  // An empty grid covering 0 .. top in both coordinates, or nothing when
  // that grid would cost more than the budget for `elements` elements.
  [[nodiscard]] static std::optional<PresenceGrid> covering(std::uint64_t top,
                                                            std::size_t elements) {
    const std::uint64_t side = std::bit_ceil(top + 1);
    const std::uint64_t budget = std::max<std::uint64_t>(floor_bits, 64 * std::uint64_t{elements});
    if (side > budget / side) {
      return std::nullopt;
    }
    PresenceGrid g;
    g.side_ = side;
    g.shift_ = static_cast<unsigned>(std::countr_zero(side));
    g.words_.assign(std::max<std::size_t>(1, static_cast<std::size_t>(side * side / 64)), 0);
    return g;
  }

  // Whether the grid covers anything at all.
  [[nodiscard]] bool in_use() const { return side_ != 0; }

  // Whether (a, b) lies inside the grid; negative coordinates never do.
  [[nodiscard]] bool covers(std::int64_t a, std::int64_t b) const {
    return (static_cast<std::uint64_t>(a) | static_cast<std::uint64_t>(b)) < side_;
  }

  // The bit of a covered pair.
  [[nodiscard]] bool test(std::int64_t a, std::int64_t b) const {
    const std::size_t c = cell(a, b);
    return ((words_[c / 64] >> (c % 64)) & 1U) != 0;
  }
  void set(std::int64_t a, std::int64_t b) {
    const std::size_t c = cell(a, b);
    words_[c / 64] |= std::uint64_t{1} << (c % 64);
  }

  // The number of bits set.
  [[nodiscard]] std::size_t count() const {
    std::size_t n = 0;
    for (const std::uint64_t w : words_) {
      n += static_cast<std::size_t>(std::popcount(w));
    }
    return n;
  }

 private:
  static constexpr std::uint64_t floor_bits = std::uint64_t{1} << 22;

  [[nodiscard]] std::size_t cell(std::int64_t a, std::int64_t b) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(a) << shift_) |
                                    static_cast<std::uint64_t>(b));
  }

  // The side, a power of two, or 0 when the grid covers nothing.
  std::uint64_t side_ = 0;
  // log2 of side_.
  unsigned shift_ = 0;
  // side_ * side_ bits (at least one word), bit (a << shift_ | b) for (a, b).
  std::vector<std::uint64_t> words_;
};

}  // namespace pushrelabel
