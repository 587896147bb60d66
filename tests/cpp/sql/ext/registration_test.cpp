/*
 * Exercises the C-style registration calls by which extensions add functions, modules and VFS
 * records. A test builds a registry, takes an ExtensionApi bound to it, registers through the
 * function pointers with api.ctx, and then looks into the registry for the effect. VFS records go
 * through a free function into a list that is not tied to any registry. The last tests run whole
 * lists of extension entry points in order and check what a failing entry does to the rest. Who
 * owns a name differs between the calls, which decides whether a test passes a heap copy or a
 * literal.
 */
#include "sql/core/ext/registration.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "sql/core/ext/extension_registry.hpp"
#include "sql/core/ext/vfs_modules.hpp"
#include "sql/extensions/builtin_extensions.hpp"

namespace quorl::core {
namespace {

extern "C" ExtValue first_fn(std::int32_t, const ExtValue*) { return ExtValue::integer(1); }
extern "C" ExtValue second_fn(std::int32_t, const ExtValue*) { return ExtValue::integer(2); }
// These three are only registered, never run by the tests here, so a null state and empty bodies
// are enough.
extern "C" void* agg_init() { return nullptr; }
extern "C" void agg_step(void*, std::int32_t, const ExtValue*) {}
extern "C" ExtValue agg_final(void*) { return ExtValue::null(); }

// Module and VFS registration take over the name they are given, so it must come from malloc and
// must not be freed or reused by the test.
char* heap_name(const char* s) {
  char* p = static_cast<char*>(std::malloc(std::strlen(s) + 1));
  std::strcpy(p, s);
  return p;
}

TEST(Registration, FunctionsReplaceByExactName) {
  ExtensionRegistry registry;
  ExtensionApi api = registration_api(registry);
  EXPECT_EQ(api.register_scalar_function(api.ctx, "f", first_fn), ResultCode::OK);
  // The same name again is not an error: the later function takes the place of the earlier one,
  // which the call below proves by returning 2.
  EXPECT_EQ(api.register_scalar_function(api.ctx, "f", second_fn), ResultCode::OK);
  auto f = registry.find_function("f");
  ASSERT_TRUE(f);
  EXPECT_EQ(std::get<ExternalScalar>(f->implementation).call(0, nullptr).value.integer, 2);
  EXPECT_EQ(registry.find_function("F"), nullptr);  // no case folding

  EXPECT_EQ(api.register_aggregate_function(api.ctx, "agg", 2, agg_init, agg_step, agg_final), ResultCode::OK);
  ASSERT_TRUE(registry.find_function("agg")->is_aggregate());
  EXPECT_EQ(std::get<ExternalAggregate>(registry.find_function("agg")->implementation).argc, 2);

  // A null context answers Error, while an unusable name answers InvalidArgument. The byte 0xff
  // cannot occur in UTF-8.
  EXPECT_EQ(api.register_scalar_function(nullptr, "g", first_fn), ResultCode::Error);
  EXPECT_EQ(api.register_scalar_function(api.ctx, "bad\xff", first_fn), ResultCode::InvalidArgument);
  EXPECT_EQ(api.register_scalar_function(api.ctx, nullptr, first_fn), ResultCode::InvalidArgument);
  // Only f and agg are left: replacing f added no entry, and neither did the three refused calls.
  EXPECT_EQ(registry.function_count(), 2u);
}

TEST(Registration, ModulesTakeOverTheirNameAndCheckTheKind) {
  ExtensionRegistry registry;
  ExtensionApi api = registration_api(registry);
  VTabModuleImpl module{};
  // The last argument is the kind as a plain number; 1 comes back below as TableValuedFunction.
  EXPECT_EQ(api.register_vtab_module(api.ctx, heap_name("series"), &module, 1), ResultCode::OK);
  ASSERT_TRUE(registry.find_module("series"));
  EXPECT_EQ(registry.find_module("series")->kind, VTabKind::TableValuedFunction);
  // Kinds other than 0 and 1, a null record and a name that is not UTF-8 are refused (the name is
  // released all the same; the sanitizer-free build checks this only by not crashing).
  EXPECT_EQ(api.register_vtab_module(api.ctx, heap_name("k"), &module, 2), ResultCode::Error);
  EXPECT_EQ(api.register_vtab_module(api.ctx, heap_name("k"), nullptr, 0), ResultCode::Error);
  EXPECT_EQ(api.register_vtab_module(api.ctx, heap_name("k\xff"), &module, 0), ResultCode::Error);
  // A literal must not be freed, so the null context has to be refused before the name is taken
  // over.
  EXPECT_EQ(api.register_vtab_module(nullptr, "static name is left alone", &module, 0), ResultCode::Error);
  EXPECT_EQ(registry.module_count(), 1u);
}

TEST(Registration, FirstVfsOfANameStays) {
  // Only the addresses of these two matter: the test compares them to tell which record was kept.
  int first = 1, second = 2;
  EXPECT_EQ(quorl_register_vfs(heap_name("registration-test-vfs"), &first), ResultCode::OK);
  // The duplicate is answered with OK even though its record is dropped, so a caller cannot tell
  // from the code whether its record is the one in use.
  EXPECT_EQ(quorl_register_vfs(heap_name("registration-test-vfs"), &second), ResultCode::OK);
  EXPECT_EQ(quorl_register_vfs(nullptr, &first), ResultCode::Error);
  // The name is again a literal, so a null record has to be refused before ownership of the name
  // passes.
  EXPECT_EQ(quorl_register_vfs("not taken", nullptr), ResultCode::Error);
  // The list may hold other entries, so matches are counted: a found of 2 would mean the duplicate
  // had been appended.
  int found = 0;
  for (const auto& [name, record] : vfs_modules()) {
    if (name == "registration-test-vfs") {
      ++found;
      EXPECT_EQ(record, &first);
    }
  }
  EXPECT_EQ(found, 1);
}

// A global, because the entry points are plain function pointers and cannot carry state of their
// own.
int g_later_calls = 0;
// Turns the result code into the entry point convention, where 0 means success and anything else
// stops the list.
extern "C" std::int32_t registers_f(const ExtensionApi* api) {
  return api->register_scalar_function(api->ctx, "f", first_fn) == ResultCode::OK ? 0 : 1;
}
extern "C" std::int32_t refuses(const ExtensionApi*) { return 1; }
extern "C" std::int32_t counts(const ExtensionApi*) { return ++g_later_calls, 0; }

TEST(Registration, BuiltinExtensionsRegisterOnANewRegistry) {
  ExtensionRegistry registry;
  // No value means that all entries succeeded; otherwise the result is the message of the entry
  // that failed.
  EXPECT_EQ(register_builtin_extensions(registry, builtin_extensions()), std::nullopt);
  for (const char* name : {"uuid4_str", "uuid7", "uuid_blob", "time_now", "date_add", "now"}) {
    EXPECT_NE(registry.find_function(name), nullptr) << name;
  }
}

// A register-all entry that answers nonzero stops the registration with its message (which fails the
// connect); the extensions after it are not run.
TEST(Registration, AFailedExtensionIsReported) {
  const BuiltinExtension list[] = {{registers_f, "Failed to register uuid extension"},
                                   {refuses, "Failed to register time extension"},
                                   {counts, "never"}};
  ExtensionRegistry registry;
  EXPECT_EQ(register_builtin_extensions(registry, list), "Failed to register time extension");
  EXPECT_EQ(g_later_calls, 0);
  // Nothing is rolled back: what the first entry registered is still there after the second one
  // failed.
  EXPECT_NE(registry.find_function("f"), nullptr);
  // The span covers the first entry only. Registering f a second time replaces it, so this run
  // succeeds.
  EXPECT_EQ(register_builtin_extensions(registry, std::span(list, 1)), std::nullopt);
}

}  // namespace
}  // namespace quorl::core
