// Canonical SQL text of syntax trees: keywords in upper case, names and literals exactly as stored, one
// space between tokens except next to punctuation. The engine stores this text (schema rows) and parses it
// again; the writers add no parentheses, quotes or escapes of their own.
#pragma once

#include <ostream>
#include <string>

#include "sql/parser/ast/statement.hpp"

namespace quorl::parser {

std::string write_statement(const ParsedStatement& stmt);  // same as ParsedStatement::write_tokens
std::string write_table_body(const TableBody& body);       // the body of a CREATE TABLE alone
std::string write_select(const Select& select);
std::string write_trigger_command(const TriggerCommand& command);  // one statement of a trigger's body
std::string write_expr(const Expr& e);                     // same as Expr::display
// A column's DEFAULT expression as its declaration writes it: a signed number as one token (-5).
std::string write_default_value(const Expr& e);
// Display through a stream; false when the stream failed (the text written so far stays).
bool write_expr(const Expr& e, std::ostream& out);
bool write_qualified_name(const QualifiedName& n, std::ostream& out);

}  // namespace quorl::parser
