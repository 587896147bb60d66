// Damaged JSONB and JSON text must give a value or an error, never a crash or a read past the input:
// every byte of sound documents is changed in turn, and random bytes are fed, through every function.
#include <random>

#include "json_test_util.hpp"
#include "sql/core/json/functions/aggregate.hpp"
#include "sql/core/json/functions/dispatch.hpp"

namespace quorl::core {
namespace {

using F = JsonFunc;

// Nothing is asserted here: errors are acceptable outcomes, and a test passes when each call
// returns.
void call_everything(const Value& doc) {
  // This path fits the first document of the damage test, so lookups step through an object, an
  // array and an object before reaching "b".
  const Value path = Value::text("$.a[1].b");
  const Value v = Value::text("[1,{\"x\":2}]", TextSubtype::Json);
  const std::vector<std::pair<JsonFunc, std::vector<Value>>> calls = {
      {F::Json, {doc}},
      {F::JsonPretty, {doc}},
      {F::Jsonb, {doc}},
      {F::JsonValid, {doc}},
      {F::JsonType, {doc}},
      {F::JsonType, {doc, path}},
      {F::JsonArrayLength, {doc}},
      {F::JsonArrayLength, {doc, Value::text("$.a")}},
      {F::JsonExtract, {doc, path}},
      {F::JsonExtract, {doc, Value::text("$[#-1]"), Value::text("$.a")}},
      {F::JsonArrowExtract, {doc, Value::text("a")}},
      {F::JsonArrowShiftExtract, {doc, Value::integer(0)}},
      {F::JsonSet, {doc, path, v, Value::text("$.new[#]"), Value::integer(1)}},
      {F::JsonInsert, {doc, Value::text("$.a[#]"), v}},
      {F::JsonReplace, {doc, Value::text("$.a[0]"), v}},
      {F::JsonRemove, {doc, Value::text("$.a[0]"), Value::text("$.b")}},
      {F::JsonbSet, {doc, Value::text("$[0]"), v}},
      {F::JsonArray, {doc.is_blob() ? Value::null() : doc}},
      {F::JsonObject, {Value::text("k"), doc}},
  };
  for (const auto& [f, args] : calls) {
    // A fresh cache for each call keeps one function from reusing what another parsed from the
    // same document.
    JsonCache cache;
    auto r = exec_json_function(f, args, cache);
    if (r.ok() && r->is_blob()) {
      // A JSONB result is sound enough to be written back or refused.
      (void)jsonb_to_json_text(r->as_blob());
    }
  }
  if (!doc.is_blob()) {
    JsonCache cache;
    const std::vector<Value> patch = {Value::text("{\"a\":{\"b\":null,\"c\":[1]}}"), doc};
    (void)exec_json_function(F::JsonPatch, patch, cache);
  }
  // The blob stands in as the aggregate's accumulated state; for text input, 0x0B is an empty
  // JSONB array.
  Blob acc = doc.is_blob() ? doc.as_blob() : Blob{0x0B};
  (void)finalize_json_group(acc, false);
}

TEST(JsonRobustness, DamagedJsonbEveryByte) {
  const char* docs[] = {"{\"a\":[1,{\"b\":\"x\\ny\"},3.5],\"c\":{\"d\":[true,false,null]}}",
                        "[0x1F,'s\\x41',.5,Infinity,{k:[[[]]]}]", "{\"abcdefghijklmnop\":[\"0123456789abcdef\"]}"};
  for (const char* text : docs) {
    const JsonbValue good = json_test::jsonb(text);
    for (std::size_t i = 0; i < good.size(); ++i) {
      // A header byte holds the type in its low four bits and the size in its high four. From
      // 0x2B, an array with a two-byte payload, 1 gives 0x2C (an object), 0x10 gives 0x3B (one
      // byte longer), and 0xF0 wraps to 0x1B (one byte shorter).
      for (int delta : {1, 0x10, 0x80, 0xF0, 0xFF}) {
        JsonbValue bad = good;
        bad[i] = static_cast<std::uint8_t>(bad[i] + delta);
        call_everything(Value::blob(bad));
      }
      // Keeps the first i bytes, so the cuts run from an empty blob to one byte short of the
      // whole.
      JsonbValue cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(i));
      call_everything(Value::blob(cut));
    }
  }
}

TEST(JsonRobustness, RandomBytesAndText) {
  // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  const std::string alphabet = "{}[],:\"'\\/*.-+0123456789eExXabcfnrstuvIiNn \t\n";
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = rng() % 24;
    Blob b(n);
    std::string s(n, ' ');
    for (std::size_t k = 0; k < n; ++k) {
      b[k] = static_cast<std::uint8_t>(rng());
      // Drawing from JSON's own characters lets more of the random text get past the first
      // character of a parse.
      s[k] = alphabet[rng() % alphabet.size()];
    }
    call_everything(Value::blob(b));
    call_everything(Value::text(s));
    call_everything(Value::text(s, TextSubtype::Json));
  }
}

}  // namespace
}  // namespace quorl::core
