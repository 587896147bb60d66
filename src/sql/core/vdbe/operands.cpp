/*
 * Turns operand enums into fixed names and packs an affinity letter into, or reads it out of, a
 * comparison's flag word. The name functions return string literals, so callers neither free nor
 * copy them.
 */
#include "sql/core/vdbe/operands.hpp"

namespace quorl::core::vdbe {

const char* cookie_name(Cookie c) noexcept {
  switch (c) {
    case Cookie::SchemaVersion: return "SchemaVersion";
    case Cookie::DatabaseFormat: return "DatabaseFormat";
    case Cookie::DefaultPageCacheSize: return "DefaultPageCacheSize";
    case Cookie::LargestRootPageNumber: return "LargestRootPageNumber";
    case Cookie::DatabaseTextEncoding: return "DatabaseTextEncoding";
    case Cookie::UserVersion: return "UserVersion";
    case Cookie::IncrementalVacuum: return "IncrementalVacuum";
    case Cookie::ApplicationId: return "ApplicationId";
  }
  // Reached only by a value outside the enumerators, such as a cast 0; with no default case,
  // compilers can warn when a new enumerator lacks a name.
  return "Unknown";
}

const char* sort_direction_name(SortDirection d) noexcept { return d == SortDirection::Desc ? "Desc" : "Asc"; }

const char* savepoint_action_name(SavepointAction a) noexcept {
  switch (a) {
    case SavepointAction::Begin: return "Begin";
    case SavepointAction::Release: return "Release";
    case SavepointAction::RollbackTo: return "RollbackTo";
  }
  // An out-of-range value reads as Begin, so the text alone can't reveal it.
  return "Begin";
}

const char* halt_action_name(HaltAction a) noexcept {
  switch (a) {
    case HaltAction::Abort: return "Abort";
    case HaltAction::Fail: return "Fail";
    case HaltAction::Rollback: return "Rollback";
  }
  return "Abort";
}

const char* checkpoint_mode_name(CheckpointMode m) noexcept {
  switch (m) {
    case CheckpointMode::Passive: return "Passive";
    case CheckpointMode::Full: return "Full";
    case CheckpointMode::Restart: return "Restart";
    case CheckpointMode::Truncate: return "Truncate";
  }
  return "Passive";
}

CmpInsFlags CmpInsFlags::with_affinity(Affinity a) const noexcept {
  // The old letter is cleared first, since OR alone would merge two letters: bits 0x90 with letter
  // 0x43 give 0xD3.
  return {(bits & ~kAffinityMask) | static_cast<unsigned char>(affinity_letter(a))};
}

Affinity CmpInsFlags::affinity() const noexcept {
  // Masking drops the NULL flags before the lookup: 0xD3 gives back 0x43.
  return affinity_from_letter(static_cast<char>(bits & kAffinityMask)).value_or(Affinity::Blob);
}

}  // namespace quorl::core::vdbe
