// Helpers of the extension tests: calling an exported function with engine-built arguments and reading
// its result.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "sql/core/abi/ext_value.hpp"
#include "sql/core/ext/extension_api.hpp"
#include "sql/core/abi/result_code.hpp"
#include "sql/core/functions/external_func.hpp"

namespace quorl::core::ext_test {

inline ExtValue text(std::string_view s) { return ExtValue::from_text(s); }
inline ExtValue blob(std::vector<std::uint8_t> b) { return ExtValue::from_blob(b); }

// Calls `f` with the arguments (released afterwards, as the engine does) and returns the owned result.
inline UniqueExtValue call(ScalarFunction f, std::initializer_list<ExtValue> args) {
  ExtValueList list;
  for (const ExtValue& a : args) list.push_back(a);
  return UniqueExtValue(f(static_cast<std::int32_t>(list.size()), list.data()));
}

// "Null", "Integer 5", "Float 1.5", "Text abc", "Blob <n bytes>", "Error <code>: <message>".
inline std::string describe(const ExtValue& v) {
  switch (v.type()) {
    case ExtValueType::Null: return "Null";
    case ExtValueType::Integer: return "Integer " + std::to_string(v.value.integer);
    case ExtValueType::Float: return "Float " + std::to_string(v.value.real);
    case ExtValueType::Text: return "Text " + std::string(v.text());
    case ExtValueType::Blob: return "Blob <" + std::to_string(v.blob().size()) + " bytes>";
    case ExtValueType::Error: {
      auto e = v.to_error();
      return "Error " + std::to_string(e->code) + (e->message ? ": " + *e->message : "");
    }
  }
  return "?";
}

// A missing record and a registration the connection refuses both make a registration entry (`one`) and
// the register-all entry (`all`) answer 1: a refusal is reported, not ignored.
template <class All, class One>
void expect_refusals_reported(All all, One one, const ExtensionApi& api) {
  EXPECT_EQ(all(nullptr), 1);
  EXPECT_EQ(one(nullptr), 1);
  ExtensionApi refusing = api;
  refusing.ctx = nullptr;
  EXPECT_EQ(one(&refusing), 1);
  EXPECT_EQ(all(&refusing), 1);
}

}  // namespace quorl::core::ext_test
