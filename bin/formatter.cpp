#include "bin/formatter.hpp"

namespace pushrelabel {

void Formatter::write(std::string_view piece) {
  if (!box_pending_) {
    hand_on(piece);
    return;
  }
  pending_.emplace_back(piece);
  pending_width_ += static_cast<std::int64_t>(piece.size());
  if (pending_width_ < space_left_) {
    return;
  }
  // Handing on the outer box's opening writes nothing: it opens at column 0,
  // far below the 68 columns past which an opening breaks the line.
  box_pending_ = false;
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
  box_pending_ = true;
  space_left_ = margin;
  return std::fflush(out_) == 0 && std::ferror(out_) == 0;
}

}  // namespace pushrelabel
