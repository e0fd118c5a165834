// libFuzzer target: gpr and gpr_trace on decoded networks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "testkit/engine_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = pushrelabel::testkit::check_engine(std::span(data, size));
  if (!failure.empty()) {
    std::fprintf(stderr, "fuzz_engine: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
