// The coordinate records every operation takes and returns. On geographic sides x is the longitude and y
// the latitude, in radians; z is a height and t a time. Plain values, freely copied.
#pragma once

namespace meridra::engine {

struct Coord2 {
  double x = 0;
  double y = 0;
  bool operator==(const Coord2&) const = default;
};

struct Coord3 {
  double x = 0;
  double y = 0;
  double z = 0;
  bool operator==(const Coord3&) const = default;
};

struct Coord4 {
  double x = 0;
  double y = 0;
  double z = 0;
  double t = 0;
  bool operator==(const Coord4&) const = default;
};

}  // namespace meridra::engine
