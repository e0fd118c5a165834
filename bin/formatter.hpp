// The standard formatter: the one writer of the result text.
//
// It holds everything written to it while fewer than 78 characters are
// pending; the piece that brings the pending width to 78 or more hands on
// every pending piece, in order, and from then on each piece goes to the
// stream as it is written. Text written to the same stream directly
// therefore lands after what has been handed on and before what is still
// held: that is why the timing line follows a result text of 78 characters
// or more but precedes a shorter one, such as the empty result's single line
// break. No line is ever broken, joined or indented.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pushrelabel {

class Formatter {
 public:
  static constexpr std::int64_t margin = 78;

  explicit Formatter(std::FILE* out) : out_(out) {}

  // Appends a piece of text; its width is its length.
  void write(std::string_view piece);
  // The run's call at the end of its printing. It hands nothing on, and
  // must not: a result text shorter than the margin comes after the timing
  // line only because it is still held when the run writes that line.
  void close_box() {}
  // Hands on everything pending, flushes the stream and holds again from
  // the full margin. Returns false when the stream reports an error.
  bool flush();

  // Whether the formatter holds what is written to it (nothing has been
  // handed on since its creation or its last flush).
  [[nodiscard]] bool holding() const { return holding_; }

 private:
  void hand_on(std::string_view piece);
  // Hands on every pending piece, in the order written.
  void hand_on_pending();

  std::FILE* out_;
  // True from creation, and again after each flush, until the pending width
  // reaches the space left.
  bool holding_ = true;
  // Pieces held, in the order written; empty while not holding.
  std::vector<std::string> pending_;
  // Total width of pending_.
  std::int64_t pending_width_ = 0;
  // The margin less the width of everything handed on since the last flush;
  // line breaks do not restore it, so it can go below zero.
  std::int64_t space_left_ = margin;
};

}  // namespace pushrelabel
