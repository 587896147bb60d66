// The JSON reader of deformation-model master files: a small value tree whose objects keep every key in
// file order (a repeated key is kept, and lookups take its first occurrence). At most 64 arrays and
// objects may be open at once. The tree lives only while a model is being built.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/op_error.hpp"

namespace meridra::transformations {

struct ModelJsonMember;

struct ModelJsonValue {
  using Array = std::vector<ModelJsonValue>;
  using Object = std::vector<ModelJsonMember>;
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value;

  const std::string* text() const noexcept { return std::get_if<std::string>(&value); }
  const double* number() const noexcept { return std::get_if<double>(&value); }
  const Array* array() const noexcept { return std::get_if<Array>(&value); }
  const Object* object() const noexcept { return std::get_if<Object>(&value); }
  // The first member with the key; nullptr when absent or when this is not an object.
  const ModelJsonValue* find(std::string_view key) const noexcept;
};

struct ModelJsonMember {
  std::string key;
  ModelJsonValue value;
};

inline constexpr std::size_t kMaxModelJsonNesting = 64;

// One value with only whitespace around it. Every error is kind IllegalArgValue.
engine::OpResult<ModelJsonValue> parse_model_json(std::string_view text);

}  // namespace meridra::transformations
