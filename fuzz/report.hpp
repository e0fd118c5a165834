// What a fuzz target does with a check's verdict: nothing for "", otherwise
// the failure on standard error, "<target>: <failure>" (run.sh looks for
// that prefix), and an abort, which libFuzzer reports with the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pushrelabel {

inline int report(const char* target, const std::string& failure) {
  if (!failure.empty()) {
    std::fprintf(stderr, "%s: %s\n", target, failure.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace pushrelabel
