#include "crs/superseded_generations.hpp"

#include <algorithm>

namespace meridra::crs {

SupersededSet superseded_generations(const std::vector<Supersession>& supersessions) {
  SupersededSet out;
  // A record superseded elsewhere alone stays at 0; one superseded between its own datums is settled below.
  for (const Supersession& s : supersessions) out.emplace(s.superseded, 0);
  for (const Supersession& s : supersessions) {
    if (!s.elsewhere) out[s.superseded] = kLastGeneration;
  }
  // Shortest chains first: a pass settles every record one supersession further from a current one, so
  // the passes end within as many rounds as the longest shortest chain, and a circle stays unsettled.
  for (bool changed = true; changed;) {
    changed = false;
    for (const Supersession& s : supersessions) {
      if (s.elsewhere) continue;
      const auto successor = out.find(s.replacement);
      const int after = successor == out.end() ? 0 : successor->second;
      const int generation = std::min<int>(after + 1, kLastGeneration);
      std::uint8_t& own = out[s.superseded];
      if (generation < own) {
        own = static_cast<std::uint8_t>(generation);
        changed = true;
      }
    }
  }
  return out;
}

std::uint8_t generation_in(const SupersededSet& superseded, const SupersededOperation& record) {
  const auto found = superseded.find(record);
  return found == superseded.end() ? 0 : found->second;
}

SupersededMarks marks_in(const SupersededSet& superseded, const SupersededOperation& record) {
  const auto found = superseded.find(record);
  if (found == superseded.end()) return {};
  return {found->second, found->second == 0};
}

}  // namespace meridra::crs
