/*
 * Reports a failed index check on stderr, which is not fully buffered, before aborting the
 * process.
 */
#include "frame/arrays.h"

#include <cstdio>
#include <cstdlib>

namespace varnos {

[[noreturn]] void array_index_failure(long index, long lower, long upper, int dimension) {
  std::fprintf(stderr, "array index %ld outside bounds %ld..%ld in dimension %d\n", index, lower, upper,
               dimension);
  std::abort();
}

}  // namespace varnos
