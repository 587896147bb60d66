#include "sql/core/functions/pattern_match.hpp"

#include <re2/re2.h>

#include <optional>
#include <string>
#include <unordered_map>

#include "common/utf8.hpp"
#include "sql/core/functions/pattern_translate.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;

// The engine's limits. Compiled program and lazy-automaton cache share one memory budget in the engine
// (10 MiB + 2 MiB). Patterns are cut off by length before compiling: the engine's own simplifier
// complains on the standard error stream about expressions of about a million nodes, long before its
// memory budget refuses them.
constexpr std::int64_t kRegexMemory = 12 << 20;
constexpr std::size_t kMaxPatternBytes = 100000;
constexpr int kMaxNesting = 250;

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

enum class Flavour { Like, Glob, Regexp };

RE2::Options options_for(Flavour f) {
  RE2::Options o;
  o.set_log_errors(false);
  o.set_max_mem(kRegexMemory);
  o.set_dot_nl(f != Flavour::Regexp);  // REGEXP keeps the engine default: . stops at a line feed
  o.set_case_sensitive(f != Flavour::Like);
  return o;
}

// Group nesting of a REGEXP pattern, counted over unescaped parentheses outside classes.
int nesting_depth(std::string_view p) {
  int depth = 0;
  int deepest = 0;
  bool in_class = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\') {
      ++i;
    } else if (in_class) {
      if (c == ']') in_class = false;
    } else if (c == '[') {
      in_class = true;
      if (i + 1 < p.size() && p[i + 1] == '^') ++i;
      if (i + 1 < p.size() && p[i + 1] == ']') ++i;
    } else if (c == '(') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ')' && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The engine reads its subject as UTF-8, and its any-character matches no byte that is not; a damaged text
// is matched as its lossy form, so that % and * still match every text.
bool matches(const RE2& re, std::string_view text) {
  if (meridra::common::is_valid_utf8(text)) return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), re);
  const std::string lossy = meridra::common::to_utf8_lossy(text);
  return RE2::PartialMatch(lossy, re);
}

EngineError too_complex() {
  return EngineError(EngineError::Kind::Constraint, "LIKE or GLOB pattern too complex");
}

// A LIKE or GLOB translation compiled; none when the engine refuses it for another reason than its size
// (a reversed range such as [z-a], a pattern that is not UTF-8): such a pattern matches nothing.
EngineResult<std::optional<std::unique_ptr<RE2>>> compile_translated(const std::string& regex, Flavour f) {
  auto re = std::make_unique<RE2>(regex, options_for(f));
  if (re->ok()) return std::optional<std::unique_ptr<RE2>>(std::move(re));
  if (re->error_code() == RE2::ErrorPatternTooLarge) return Err{too_complex()};
  return std::optional<std::unique_ptr<RE2>>();
}

}  // namespace

struct PatternCache::Impl {
  std::unordered_map<std::string, std::unique_ptr<RE2>, StringHash, std::equal_to<>> map;

  const RE2* find(std::string_view pattern) const {
    auto it = map.find(pattern);
    return it == map.end() ? nullptr : it->second.get();
  }
};

PatternCache::PatternCache() : impl_(std::make_unique<Impl>()) {}
PatternCache::~PatternCache() = default;
PatternCache::PatternCache(PatternCache&&) noexcept = default;
PatternCache& PatternCache::operator=(PatternCache&&) noexcept = default;
void PatternCache::clear() { impl_->map.clear(); }
std::size_t PatternCache::size() const { return impl_->map.size(); }

namespace {

// Looks the pattern up, else translates and compiles it, matches, and keeps the matcher when cached.
template <class Translate>
EngineResult<bool> match_translated(PatternCache* cache, std::string_view pattern, std::string_view text, Flavour f,
                                    Translate translate) {
  if (cache != nullptr) {
    if (const RE2* re = cache->impl().find(pattern)) return matches(*re, text);
  }
  if (pattern.size() > kMaxPatternBytes) return Err{too_complex()};
  std::optional<std::string> regex = translate(pattern);
  if (!regex) return false;
  MERIDRA_TRY(std::optional<std::unique_ptr<RE2>> re, compile_translated(*regex, f));
  if (!re) return false;
  const bool matched = matches(**re, text);
  if (cache != nullptr) cache->impl().map.emplace(std::string(pattern), std::move(*re));
  return matched;
}

}  // namespace

EngineResult<bool> exec_like(PatternCache* cache, std::string_view pattern, std::string_view text) {
  return match_translated(cache, pattern, text, Flavour::Like,
                          [](std::string_view p) { return std::optional<std::string>(like_to_regex(p)); });
}

EngineResult<std::string_view> like_escape_char(std::string_view escape) {
  if (escape.empty() || meridra::common::decode_utf8(escape, 0).length != escape.size()) {
    return Err{EngineError(EngineError::Kind::Constraint, "ESCAPE expression must be a single character")};
  }
  return escape;
}

EngineResult<bool> exec_like_escape(std::string_view pattern, std::string_view text, std::string_view escape) {
  return match_translated(nullptr, pattern, text, Flavour::Like,
                          [&](std::string_view p) { return std::optional<std::string>(like_to_regex(p, escape)); });
}

EngineResult<bool> exec_glob(PatternCache* cache, std::string_view pattern, std::string_view text) {
  return match_translated(cache, pattern, text, Flavour::Glob, glob_to_regex);
}

EngineResult<bool> exec_regexp(PatternCache* cache, std::string_view pattern, std::string_view text) {
  if (cache != nullptr) {
    if (const RE2* re = cache->impl().find(pattern)) return matches(*re, text);
  }
  auto invalid = [](std::string reason) {
    return Err{EngineError(EngineError::Kind::Constraint, "invalid REGEXP pattern: " + reason)};
  };
  if (pattern.size() > kMaxPatternBytes) return invalid("pattern too large");
  if (nesting_depth(pattern) > kMaxNesting) return invalid("nesting limit exceeded");
  auto re = std::make_unique<RE2>(re2::StringPiece(pattern.data(), pattern.size()), options_for(Flavour::Regexp));
  if (!re->ok()) return invalid(re->error());
  const bool matched = matches(*re, text);
  if (cache != nullptr) cache->impl().map.emplace(std::string(pattern), std::move(re));
  return matched;
}

}  // namespace quorl::core
