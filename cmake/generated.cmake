# Sources generated at build time by our own scripts in tools/. Each rule appends its outputs to one of
# MERIDRA_GENERATED_COMMON, MERIDRA_GENERATED_QUORL or MERIDRA_GENERATED_COORD.

set(MERIDRA_GENERATED_COMMON "")
set(MERIDRA_GENERATED_QUORL "")
set(MERIDRA_GENERATED_COORD "")

# Unicode tables (White_Space, simple case mapping) from Python's own Unicode database.
add_custom_command(
  OUTPUT "${GEN_DIR}/unicode_tables.cpp" "${GEN_DIR}/unicode_tables.hpp"
  COMMAND "${Python_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_unicode.py" "${GEN_DIR}/unicode_tables.cpp"
  DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_unicode.py"
  COMMENT "Generating Unicode tables")
list(APPEND MERIDRA_GENERATED_COMMON "${GEN_DIR}/unicode_tables.cpp")

# SQL parser tables and rule actions from the grammar in the source tree.
set(SQL_GRAMMAR "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/parser/parser/sql.grammar")
set(SQL_TOKENS "${CMAKE_CURRENT_SOURCE_DIR}/src/sql/parser/lexer/token_kind_list.hpp")
add_custom_command(
  OUTPUT "${GEN_DIR}/sql_parser_tables.cpp"
  COMMAND "${Python_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_sql_parser.py" "${SQL_GRAMMAR}" "${SQL_TOKENS}"
          "${GEN_DIR}/sql_parser_tables.cpp"
  DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_sql_parser.py" "${SQL_GRAMMAR}" "${SQL_TOKENS}"
  COMMENT "Generating SQL parser tables")
list(APPEND MERIDRA_GENERATED_QUORL "${GEN_DIR}/sql_parser_tables.cpp")
