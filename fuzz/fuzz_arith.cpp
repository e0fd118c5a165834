// libFuzzer target: the exact arithmetic against 128-bit references.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "testkit/arith_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = pushrelabel::testkit::check_arith(std::span(data, size));
  if (!failure.empty()) {
    std::fprintf(stderr, "fuzz_arith: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
