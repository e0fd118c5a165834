// The checks behind the fuzz targets, shared with the regression test that
// replays the corpus: each takes one input and returns "" or the first
// failure found, so a fuzzer aborts on it and a test reports it.
#pragma once

#include "fuzz/arith_checks.hpp"
#include "fuzz/engine_checks.hpp"

namespace pushrelabel {}  // namespace pushrelabel
