// The program's run: the printed run, the timed run, and the end of the
// process with its flushes and exit status.
#pragma once

#include <cstdio>
#include <exception>
#include <utility>

#include "bin/example_network.hpp"
#include "bin/formatter.hpp"

namespace pushrelabel::program {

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

// The fatal ending: what is pending on standard output (the formatter's
// held text, then the stream) is flushed and "Fatal error: exception <what>"
// goes to err. Gives the exit status 2.
[[nodiscard]] int fatal(std::FILE* err, Formatter& std_formatter, const char* what);

// While it lives, std::terminate ends the process through `fatal` with
// status 2 instead of aborting. The runtime calls terminate where no
// exception can reach a handler: when memory is so short that not even the
// exception object can be allocated, and when an exception escapes where
// none may. The previous handler is back when it ends.
class FatalOnTerminate {
 public:
  FatalOnTerminate(std::FILE* err, Formatter& std_formatter);
  ~FatalOnTerminate();
  FatalOnTerminate(const FatalOnTerminate&) = delete;
  FatalOnTerminate& operator=(const FatalOnTerminate&) = delete;

  // Where a terminate reports: nothing when no guard is alive.
  struct Target {
    std::FILE* err = nullptr;
    Formatter* std_formatter = nullptr;
  };

 private:
  std::terminate_handler previous_handler_;
  Target previous_target_;
};

// Runs body and ends the process's way: an escaped exception, or a
// terminate, flushes what is pending on standard output and gives "Fatal
// error: exception <what>" on standard error and status 2.
template <class Body>
[[nodiscard]] int guarded(std::FILE* out, std::FILE* err, Formatter& std_formatter,
                          Formatter& err_formatter, Body&& body) {
  const FatalOnTerminate on_terminate(err, std_formatter);
  try {
    std::forward<Body>(body)();
  } catch (const std::exception& e) {
    return fatal(err, std_formatter, e.what());
  } catch (...) {
    return fatal(err, std_formatter, "unknown");
  }
  return finish(out, err, std_formatter, err_formatter);
}

}  // namespace pushrelabel::program
