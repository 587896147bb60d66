// quorl_shell [-bail] [DATABASE]: runs the SQL read from standard input against the database file
// DATABASE (created when absent) or a new in-memory database. Each result row is one line of standard
// output, its columns joined by '|', each value in its SQL text form (NULL as the empty text). A failing
// statement prints "Error: " and the engine's message on standard error; the script goes on unless
// -bail is given. The exit status is 1 when any statement failed. EXPLAIN prints the program's listing as
// its rows, one per instruction; EXPLAIN QUERY PLAN prints its plan text on standard output; what a
// database open left out (a virtual table of an unknown module) prints "Warning: " and the message on
// standard error.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/extensions/builtin_extensions.hpp"
#include "statement_splitter.hpp"

namespace {

using quorl::EngineError;
using quorl::StepResult;

void report(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "Error: %s\n", message.c_str());
}

void warn(const std::vector<std::string>& messages) {
  if (messages.empty()) return;
  std::fflush(stdout);
  for (const std::string& message : messages) std::fprintf(stderr, "Warning: %s\n", message.c_str());
}

// Runs one statement to its end, printing its rows (or its query plan); the error text on failure.
std::optional<std::string> run(quorl::Connection& connection, std::string_view sql) {
  auto statement = connection.query(sql);
  if (!statement.ok()) return statement.error().to_string();
  if (!*statement) {
    const std::string plan = connection.take_query_plan();
    std::fwrite(plan.data(), 1, plan.size(), stdout);
    return std::nullopt;
  }
  quorl::Statement& s = **statement;
  std::string line;
  for (;;) {
    auto step = s.step();
    if (!step.ok()) return step.error().to_string();
    switch (*step) {
      case StepResult::Row:
        line.clear();
        for (std::size_t i = 0; i < s.column_count(); ++i) {
          if (i) line += '|';
          const quorl::core::Value& v = s.row_value(i);
          if (!v.is_null()) v.fmt_display(line);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        break;
      case StepResult::IO: {
        auto io = s.run_once();
        if (!io.ok()) return io.error().to_string();
        break;
      }
      case StepResult::Done: return std::nullopt;
      case StepResult::Busy: return EngineError::busy().to_string();
      case StepResult::Interrupt: return std::string("interrupted");
    }
  }
}

int usage() {
  std::fprintf(stderr, "usage: quorl_shell [-bail] [DATABASE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool bail = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-bail") bail = true;
    else if (!arg.empty() && arg[0] == '-') return usage();
    else if (!path) path = argv[i];
    else return usage();
  }
  try {
    auto database = path ? quorl::Database::open_file(std::make_shared<quorl::core::FileIo>(), path)
                         : quorl::Database::open_memory();
    if (!database.ok()) {
      report(database.error().to_string());
      return 1;
    }
    warn((*database)->open_warnings());
    auto connection = (*database)->connect(quorl::core::builtin_extensions());
    if (!connection.ok()) {
      report(connection.error().to_string());
      return 1;
    }
    const std::string sql((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    bool failed = false;
    for (std::string_view piece : quorl::shell::split_statements(sql)) {
      auto error = run(**connection, piece);
      // ATTACH opens its database as the statement runs.
      warn((*connection)->take_warnings());
      if (error) {
        report(*error);
        failed = true;
        if (bail) break;
      }
    }
    std::fflush(stdout);
    return failed ? 1 : 0;
  } catch (const std::exception& e) {
    report(std::string("Internal error: ") + e.what());
    return 1;
  }
}
