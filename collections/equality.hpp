// The vertex and edge equality records, each as a boolean (eqb) and as a
// two-valued decision (equal).
#pragma once

#include "collections/types.hpp"

namespace pushrelabel {

enum class EqDecision { Equal, Different };

struct Nat {
  [[nodiscard]] static constexpr bool eqb(Vertex n, Vertex m) { return n == m; }
  // The same equality as eqb, given as a decision.
  [[nodiscard]] static constexpr EqDecision equal(Vertex n, Vertex m) {
    return n == m ? EqDecision::Equal : EqDecision::Different;
  }
};

struct Tuple {
  [[nodiscard]] static constexpr bool eqb(const Edge& a, const Edge& b) {
    return Nat::eqb(a.from, b.from) && Nat::eqb(a.to, b.to);
  }
  // The to ends are compared only when the from ends are equal.
  [[nodiscard]] static constexpr EqDecision equal(const Edge& a, const Edge& b) {
    if (Nat::equal(a.from, b.from) == EqDecision::Different) {
      return EqDecision::Different;
    }
    return Nat::equal(a.to, b.to);
  }
};

}  // namespace pushrelabel
