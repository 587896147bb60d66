// The generated LALR(1) tables (tools/gen_sql_parser.py) in compressed form. Action codes:
// 0..max_shift shift; min_shiftreduce+rule shift then reduce; error; accept; no_action (empty slots);
// min_reduce+rule reduce. Terminal rows start at shift_offset[state]; goto rows at reduce_offset[state]
// plus the nonterminal's number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorl::parser {

struct ParserTables {
  const uint16_t* action;
  const uint16_t* lookahead;
  const uint16_t* shift_offset;
  const int16_t* reduce_offset;
  const uint16_t* default_action;
  const uint16_t* rule_lhs;
  const int8_t* rule_length;  // minus the number of right-hand-side symbols
  size_t action_count;
  size_t lookahead_count;
  size_t shift_count;   // states with a terminal row
  size_t reduce_count;  // states with a goto row
  uint16_t max_shift;
  uint16_t min_shiftreduce;
  uint16_t error;
  uint16_t accept;
  uint16_t no_action;
  uint16_t min_reduce;
  uint16_t reduce_last_state;
  uint16_t no_symbol;
  uint16_t rule_count;
};

const ParserTables& parser_tables();

}  // namespace quorl::parser
