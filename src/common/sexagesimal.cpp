#include "common/sexagesimal.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "common/numbers.hpp"

namespace meridra::common {

double dms_packed_to_degrees(double x) {
  if (!std::isfinite(x)) return x;
  std::string text = format_fixed(std::fabs(x), 12);
  std::size_t dot = text.find('.');
  // Degrees, minutes and seconds all come from the same rounded text, so a value just below an integer
  // (9.9999999999996 reads "10.000000000000") gives that integer, not one less.
  double degrees = parse_double(std::string_view(text).substr(0, dot)).value_or(0.0);
  std::string_view frac = dot == std::string::npos ? std::string_view() : std::string_view(text).substr(dot + 1);
  double minutes = parse_double(frac.substr(0, std::min<std::size_t>(2, frac.size()))).value_or(0.0);
  std::string_view sec_text = frac.size() > 2 ? frac.substr(2) : std::string_view();
  double seconds = parse_double(sec_text).value_or(0.0);
  if (sec_text.size() > 2) seconds /= std::pow(10.0, static_cast<double>(sec_text.size() - 2));
  double r = degrees + minutes / 60.0 + seconds / 3600.0;
  return x < 0 ? -r : r;
}

}  // namespace meridra::common
