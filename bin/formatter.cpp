#include "bin/formatter.hpp"

namespace pushrelabel {

void Formatter::write(std::string_view piece) {
  if (!holding_) {
    hand_on(piece);
    return;
  }
  pending_.emplace_back(piece);
  pending_width_ += static_cast<std::int64_t>(piece.size());
  if (pending_width_ < space_left_) {
    return;
  }
  // The threshold is reached: everything held goes out in order, and every
  // later piece as it is written.
  holding_ = false;
  hand_on_pending();
}

void Formatter::hand_on_pending() {
  for (const std::string& p : pending_) {
    hand_on(p);
  }
  pending_.clear();
  pending_width_ = 0;
}

void Formatter::hand_on(std::string_view piece) {
  std::fwrite(piece.data(), 1, piece.size(), out_);
  space_left_ -= static_cast<std::int64_t>(piece.size());
}

bool Formatter::flush() {
  hand_on_pending();
  holding_ = true;
  space_left_ = margin;
  return std::fflush(out_) == 0 && std::ferror(out_) == 0;
}

}  // namespace pushrelabel
