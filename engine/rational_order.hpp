// The rational orders and the list sum that every engine instance carries.
//
// They compare values, not representations: {1; 2} and {2; 4} are neither
// QLt of each other and each is QLe of the other. QSumList never reduces:
// its denominator is the product of all the elements' denominators.
#pragma once

#include <variant>

#include "arith/comparison.hpp"
#include "arith/q.hpp"
#include "collections/folds.hpp"

namespace pushrelabel {

// A rational extended by a top element above every finite value.
struct Fin {
  Q value;
};
struct Inf {};
using QInf = std::variant<Fin, Inf>;

enum class QLtWitness { IsLt, NotLt };

[[nodiscard]] inline bool QLt(const Q& x, const Q& y) {
  return qlt_le_dec(x, y);
}

// x <= y, decided as "y is not below x".
[[nodiscard]] inline bool QLe(const Q& x, const Q& y) {
  return !qlt_le_dec(y, x);
}

[[nodiscard]] inline bool QInfLt(const QInf& a, const QInf& b) {
  if (std::holds_alternative<Inf>(a)) {
    return false;
  }
  if (std::holds_alternative<Inf>(b)) {
    return true;
  }
  return QLt(std::get<Fin>(a).value, std::get<Fin>(b).value);
}

[[nodiscard]] inline QLtWitness QLt_spec(const Q& x, const Q& y) {
  return qlt_le_dec(x, y) ? QLtWitness::IsLt : QLtWitness::NotLt;
}

// x1 + (x2 + (... + (xn + 0))): the last element meets zero first.
template <class List>
[[nodiscard]] Q QSumList(const List& list) {
  return fold_right([](const Q& x, const Q& acc) { return qplus(x, acc); }, q_zero, list);
}

// The minimum by qcompare; on equal values the first argument.
[[nodiscard]] inline Q qmin(const Q& a, const Q& b) {
  return qcompare(a, b) == Comparison::Gt ? b : a;
}

}  // namespace pushrelabel
