// Token kinds of the SQL dialect: one number per terminal of the grammar (0..167), their fixed texts, the
// keyword map and the fallback of keywords to IDENTIFIER. All static, read-only data. The parser table
// generator (tools/gen_sql_parser.py) reads the numbering from this enum.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorl::parser {

enum class TokenKind : uint16_t {
  END_OF_INPUT = 0, SEMICOLON = 1, EXPLAIN = 2, QUERY = 3, PLAN = 4, BEGIN = 5, TRANSACTION = 6,
  DEFERRED = 7, IMMEDIATE = 8, EXCLUSIVE = 9, COMMIT = 10, END = 11, ROLLBACK = 12, SAVEPOINT = 13,
  RELEASE = 14, TO = 15, TABLE = 16, CREATE = 17, IF = 18, NOT = 19, EXISTS = 20, TEMP = 21,
  LEFT_PAREN = 22, RIGHT_PAREN = 23, AS = 24, COMMA = 25, WITHOUT = 26, ABORT = 27, ACTION = 28,
  AFTER = 29, ANALYZE = 30, ASC = 31, ATTACH = 32, BEFORE = 33, BY = 34, CASCADE = 35, CAST = 36,
  CONFLICT = 37, DATABASE = 38, DESC = 39, DETACH = 40, EACH = 41, FAIL = 42, OR = 43, AND = 44, IS = 45,
  SPARE_TOKEN = 46, MATCH = 47, LIKE_FAMILY = 48, BETWEEN = 49, IN = 50, ISNULL = 51, NOTNULL = 52,
  NOT_EQUALS = 53, EQUALS = 54, GREATER_THAN = 55, LESS_EQUAL = 56, LESS_THAN = 57, GREATER_EQUAL = 58,
  ESCAPE = 59, IDENTIFIER = 60, COLUMN = 61, DO = 62, FOR = 63, IGNORE = 64, INITIALLY = 65, INSTEAD = 66,
  NO = 67, KEY = 68, OF = 69, OFFSET = 70, PRAGMA = 71, RAISE = 72, RECURSIVE = 73, REPLACE = 74,
  RESTRICT = 75, ROW = 76, ROWS = 77, TRIGGER = 78, VACUUM = 79, VIEW = 80, VIRTUAL = 81, WITH = 82,
  NULLS = 83, FIRST = 84, LAST = 85, CURRENT = 86, FOLLOWING = 87, PARTITION = 88, PRECEDING = 89,
  RANGE = 90, UNBOUNDED = 91, EXCLUDE = 92, GROUPS = 93, OTHERS = 94, TIES = 95, GENERATED = 96,
  ALWAYS = 97, MATERIALIZED = 98, REINDEX = 99, RENAME = 100, DATETIME_CONSTANT = 101, ANY_TOKEN = 102,
  BIT_AND = 103, BIT_OR = 104, SHIFT_LEFT = 105, SHIFT_RIGHT = 106, PLUS = 107, MINUS = 108, STAR = 109,
  SLASH = 110, PERCENT = 111, CONCAT = 112, JSON_ARROW = 113, COLLATE = 114, BIT_NOT = 115, ON = 116,
  INDEXED = 117, STRING_LITERAL = 118, JOIN_WORD = 119, CONSTRAINT = 120, DEFAULT = 121, NULL_ = 122,
  PRIMARY = 123, UNIQUE = 124, CHECK = 125, REFERENCES = 126, AUTOINCREMENT = 127, INSERT = 128,
  DELETE = 129, UPDATE = 130, SET = 131, DEFERRABLE = 132, FOREIGN = 133, DROP = 134, UNION = 135,
  ALL = 136, EXCEPT = 137, INTERSECT = 138, SELECT = 139, VALUES = 140, DISTINCT = 141, DOT = 142,
  FROM = 143, JOIN = 144, USING = 145, ORDER = 146, GROUP = 147, HAVING = 148, LIMIT = 149, WHERE = 150,
  RETURNING = 151, INTO = 152, NOTHING = 153, BLOB_LITERAL = 154, FLOAT_LITERAL = 155,
  INTEGER_LITERAL = 156, VARIABLE = 157, CASE = 158, WHEN = 159, THEN = 160, ELSE = 161, INDEX = 162,
  ALTER = 163, ADD = 164, WINDOW = 165, OVER = 166, FILTER = 167,
  ILLEGAL = 185,
};

inline constexpr uint16_t kTerminalCount = 168;  // END_OF_INPUT and the 167 grammar terminals

// Fixed text of a kind ("AND", "("), or none for kinds whose text varies and for every kind >= 168.
std::optional<std::string_view> token_text(TokenKind kind);
// Keyword lookup: exact length, ASCII case folded. Only words of 2..17 ASCII bytes can match.
std::optional<TokenKind> keyword_kind(std::string_view word);
// IDENTIFIER for the keywords that may stand as names, none otherwise.
std::optional<TokenKind> fallback_kind(TokenKind kind);
// Name of a kind as in the grammar ("LEFT_PAREN"); "NULL" for NULL_.
std::string_view token_name(TokenKind kind);

}  // namespace quorl::parser
