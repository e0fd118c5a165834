#include "bin/run.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "bin/printers.hpp"
#include "bin/prnat.hpp"

namespace program {

double cpu_time() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void write_timing_line(std::FILE* out, double milliseconds) {
  std::fprintf(out, "Ajakulu: %.6fms\n", milliseconds);
}

void info(Formatter& std_formatter, const ExampleNetwork& g) {
  pp_formatter(std_formatter, PRNat::gpr(g));
  std_formatter.close_box();
}

void run(std::FILE* out, Formatter& std_formatter) {
  const ExampleNetwork fN2 = build_sample_networks();
  info(std_formatter, fN2);
  time(
      out, [](const ExampleNetwork& g) { return PRNat::gpr(g); }, fN2);
}

int finish(std::FILE* out, std::FILE* err, Formatter& std_formatter, Formatter& err_formatter) {
  bool written = std_formatter.flush();
  (void)err_formatter.flush();
  written = std::fflush(out) == 0 && written;
  std::fflush(err);
  if (!written) {
    const int code = errno;
    std::fprintf(err, "main: cannot write standard output: %s\n",
                 code != 0 ? std::strerror(code) : "write error");
    std::fflush(err);
    return 2;
  }
  return 0;
}

}  // namespace program
