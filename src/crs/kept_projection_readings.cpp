#include "crs/kept_projection_readings.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/kept_by_text.hpp"
#include "crs/conversion_reading.hpp"

namespace meridra::crs {

namespace {

using Reading = std::shared_ptr<const KeptReading>;

using Kept = common::KeptByText<Reading, kKeptReadingsCapacity>;

Kept& kept() {
  static Kept* k = new Kept();  // never destroyed: CRSs may be read while the interpreter exits
  return *k;
}

// Whether the step's set-up could hang on anything but its entries: a key naming a file ("grids",
// "nadgrids", "geoidgrids", "file", "init"), or a value holding "=", which a text written from the step
// would read as such a key.
bool names_file(const engine::ParamList& step) {
  for (const engine::ParamEntry& e : step.entries()) {
    const std::string_view key = e.key;
    if (key.ends_with("grids") || key.ends_with("file") || key.ends_with("init")) return true;
    if (e.value.has_value() && e.value->find('=') != std::string::npos) return true;
  }
  return false;
}

// Writes the part at `at`, led by its length, and gives the place after it.
char* put_part(char* at, std::string_view part) {
  const auto n = static_cast<std::uint32_t>(part.size());
  std::memcpy(at, &n, sizeof n);
  at += sizeof n;
  if (!part.empty()) std::memcpy(at, part.data(), part.size());
  return at + part.size();
}

// Every entry as written, each part led by its length and a value by a mark (so no two steps make one
// key), then every number of the figure to the bit: a reading hangs on nothing else. Written in place in
// `room` where it fits (a step of a CRS's text nearly always does: its key is looked up, and copied only
// where the reading is kept), else in `heap`; the view is of the one written.
std::string_view key_of(const engine::ParamList& step, const engine::Ellipsoid& f, std::span<char> room,
                        std::string& heap) {
  // A missing literal is told from any number by the flags after the numbers.
  const double numbers[] = {f.a,   f.b,  f.ra,     f.rb,      f.alpha, f.e,   f.es,
                            f.e2,  f.e2s, f.e3,   f.e3s,     f.one_es, f.rone_es, f.f,
                            f.f2,  f.n,  f.rf,     f.rf2,     f.rn,    f.literal_rf.value_or(0),
                            f.literal_b.value_or(0), f.literal_f.value_or(0)};
  const char literals[] = {f.literal_rf.has_value() ? '1' : '0', f.literal_b.has_value() ? '1' : '0',
                           f.literal_f.has_value() ? '1' : '0'};
  constexpr std::size_t kLength = sizeof(std::uint32_t);
  std::size_t size = sizeof numbers + sizeof literals;
  for (const engine::ParamEntry& e : step.entries()) {
    size += kLength + e.key.size() + 1 + (e.value.has_value() ? kLength + e.value->size() : 0);
  }
  char* start = room.data();
  if (size > room.size()) {
    heap.resize(size);
    start = heap.data();
  }
  char* at = start;
  for (const engine::ParamEntry& e : step.entries()) {
    at = put_part(at, e.key);
    *at++ = e.value.has_value() ? '=' : ';';
    if (e.value.has_value()) at = put_part(at, *e.value);
  }
  std::memcpy(at, numbers, sizeof numbers);
  std::memcpy(at + sizeof numbers, literals, sizeof literals);
  return std::string_view(start, size);
}

std::vector<std::string> keys_set_up_from(const engine::ProjectionReading& reading) {
  std::vector<std::string> keys = reading.keys;
  const engine::ProjectionTrace& trace = reading.trace;
  const auto add = [&](bool read, std::string_view key) {
    if (read && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.emplace_back(key);
  };
  add(trace.phi0_read, "lat_0");
  add(trace.k0_read, "k_0");
  add(trace.k0_read, "k");
  add(trace.lam0_read, "lon_0");
  add(trace.x0_read, "x_0");
  add(trace.y0_read, "y_0");
  return keys;
}

}  // namespace

KeptReading::KeptReading(engine::ProjectionReading reading)
    : reading_(std::move(reading)), depends_on_(keys_set_up_from(reading_)) {}

std::vector<ConversionParameter> KeptReading::parameters_in_use(const Conversion& conversion,
                                                                std::string_view method_name) const {
  {
    const std::lock_guard lock(mutex_);
    for (const InUse& in_use : in_use_) {
      if (in_use.method == conversion.method && in_use.method_name == method_name) return in_use.parameters;
    }
  }
  std::vector<ConversionParameter> made = crs::parameters_in_use(conversion, method_name, reading_);
  const std::lock_guard lock(mutex_);
  // Another method name for one step is rare (an "+axis=wsu" beside the same entries): a few are kept.
  if (in_use_.size() < 4) in_use_.push_back(InUse{conversion.method, std::string(method_name), made});
  return made;
}

void forget_kept_projection_readings() { kept().clear(); }

engine::OpResult<Reading> kept_projection_reading(const engine::ParamList& step, const engine::Ellipsoid& figure) {
  const bool may_keep = !names_file(step);
  std::array<char, 512> room;
  std::string heap;
  std::string_view key;
  if (may_keep) {
    key = key_of(step, figure, room, heap);
    if (std::optional<Reading> found = kept().find(key)) return std::move(*found);
  }
  MERIDRA_TRY(engine::ProjectionReading reading, engine::read_projection(step, figure));
  Reading fresh = std::make_shared<const KeptReading>(std::move(reading));
  if (!may_keep) return fresh;
  // A thread that read the same step meanwhile kept the same reading: the first kept stays.
  return kept().keep(std::string(key), std::move(fresh));
}

}  // namespace meridra::crs
