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
# The SQL engine's tests drive it through its interface: nearly every one of them opens a database.
set(MERIDRA_PCH_SQL_TESTS
  ${MERIDRA_PCH_SQL}
  "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/core/api/connection.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/core/api/database.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/core/api/statement.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/core/io/file_io.hpp")
# The CRS database's tests open the embedded image through the engine and read CRSs and operations from it.
set(MERIDRA_PCH_DB_TESTS
  ${MERIDRA_PCH_SQL}
  "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/core/api/database.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/compat/compat_connection.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/db/crs_database_handle.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/db/sql_rows.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/db/crs_by_code.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/crs/crs.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/crs/wkt/wkt_writer.hpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/transformer/facade.hpp")

# Test code is compiled at -O1: most of a test file's compile time is spent optimising its own code (the
# expanded assertions and the lambdas of its tables), which runs a small part of a test's time beside the
# libraries it drives, compiled as released. A holder is compiled as the tests that take its header are.
function(meridra_test_optimisation target)
  target_compile_options(${target} PRIVATE -O1)
endfunction()

# The test binaries take theirs from one of three holders (an empty program with the tests' flags): the SQL
# engine's folders (tests/cpp/sql, binaries sql_*) the one with the engine's interface, the CRS database's
# folder (db) the one with the engine and the CRS model, the others the one with neither. A test file spends
# most of its compile time in the headers of the layers it drives (several seconds each, for the engine's
# interface or the CRS model), so each group parses them once.
function(meridra_test_pch_holders)
  add_executable(meridra_test_pch "${CMAKE_CURRENT_SOURCE_DIR}/src/common/empty_unit.cpp")
  meridra_test_optimisation(meridra_test_pch)
  target_link_libraries(meridra_test_pch PRIVATE GTest::gtest GTest::gtest_main)
  target_precompile_headers(meridra_test_pch PRIVATE ${MERIDRA_PCH_STD} <gtest/gtest.h>)
  add_executable(meridra_sql_test_pch "${CMAKE_CURRENT_SOURCE_DIR}/src/common/empty_unit.cpp")
  meridra_test_optimisation(meridra_sql_test_pch)
  target_link_libraries(meridra_sql_test_pch PRIVATE quorl GTest::gtest GTest::gtest_main)
  target_precompile_headers(meridra_sql_test_pch PRIVATE ${MERIDRA_PCH_STD} <gtest/gtest.h> ${MERIDRA_PCH_SQL_TESTS})
  add_executable(meridra_db_test_pch "${CMAKE_CURRENT_SOURCE_DIR}/src/common/empty_unit.cpp")
  meridra_test_optimisation(meridra_db_test_pch)
  target_link_libraries(meridra_db_test_pch PRIVATE meridra_coord GTest::gtest GTest::gtest_main)
  target_precompile_headers(meridra_db_test_pch PRIVATE ${MERIDRA_PCH_STD} <gtest/gtest.h> ${MERIDRA_PCH_DB_TESTS})
endfunction()

function(meridra_test_pch target folder)
  if(folder MATCHES "^sql_")
    target_precompile_headers(${target} REUSE_FROM meridra_sql_test_pch)
  elseif(folder STREQUAL "db")
    target_precompile_headers(${target} REUSE_FROM meridra_db_test_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM meridra_test_pch)
  endif()
endfunction()
