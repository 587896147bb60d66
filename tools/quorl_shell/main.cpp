// quorl_shell [-bail] [DATABASE]: runs the SQL read from standard input against the database file
// DATABASE (created when absent) or a new in-memory database (none given, or ":memory:" in any case). Each
// result row is one line of standard output, its columns joined by '|', each value in its SQL text form
// (NULL as the empty text). A failing statement prints "Error: " and the engine's message on standard
// error; the script goes on unless -bail is given. The exit status is 1 when any statement failed. EXPLAIN
// prints the program's listing as its rows, one per instruction; EXPLAIN QUERY PLAN prints its plan text
// on standard output; what a database open left out (a virtual table of an unknown module) prints
// "Warning: " and the message on standard error. The shell has no commands of its own: a line beginning
// with "." where a statement would begin fails as "unknown command: " and the command's name.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/extensions/builtin_extensions.hpp"
#include "statement_runner.hpp"
#include "statement_splitter.hpp"

namespace {

void report(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "Error: %s\n", message.c_str());
}

void warn(const std::vector<std::string>& messages) {
  if (messages.empty()) return;
  std::fflush(stdout);
  for (const std::string& message : messages) std::fprintf(stderr, "Warning: %s\n", message.c_str());
}

// The whole of `in`, read in large blocks: a script of many statements is read once, not a character at
// a time through the stream's synchronised buffer.
std::string read_all(std::FILE* in) {
  std::string text;
  char block[1 << 16];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) text.append(block, n);
  return text;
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
    auto database = quorl::Database::open_by_path(std::make_shared<quorl::core::FileIo>(), path ? path : "");
    if (!database.ok()) {
      report(quorl::shell::error_text(database.error()));
      return 1;
    }
    warn((*database)->open_warnings());
    auto connection = (*database)->connect(quorl::core::builtin_extensions());
    if (!connection.ok()) {
      report(quorl::shell::error_text(connection.error()));
      return 1;
    }
    const std::string sql = read_all(stdin);
    bool failed = false;
    for (const quorl::shell::ScriptPiece& piece : quorl::shell::split_statements(sql)) {
      std::optional<std::string> error;
      if (piece.kind == quorl::shell::ScriptPiece::Kind::Command) {
        error = "unknown command: " + std::string(piece.text.substr(0, piece.text.find_first_of(" \t")));
      } else {
        error = quorl::shell::run_statement(**connection, piece.text, stdout);
      }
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
