// Three-valued result of the integer and rational comparisons.
#pragma once

namespace pushrelabel {

enum class Comparison { Eq, Lt, Gt };

}  // namespace pushrelabel
