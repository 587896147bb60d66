/*
 * Fills a span from getrandom on Linux, elsewhere from std::random_device.
 */
#include "common/os_random.hpp"

#include <cerrno>
#include <random>

#if defined(__linux__)
#include <sys/random.h>
#endif

namespace meridra::common {

bool fill_os_random(std::span<std::uint8_t> out) noexcept {
#if defined(__linux__)
  std::size_t done = 0;
  while (done < out.size()) {
    // May give fewer bytes than asked, so the next call resumes at `done`.
    ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
#else
  try {
    std::random_device rd;
    for (std::size_t i = 0; i < out.size();) {
      unsigned int word = rd();
      // Five bytes take four from one word and one from the next.
      for (int b = 0; b < 4 && i < out.size(); ++b, ++i) out[i] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    return true;
  } catch (...) {
    // An exception leaving this noexcept function would end the process.
    return false;
  }
#endif
}

}  // namespace meridra::common
