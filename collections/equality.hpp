// The vertex and edge equality records, each as a boolean (eqb) and as a
// two-valued decision (equal).
#pragma once

#include "collections/types.hpp"

namespace pushrelabel {

enum class EqDecision { Equal, Different };

struct Nat {
  [[nodiscard]] static constexpr bool eqb(Vertex n, Vertex m) { return n == m; }
  // The answer of the simultaneous descent towards 0, which for natural
  // numbers is plain equality: no need to descend n times.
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
