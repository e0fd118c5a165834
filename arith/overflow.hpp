// Overflow-checked machine-integer steps of the exact arithmetic.
//
// Every signed sum, product and negation that the arithmetic stores goes
// through these helpers: a result outside std::int64_t throws ArithOverflow
// naming the operation, so a value is either exact or not produced at all.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pushrelabel {

struct ArithOverflow : std::overflow_error {
  explicit ArithOverflow(const char* operation);
  // The name of the operation whose result left the integer range.
  const char* operation;
};

// Out of line so the checked steps stay small enough to inline everywhere.
[[noreturn]] void throw_overflow(const char* operation);

[[nodiscard]] inline std::int64_t checked_add(std::int64_t a, std::int64_t b,
                                              const char* operation) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) {
    throw_overflow(operation);
  }
  return r;
}

[[nodiscard]] inline std::int64_t checked_sub(std::int64_t a, std::int64_t b,
                                              const char* operation) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) {
    throw_overflow(operation);
  }
  return r;
}

[[nodiscard]] inline std::int64_t checked_mul(std::int64_t a, std::int64_t b,
                                              const char* operation) {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) {
    throw_overflow(operation);
  }
  return r;
}

[[nodiscard]] inline std::int64_t checked_neg(std::int64_t a, const char* operation) {
  return checked_sub(0, a, operation);
}

}  // namespace pushrelabel
