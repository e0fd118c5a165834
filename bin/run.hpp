// The program's run: the printed run, the timed run, and the end of the
// process with its flushes and exit status.
#pragma once

#include <cstdio>
#include <exception>
#include <utility>

#include "bin/example_network.hpp"
#include "bin/formatter.hpp"

namespace program {

// Processor time of this process (user + system), in seconds.
[[nodiscard]] double cpu_time();

// The printed run: gpr on the network, written through the formatter.
void info(Formatter& std_formatter, const ExampleNetwork& g);

// "Ajakulu: <ms in fixed point, six decimals>ms\n", to the stream directly.
void write_timing_line(std::FILE* out, double milliseconds);

// The timed run: the processor time around op(arg) alone, then the timing
// line.
template <class Op, class Arg>
void time(std::FILE* out, Op&& op, const Arg& arg) {
  const double t0 = cpu_time();
  (void)std::forward<Op>(op)(arg);
  const double t1 = cpu_time();
  write_timing_line(out, (t1 - t0) * 1000.0);
}

// The whole run: networks, printed run, timed run.
void run(std::FILE* out, Formatter& std_formatter);

// The end of the process: the standard formatter, then the one on standard
// error, then both streams. Gives the exit status: 0, or 2 (with one line
// on standard error) when standard output could not be written.
[[nodiscard]] int finish(std::FILE* out, std::FILE* err, Formatter& std_formatter,
                         Formatter& err_formatter);

// Runs body and ends the process's way: an escaped exception flushes what
// is pending on standard output and gives "Fatal error: exception <what>"
// on standard error and status 2.
template <class Body>
[[nodiscard]] int guarded(std::FILE* out, std::FILE* err, Formatter& std_formatter,
                          Formatter& err_formatter, Body&& body) {
  const auto fatal = [&](const char* what) {
    (void)std_formatter.flush();
    std::fprintf(err, "Fatal error: exception %s\n", what);
    std::fflush(err);
    return 2;
  };
  try {
    std::forward<Body>(body)();
  } catch (const std::exception& e) {
    return fatal(e.what());
  } catch (...) {
    return fatal("unknown");
  }
  return finish(out, err, std_formatter, err_formatter);
}

}  // namespace program
