// The standard formatter: the one writer of the result text.
//
// It holds everything written to it while fewer than 78 characters are
// pending behind its outer box's opening; the piece that brings the pending
// width to 78 or more releases the box and every pending piece, in order,
// and from then on each piece goes to the stream as it is written. Text
// written to the same stream directly therefore lands after what has been
// handed on and before what is still held. No line is ever broken.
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
  // Closes a box; with only the outer box open this does nothing.
  void close_box() {}
  // Hands on everything pending, flushes the stream and starts over with a
  // new pending outer box. Returns false when the stream reports an error.
  bool flush();

  // Whether the outer box's opening is still pending (the formatter holds).
  [[nodiscard]] bool holding() const { return box_pending_; }

 private:
  void hand_on(std::string_view piece);
  // Hands on every pending piece, in the order written.
  void hand_on_pending();

  std::FILE* out_;
  // The outer box's opening is the front pending item; everything written
  // since is in pending_.
  bool box_pending_ = true;
  // Pieces held behind the pending box, in the order written; empty once
  // the box has been handed on.
  std::vector<std::string> pending_;
  // Total width of pending_ (the box's opening has width 0).
  std::int64_t pending_width_ = 0;
  // The margin less the width of everything handed on so far; it goes on
  // shrinking across line breaks.
  std::int64_t space_left_ = margin;
};

}  // namespace pushrelabel
