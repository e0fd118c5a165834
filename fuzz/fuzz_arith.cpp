// libFuzzer target: the exact arithmetic against 128-bit references.
#include <cstddef>
#include <cstdint>
#include <span>

#include "report.hpp"
#include "testkit/arith_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return pushrelabel::report("fuzz_arith",
                             pushrelabel::testkit::check_arith(std::span(data, size)));
}
