// libFuzzer target: gpr and gpr_trace on decoded networks.
#include <cstddef>
#include <cstdint>
#include <span>

#include "report.hpp"
#include "testkit/engine_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return pushrelabel::report("fuzz_engine",
                             pushrelabel::testkit::check_engine(std::span(data, size)));
}
