#include "bin/run.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "bin/printers.hpp"
#include "bin/prnat.hpp"

namespace pushrelabel::program {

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
  // Nothing writes to the error formatter, so this only flushes standard
  // error; it stays, after the standard formatter's flush, so that anything
  // ever held there reaches standard error after all of the result text has
  // reached standard output.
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

int fatal(std::FILE* err, Formatter& std_formatter, const char* what) {
  (void)std_formatter.flush();
  std::fprintf(err, "Fatal error: exception %s\n", what);
  std::fflush(err);
  return 2;
}

namespace {

// std::set_terminate takes a plain function, so the handler finds where to
// report here.
FatalOnTerminate::Target terminate_target;

[[noreturn]] void end_on_terminate() {
  // A terminate while reporting one ends at once.
  static bool reporting = false;
  const FatalOnTerminate::Target target = terminate_target;
  if (!reporting && target.err != nullptr) {
    reporting = true;
    // Nothing here needs memory: the current exception is only rethrown,
    // main's standard output has its buffer from the start and standard
    // error has none. The formatter's held pieces are whole, since its write
    // changes nothing before its allocation has succeeded.
    const char* what = "terminate called without an active exception";
    if (std::current_exception() != nullptr) {
      try {
        throw;
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
        what = "unknown";
      }
    }
    (void)fatal(target.err, *target.std_formatter, what);
  }
  std::_Exit(2);
}

}  // namespace

FatalOnTerminate::FatalOnTerminate(std::FILE* err, Formatter& std_formatter)
    : previous_handler_(std::set_terminate(end_on_terminate)), previous_target_(terminate_target) {
  terminate_target = {err, &std_formatter};
}

FatalOnTerminate::~FatalOnTerminate() {
  terminate_target = previous_target_;
  std::set_terminate(previous_handler_);
}

}  // namespace pushrelabel::program
