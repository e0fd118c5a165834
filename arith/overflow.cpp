/*
 * Builds and throws the overflow error, which keeps the operation name's pointer, not a copy.
 */
#include "arith/overflow.hpp"

namespace pushrelabel {

ArithOverflow::ArithOverflow(const char* op)
    : std::overflow_error(std::string("integer overflow in ") + op), operation(op) {}

void throw_overflow(const char* operation) {
  throw ArithOverflow(operation);
}

}  // namespace pushrelabel
