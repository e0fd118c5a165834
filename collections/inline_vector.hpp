// A list that only grows, held in place while it is short.
//
// A filter collects the elements it keeps before it builds their tree; the
// engine filters at every step, mostly down to a few elements, so those stay
// off the heap. Past the inline capacity every element moves to a vector.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace pushrelabel {

template <class T, std::size_t inline_capacity>
class InlineVector {
 public:
  void push(const T& x) {
    if (count_ < inline_capacity) {
      few_[count_] = x;
    } else {
      if (count_ == inline_capacity) {
        many_.assign(few_.begin(), few_.end());
      }
      many_.push_back(x);
    }
    ++count_;
  }

  // Every element pushed, in order.
  [[nodiscard]] std::span<const T> elements() const {
    return count_ <= inline_capacity ? std::span<const T>(few_.data(), count_)
                                     : std::span<const T>(many_);
  }

 private:
  // The first elements, while count_ <= inline_capacity; uninitialised past
  // count_.
  std::array<T, inline_capacity> few_;
  // The number of elements pushed.
  std::size_t count_ = 0;
  // Every element, once there are more than inline_capacity.
  std::vector<T> many_;
};

}  // namespace pushrelabel
