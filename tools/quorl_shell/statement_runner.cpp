#include "statement_runner.hpp"

#include <utility>

namespace quorl::shell {

namespace {

enum class Outcome : unsigned char { Done, Failed, SchemaChanged };

struct Run {
  Outcome outcome = Outcome::Done;
  std::string error;
};

Run failed(const EngineError& e) {
  return {e.kind() == EngineError::Kind::SchemaChanged ? Outcome::SchemaChanged : Outcome::Failed, error_text(e)};
}

// One attempt: the prepared statement (or the plan text when there is none) to its end. A SchemaChanged
// that comes after a row was printed is an ordinary failure: the statement cannot start over unseen.
Run attempt(Connection& connection, EngineResult<std::unique_ptr<Statement>> prepared, std::FILE* out) {
  if (!prepared.ok()) return failed(prepared.error());
  if (!*prepared) {
    const std::string plan = connection.take_query_plan();
    std::fwrite(plan.data(), 1, plan.size(), out);
    return {};
  }
  Statement& s = **prepared;
  bool printed = false;
  std::string line;
  for (;;) {
    auto step = s.step();
    if (!step.ok()) {
      Run r = failed(step.error());
      if (printed && r.outcome == Outcome::SchemaChanged) r.outcome = Outcome::Failed;
      return r;
    }
    switch (*step) {
      case StepResult::Row:
        line.clear();
        for (std::size_t i = 0; i < s.column_count(); ++i) {
          if (i) line += '|';
          const core::Value& v = s.row_value(i);
          if (!v.is_null()) v.fmt_display(line);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
        printed = true;
        break;
      case StepResult::IO: {
        auto io = s.run_once();
        if (!io.ok()) return {Outcome::Failed, error_text(io.error())};
        break;
      }
      case StepResult::Done: return {};
      case StepResult::Busy: return {Outcome::Failed, EngineError::busy().to_string()};
      case StepResult::Interrupt: return {Outcome::Failed, "interrupted"};
    }
  }
}

}  // namespace

std::string error_text(const EngineError& e) {
  constexpr std::string_view kOwnPrefix = "Error: ";
  if (!e.message().starts_with(kOwnPrefix)) return e.to_string();
  return EngineError(e.kind(), e.message().substr(kOwnPrefix.size())).to_string();
}

std::optional<std::string> run_prepared(Connection& connection, std::string_view sql,
                                        EngineResult<std::unique_ptr<Statement>> prepared, std::FILE* out) {
  Run r = attempt(connection, std::move(prepared), out);
  // Another process that changes the schema over and over may commit again between each translation and
  // its run: each try reads the schema anew, and only a change that keeps coming ends the statement.
  for (int again = 0; again < kSchemaRetries && r.outcome == Outcome::SchemaChanged; ++again) {
    r = attempt(connection, connection.query(sql), out);
  }
  if (r.outcome == Outcome::Done) return std::nullopt;
  return std::move(r.error);
}

std::optional<std::string> run_statement(Connection& connection, std::string_view sql, std::FILE* out) {
  return run_prepared(connection, sql, connection.query(sql), out);
}

}  // namespace quorl::shell
