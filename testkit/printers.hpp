// The one text form of each of the arithmetic's values in failure output:
// str() for the messages the checks build, PrintTo for gtest, which finds it
// next to the type.
#pragma once

#include <ostream>
#include <string>

#include "arith/comparison.hpp"
#include "arith/pos.hpp"
#include "arith/q.hpp"
#include "arith/z.hpp"
#include "testkit/rat.hpp"
#include "testkit/wide.hpp"

namespace pushrelabel {

namespace testkit {

// "{num; den}": the two fields as stored.
[[nodiscard]] inline std::string str(const Q& q) {
  return joined({"{", str(q.num), "; ", str(q.den), "}"});
}
// "(g, (x, y))".
[[nodiscard]] inline std::string str(const Gcd& r) {
  return joined({"(", str(r.g), ", (", str(r.x), ", ", str(r.y), "))"});
}
[[nodiscard]] inline std::string str(const Z::WideGcd& r) {
  return joined({"(", str(i128{r.g}), ", (", str(r.x), ", ", str(r.y), "))"});
}
[[nodiscard]] inline std::string str(Comparison k) {
  return k == Comparison::Eq ? "Eq" : k == Comparison::Lt ? "Lt" : "Gt";
}
[[nodiscard]] inline std::string str(bool b) {
  return b ? "true" : "false";
}

inline void PrintTo(const Rat& r, std::ostream* os) {
  *os << str(r);
}

}  // namespace testkit

inline void PrintTo(const Q& q, std::ostream* os) {
  *os << testkit::str(q);
}
inline void PrintTo(const Gcd& r, std::ostream* os) {
  *os << testkit::str(r);
}
inline void PrintTo(Comparison k, std::ostream* os) {
  *os << testkit::str(k);
}

namespace Z {
inline void PrintTo(const WideGcd& r, std::ostream* os) {
  *os << testkit::str(r);
}
}  // namespace Z

}  // namespace pushrelabel
