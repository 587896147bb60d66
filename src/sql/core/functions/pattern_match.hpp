// LIKE, GLOB and REGEXP matching through the regular-expression engine, with the per-statement caches of
// compiled patterns. LIKE folds case (Unicode simple folding); GLOB and REGEXP are case-sensitive.
// In every form the any-character wildcard matches a line feed too.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// Compiled patterns keyed by the pattern text exactly as written ('A%' and 'a%' are two entries). No
// eviction: a statement's constant patterns are few. Owned by one execution state; not thread-safe.
class PatternCache {
 public:
  PatternCache();
  ~PatternCache();
  PatternCache(PatternCache&&) noexcept;
  PatternCache& operator=(PatternCache&&) noexcept;

  void clear();
  std::size_t size() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// like(pattern, text) without ESCAPE; `cache` may be null (compile, match, drop).
EngineResult<bool> exec_like(PatternCache* cache, std::string_view pattern, std::string_view text);

// The ESCAPE operand: exactly one character, else Constraint "ESCAPE expression must be a single
// character". Returns the character's bytes (a view into `escape`).
EngineResult<std::string_view> like_escape_char(std::string_view escape);

// like(pattern, text, escape); never cached.
EngineResult<bool> exec_like_escape(std::string_view pattern, std::string_view text, std::string_view escape);

// glob(pattern, text). A class left open is no match (false), not an error.
EngineResult<bool> exec_glob(PatternCache* cache, std::string_view pattern, std::string_view text);

// regexp(pattern, text): true when the expression matches anywhere in the text. A pattern the engine
// rejects is Constraint "invalid REGEXP pattern: {}" with the engine's reason; nothing is cached then.
EngineResult<bool> exec_regexp(PatternCache* cache, std::string_view pattern, std::string_view text);

}  // namespace quorl::core
