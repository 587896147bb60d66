/*
 * Throws InvariantError for a failed check; a null or empty text gets a stock message.
 */
#include "common/invariant.hpp"

namespace meridra::common {

void invariant_failed(const char* text, const char* file, int line) {
  (void)file;
  (void)line;
  throw InvariantError(text != nullptr && *text != '\0' ? text : "internal invariant broken");
}

}  // namespace meridra::common
