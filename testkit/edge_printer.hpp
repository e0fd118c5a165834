// The one text form of an edge in failure output, "(from, to)" as the
// program prints it: str() for the messages the checks build, PrintTo for
// gtest.
#pragma once

#include <ostream>
#include <string>

#include "collections/types.hpp"
#include "testkit/wide.hpp"

namespace pushrelabel {

namespace testkit {
[[nodiscard]] inline std::string str(const Edge& e) {
  return joined({"(", str(e.from), ", ", str(e.to), ")"});
}
}  // namespace testkit

inline void PrintTo(const Edge& e, std::ostream* os) {
  *os << testkit::str(e);
}

}  // namespace pushrelabel
