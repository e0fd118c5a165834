// Left and right folds over lists, in constant stack space.
#pragma once

#include <iterator>
#include <ranges>
#include <utility>

namespace pushrelabel {

// f(... f(f(init, x1), x2) ..., xn); f takes (accumulator, element).
template <class F, std::ranges::input_range List, class Acc>
[[nodiscard]] constexpr Acc fold_left(F&& f, const List& list, Acc init) {
  for (const auto& x : list) {
    init = f(std::move(init), x);
  }
  return init;
}

// f(x1, f(x2, ... f(xn, init) ...)); f takes (element, accumulator). The
// list is walked from its last element, so f sees the same calls in the same
// order as the nested definition without nesting them.
template <class F, std::ranges::bidirectional_range List, class Acc>
[[nodiscard]] constexpr Acc fold_right(F&& f, Acc init, const List& list) {
  for (auto it = std::ranges::end(list); it != std::ranges::begin(list);) {
    --it;
    init = f(*it, std::move(init));
  }
  return init;
}

}  // namespace pushrelabel
