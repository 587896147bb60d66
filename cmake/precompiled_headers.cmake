# Precompiled headers: the standard library (and in the tests GoogleTest) and, for the SQL engine and its
# tests, the engine headers that most of its files include, parsed once per group of targets instead of
# once per file. A file still includes every header it uses; the layer check reads those includes.
#
# GCC takes a precompiled header only where it was made with the same code-generation flags and the same
# command-line macros, so each group has its own: the static libraries (-fPIC), the SQL engine, the binding
# layer and the module (hidden visibility, limited API), the test binaries (-fPIE, GoogleTest, made by a
# holder target without the per-folder macros). Files compiled for another instruction set
# (meridra_instruction_sets) skip it.
set(MERIDRA_PCH_STD
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <functional> <limits> <map> <memory> <mutex>
  <optional> <set> <span> <string> <string_view> <unordered_map> <utility> <variant> <vector>)
set(MERIDRA_PCH_SQL
  "${CMAKE_CURRENT_SOURCE_DIR}/src/common/result.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/common/invariant.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/core/error.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/core/types/value.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/parser/ast/statement.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/core/schema/table.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/core/functions/func.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/core/vdbe/insn.hpp")

# The test binaries take theirs from one of two holders (an empty program with the tests' flags): the SQL
# engine's folders (tests/cpp/sql, binaries sql_*) the one with the engine headers, the others the one without.
function(meridra_test_pch_holders)
  add_executable(meridra_test_pch "${CMAKE_CURRENT_SOURCE_DIR}/src/common/empty_unit.cpp")
  target_link_libraries(meridra_test_pch PRIVATE GTest::gtest GTest::gtest_main)
  target_precompile_headers(meridra_test_pch PRIVATE ${MERIDRA_PCH_STD} <gtest/gtest.h>)
  add_executable(meridra_sql_test_pch "${CMAKE_CURRENT_SOURCE_DIR}/src/common/empty_unit.cpp")
  target_link_libraries(meridra_sql_test_pch PRIVATE quorl GTest::gtest GTest::gtest_main)
  target_precompile_headers(meridra_sql_test_pch PRIVATE ${MERIDRA_PCH_STD} <gtest/gtest.h> ${MERIDRA_PCH_SQL})
endfunction()

function(meridra_test_pch target folder)
  if(folder MATCHES "^sql_")
    target_precompile_headers(${target} REUSE_FROM meridra_sql_test_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM meridra_test_pch)
  endif()
endfunction()
