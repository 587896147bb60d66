// The one list of SQL token kinds. Everything else about a kind (the enum, its number, its fixed text, its
// name in the grammar, whether it is a keyword and whether it may stand as a name) is generated from these
// rows, and the parser table generator (tools/gen_sql_parser.py) reads the numbering from the same rows.
//
// X(kind, text, role)
//   kind  the enumerator; its number is its row (END_OF_INPUT = 0), its grammar name is the enumerator without
//         a trailing underscore (NULL_ is NULL in the grammar)
//   text  the fixed text of the kind, or nullptr where the text varies (names, literals, word classes)
//   role  Reserved  a keyword spelled as its text that can never be a name
//         Name      a keyword, or a class of keywords, that may stand as a name (falls back to IDENTIFIER)
//         Other     punctuation, operators, literals and the end of input
// The grammar's terminals are exactly these rows in this order; the parser tables are generated from them at
// build time, so inserting a row renumbers the kinds after it and nothing else needs an edit.
#pragma once

// clang-format off
#define QUORL_TOKEN_KINDS(X) \
  X(END_OF_INPUT, nullptr, Other)             \
  X(SEMICOLON, ";", Other)                    \
  X(EXPLAIN, "EXPLAIN", Name)                 \
  X(QUERY, "QUERY", Name)                     \
  X(PLAN, "PLAN", Name)                       \
  X(BEGIN, "BEGIN", Name)                     \
  X(TRANSACTION, "TRANSACTION", Reserved)     \
  X(DEFERRED, "DEFERRED", Name)               \
  X(IMMEDIATE, "IMMEDIATE", Name)             \
  X(EXCLUSIVE, "EXCLUSIVE", Name)             \
  X(COMMIT, "COMMIT", Reserved)               \
  X(END, "END", Name)                         \
  X(ROLLBACK, "ROLLBACK", Name)               \
  X(SAVEPOINT, "SAVEPOINT", Name)             \
  X(RELEASE, "RELEASE", Name)                 \
  X(TO, "TO", Reserved)                       \
  X(TABLE, "TABLE", Reserved)                 \
  X(CREATE, "CREATE", Reserved)               \
  X(IF, "IF", Name)                           \
  X(NOT, "NOT", Reserved)                     \
  X(EXISTS, "EXISTS", Reserved)               \
  X(TEMP, "TEMP", Name)                       \
  X(LEFT_PAREN, "(", Other)                   \
  X(RIGHT_PAREN, ")", Other)                  \
  X(AS, "AS", Reserved)                       \
  X(COMMA, ",", Other)                        \
  X(WITHOUT, "WITHOUT", Name)                 \
  X(ABORT, "ABORT", Name)                     \
  X(ACTION, "ACTION", Name)                   \
  X(AFTER, "AFTER", Name)                     \
  X(ANALYZE, "ANALYZE", Name)                 \
  X(ASC, "ASC", Name)                         \
  X(ATTACH, "ATTACH", Name)                   \
  X(BEFORE, "BEFORE", Name)                   \
  X(BY, "BY", Name)                           \
  X(CASCADE, "CASCADE", Name)                 \
  X(CAST, "CAST", Name)                       \
  X(CONFLICT, "CONFLICT", Name)               \
  X(DATABASE, "DATABASE", Name)               \
  X(DESC, "DESC", Name)                       \
  X(DETACH, "DETACH", Name)                   \
  X(EACH, "EACH", Name)                       \
  X(FAIL, "FAIL", Name)                       \
  X(OR, "OR", Reserved)                       \
  X(AND, "AND", Reserved)                     \
  X(IS, "IS", Reserved)                       \
  X(SPARE_TOKEN, nullptr, Other)              \
  X(MATCH, "MATCH", Name)                     \
  X(LIKE_FAMILY, nullptr, Name)               \
  X(BETWEEN, "BETWEEN", Reserved)             \
  X(IN, "IN", Reserved)                       \
  X(ISNULL, "ISNULL", Reserved)               \
  X(NOTNULL, "NOTNULL", Reserved)             \
  X(NOT_EQUALS, "<>", Other)                  \
  X(EQUALS, "=", Other)                       \
  X(GREATER_THAN, ">", Other)                 \
  X(LESS_EQUAL, "<=", Other)                  \
  X(LESS_THAN, "<", Other)                    \
  X(GREATER_EQUAL, ">=", Other)               \
  X(ESCAPE, "ESCAPE", Reserved)               \
  X(IDENTIFIER, nullptr, Other)               \
  X(COLUMN, "COLUMN", Name)                   \
  X(DO, "DO", Name)                           \
  X(FOR, "FOR", Name)                         \
  X(IGNORE, "IGNORE", Name)                   \
  X(INITIALLY, "INITIALLY", Name)             \
  X(INSTEAD, "INSTEAD", Name)                 \
  X(NO, "NO", Name)                           \
  X(KEY, "KEY", Name)                         \
  X(OF, "OF", Name)                           \
  X(OFFSET, "OFFSET", Name)                   \
  X(PRAGMA, "PRAGMA", Name)                   \
  X(RAISE, "RAISE", Name)                     \
  X(RECURSIVE, "RECURSIVE", Name)             \
  X(REPLACE, "REPLACE", Name)                 \
  X(RESTRICT, "RESTRICT", Name)               \
  X(ROW, "ROW", Name)                         \
  X(ROWS, "ROWS", Name)                       \
  X(TRIGGER, "TRIGGER", Name)                 \
  X(VACUUM, "VACUUM", Name)                   \
  X(VIEW, "VIEW", Name)                       \
  X(VIRTUAL, "VIRTUAL", Name)                 \
  X(WITH, "WITH", Name)                       \
  X(NULLS, "NULLS", Name)                     \
  X(FIRST, "FIRST", Name)                     \
  X(LAST, "LAST", Name)                       \
  X(CURRENT, "CURRENT", Name)                 \
  X(FOLLOWING, "FOLLOWING", Name)             \
  X(PARTITION, "PARTITION", Name)             \
  X(PRECEDING, "PRECEDING", Name)             \
  X(RANGE, "RANGE", Name)                     \
  X(UNBOUNDED, "UNBOUNDED", Name)             \
  X(EXCLUDE, "EXCLUDE", Name)                 \
  X(GROUPS, "GROUPS", Name)                   \
  X(OTHERS, "OTHERS", Name)                   \
  X(TIES, "TIES", Name)                       \
  X(GENERATED, "GENERATED", Name)             \
  X(ALWAYS, "ALWAYS", Name)                   \
  X(MATERIALIZED, "MATERIALIZED", Name)       \
  X(REINDEX, "REINDEX", Name)                 \
  X(RENAME, "RENAME", Name)                   \
  X(DATETIME_CONSTANT, nullptr, Name)         \
  X(ANY_TOKEN, nullptr, Other)                \
  X(BIT_AND, "&", Other)                      \
  X(BIT_OR, "|", Other)                       \
  X(SHIFT_LEFT, "<<", Other)                  \
  X(SHIFT_RIGHT, ">>", Other)                 \
  X(PLUS, "+", Other)                         \
  X(MINUS, "-", Other)                        \
  X(STAR, "*", Other)                         \
  X(SLASH, "/", Other)                        \
  X(PERCENT, "%", Other)                      \
  X(CONCAT, "||", Other)                      \
  X(JSON_ARROW, nullptr, Other)               \
  X(COLLATE, "COLLATE", Reserved)             \
  X(BIT_NOT, "~", Other)                      \
  X(ON, "ON", Reserved)                       \
  X(INDEXED, "INDEXED", Reserved)             \
  X(STRING_LITERAL, nullptr, Other)           \
  X(JOIN_WORD, nullptr, Other)                \
  X(CONSTRAINT, "CONSTRAINT", Reserved)       \
  X(DEFAULT, "DEFAULT", Reserved)             \
  X(NULL_, "NULL", Reserved)                  \
  X(PRIMARY, "PRIMARY", Reserved)             \
  X(UNIQUE, "UNIQUE", Reserved)               \
  X(CHECK, "CHECK", Reserved)                 \
  X(REFERENCES, "REFERENCES", Reserved)       \
  X(AUTOINCREMENT, "AUTOINCREMENT", Reserved) \
  X(INSERT, "INSERT", Reserved)               \
  X(DELETE, "DELETE", Reserved)               \
  X(UPDATE, "UPDATE", Reserved)               \
  X(SET, "SET", Reserved)                     \
  X(DEFERRABLE, "DEFERRABLE", Reserved)       \
  X(FOREIGN, "FOREIGN", Reserved)             \
  X(DROP, "DROP", Reserved)                   \
  X(UNION, "UNION", Reserved)                 \
  X(ALL, "ALL", Reserved)                     \
  X(EXCEPT, "EXCEPT", Reserved)               \
  X(INTERSECT, "INTERSECT", Reserved)         \
  X(SELECT, "SELECT", Reserved)               \
  X(VALUES, "VALUES", Reserved)               \
  X(DISTINCT, "DISTINCT", Reserved)           \
  X(DOT, ".", Other)                          \
  X(FROM, "FROM", Reserved)                   \
  X(JOIN, "JOIN", Reserved)                   \
  X(USING, "USING", Reserved)                 \
  X(ORDER, "ORDER", Reserved)                 \
  X(GROUP, "GROUP", Reserved)                 \
  X(HAVING, "HAVING", Reserved)               \
  X(LIMIT, "LIMIT", Reserved)                 \
  X(WHERE, "WHERE", Reserved)                 \
  X(RETURNING, "RETURNING", Reserved)         \
  X(INTO, "INTO", Reserved)                   \
  X(NOTHING, "NOTHING", Reserved)             \
  X(BLOB_LITERAL, nullptr, Other)             \
  X(FLOAT_LITERAL, nullptr, Other)            \
  X(INTEGER_LITERAL, nullptr, Other)          \
  X(VARIABLE, nullptr, Other)                 \
  X(CASE, "CASE", Reserved)                   \
  X(WHEN, "WHEN", Reserved)                   \
  X(THEN, "THEN", Reserved)                   \
  X(ELSE, "ELSE", Reserved)                   \
  X(INDEX, "INDEX", Reserved)                 \
  X(ALTER, "ALTER", Reserved)                 \
  X(ADD, "ADD", Reserved)                     \
  X(WINDOW, "WINDOW", Reserved)               \
  X(OVER, "OVER", Reserved)                   \
  X(FILTER, "FILTER", Reserved)

// Further spellings of kinds whose text varies or that have more than one spelling: X(word, kind).
#define QUORL_KEYWORD_SPELLINGS(X) \
  X("CROSS", JOIN_WORD) \
  X("CURRENT_DATE", DATETIME_CONSTANT) \
  X("CURRENT_TIME", DATETIME_CONSTANT) \
  X("CURRENT_TIMESTAMP", DATETIME_CONSTANT) \
  X("FULL", JOIN_WORD) \
  X("GLOB", LIKE_FAMILY) \
  X("INNER", JOIN_WORD) \
  X("LEFT", JOIN_WORD) \
  X("LIKE", LIKE_FAMILY) \
  X("NATURAL", JOIN_WORD) \
  X("OUTER", JOIN_WORD) \
  X("REGEXP", LIKE_FAMILY) \
  X("RIGHT", JOIN_WORD) \
  X("TEMPORARY", TEMP)
// clang-format on
