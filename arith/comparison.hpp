// Three-valued result of the integer and rational comparisons.
#pragma once

enum class Comparison { Eq, Lt, Gt };
