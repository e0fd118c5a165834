// main: the maximum flow of the built-in example network, its flows,
// excesses and labels, and the processor time of a second computation.
#include <cstdio>

#include "bin/formatter.hpp"
#include "bin/run.hpp"

int main() {
  // Fully buffered even on a terminal, as on a file or a pipe, so that the
  // text reaches the descriptor the same way wherever it goes: when the
  // buffer of BUFSIZ bytes fills, and at the end of the process. The
  // example's text is far below BUFSIZ, so all of it goes out at the end.
  static char buffer[BUFSIZ];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  pushrelabel::Formatter std_formatter(stdout);
  pushrelabel::Formatter err_formatter(stderr);
  return pushrelabel::program::guarded(stdout, stderr, std_formatter, err_formatter,
                                       [&] { pushrelabel::program::run(stdout, std_formatter); });
}
