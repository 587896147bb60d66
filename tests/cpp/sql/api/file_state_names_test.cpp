// Every state of a database file that a log can meet has its own name, held by the file and the log: a
// backup copied while a checkpoint had copied the log part-way is not the state the next log generation
// began on (at every depth of the copy, put back in place or renamed in, and through a hard link); a file
// this build did not stamp (written byte by byte as another program would, or carrying the counter every
// file of an earlier build carries) gets a stamp of its own before its first log generation, so that its
// log is no other file's; and a page changed without the engine, which never moves the stamp, while the
// log and its index were moved away, keeps the log from being applied over it. The ledgers count every
// commit that reported success, and each scene ends with integrity_check.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "format_checker.hpp"
#include "left_log_scenes.hpp"
#include "sql/core/io/fault_point.hpp"

namespace quorl {
namespace {

namespace fs = std::filesystem;
using testing::exit_status;
using testing::failed;
using testing::file_bytes;
using testing::Ledger;
using testing::move_log;
using testing::open_connection;
using testing::open_refused;
using testing::Pipe;
using testing::put_file_bytes;
using testing::query_text;
using testing::spawn;

constexpr int kTables = 6;

// The log and index beside `path`, as bytes, to put back as they were.
struct LogFiles {
  std::vector<std::uint8_t> log;
  std::vector<std::uint8_t> index;
  explicit LogFiles(const std::string& path) : log(file_bytes(path + "-wal")), index(file_bytes(path + "-wal-index")) {}
  void put_beside(const std::string& path) const {
    put_file_bytes(path + "-wal", log);
    put_file_bytes(path + "-wal-index", index);
  }
};

// How the file of a scene is put back under the log: its bytes written over the file at the path (the
// same inode), or copied beside it and renamed over it (another inode).
enum class PutBack { InPlace, RenamedIn };

void put_back(const std::string& from, const std::string& to, PutBack how) {
  if (how == PutBack::InPlace) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  } else {
    fs::copy_file(from, to + ".new", fs::copy_options::overwrite_existing);
    fs::rename(to + ".new", to);
  }
}

// A writer of a file of kTables tables adds 1 to each table's v, one commit each. A backup of the file is
// copied while a checkpoint has copied part of that log: up to a reader that holds a snapshot after the
// first `pinned` commits (0 to all), or, with the checkpoint copying the whole log, once it has copied
// `pages` pages (and is held there). The writer then copies the log whole, commits into a new generation
// (10 added to each table, one commit each) and is killed. The backup put back under that log, in place or
// renamed in, is refused unless it held the first generation whole (the state the second began on): then
// it opens with every commit. Refused, it changes nothing: the log beside the file it was written for
// gives that file every commit, and the backup opens as the state it was copied at.
TEST(FileStateNames, APartCopiedBackupTakesNoLaterGenerationsLog) {
  struct Depth {
    int pinned;  // the reader's snapshot, after this many commits; -1: none
    int pages;   // with no reader: the pages copied when the backup is taken
  };
  std::vector<Depth> depths;
  for (int pinned = 0; pinned <= kTables; ++pinned) depths.push_back({pinned, 0});
  // The table pages, then page 1.
  for (int pages = 1; pages <= kTables + 1; ++pages) depths.push_back({-1, pages});
  for (const Depth& depth : depths) {
    SCOPED_TRACE(depth.pinned >= 0 ? "reader after commit " + std::to_string(depth.pinned)
                                   : "held after " + std::to_string(depth.pages) + " pages");
    testing::TempDir dir;
    const std::string a = dir.file("a.db");
    const std::string backup = dir.file("backup.db");
    testing::create_tables(a, kTables);
    Pipe copied, backed_up, acknowledged;
    const pid_t writer = spawn([&] {
      auto c = open_connection(a);
      auto reader = open_connection(a);
      auto pin = [&](int t) {
        return t != depth.pinned ||
               (query_text(*reader, "BEGIN DEFERRED") == "" && query_text(*reader, "SELECT count(*) FROM t0") == "1");
      };
      if (!testing::update_tables(*c, kTables, 1, pin) || !pin(kTables)) return 2;
      if (depth.pinned < 0) core::arm_fault_point("checkpoint.copying", core::FaultAction::Stop, depth.pages - 1);
      const std::string part = query_text(*c, "PRAGMA wal_checkpoint");
      if (part.rfind("0|", 0) != 0) return failed(5, "checkpoint: " + part);
      if (depth.pinned >= 0) {
        copied.send();
        backed_up.wait();
        if (query_text(*reader, "COMMIT") != "") return 6;
      }
      if (const std::string whole = query_text(*c, "PRAGMA wal_checkpoint"); whole.rfind("0|", 0) != 0) {
        return failed(7, "checkpoint: " + whole);
      }
      if (!testing::update_tables(*c, kTables, 10)) return 8;
      acknowledged.send_number(kTables);
      ::kill(::getpid(), SIGKILL);
      return 9;
    });
    if (depth.pinned >= 0) {
      copied.wait();
    } else {
      ASSERT_EQ(testing::stopped_or_ended(writer), testing::ChildState::Stopped);
    }
    fs::copy_file(a, backup);
    if (depth.pinned >= 0) {
      backed_up.send();
    } else {
      ::kill(writer, SIGCONT);
    }
    ASSERT_EQ(acknowledged.wait_number(), kTables);
    ASSERT_EQ(exit_status(writer), 128 + SIGKILL);
    const std::string own = dir.file("own.db");
    fs::copy_file(a, own);
    const LogFiles log(a);
    const std::string every_commit = testing::tables_text(std::vector<int>(kTables, 11));
    const bool whole = depth.pinned == kTables;
    for (const PutBack how : {PutBack::InPlace, PutBack::RenamedIn}) {
      SCOPED_TRACE(how == PutBack::InPlace ? "put back in place" : "copied and renamed in");
      log.put_beside(a);
      put_back(backup, a, how);
      if (whole) {
        EXPECT_TRUE(testing::tables_hold(a, every_commit, kTables));
        continue;
      }
      EXPECT_TRUE(open_refused(a));
      EXPECT_EQ(file_bytes(a + "-wal"), log.log);
      fs::copy_file(own, dir.file("own_here.db"), fs::copy_options::overwrite_existing);
      move_log(a, dir.file("own_here.db"));
      EXPECT_TRUE(testing::tables_hold(dir.file("own_here.db"), every_commit, kTables));
      // The backup is the state the partial copy left: a commit's state, or (held in the middle of a copy)
      // pages of several; sound either way.
      const pid_t checker = spawn([&] {
        const std::string found = testing::read_retrying(*open_connection(a), "PRAGMA integrity_check");
        return found == "ok" ? 0 : failed(1, "the backup: " + found);
      });
      EXPECT_EQ(exit_status(checker), 0);
      if (depth.pinned >= 0) {
        std::vector<int> sums(kTables, 0);
        for (int t = 0; t < depth.pinned; ++t) sums[t] = 1;
        EXPECT_TRUE(testing::tables_hold(a, testing::tables_text(sums), kTables));
      }
    }
  }
}

// a.db and l.db are two names (hard links) of one file. A writer of a.db commits into each table and is
// killed after a checkpoint copied part of its log (up to a reader's snapshot). A writer that opens the
// file as l.db reads it without a.db's log (as the README says), commits, and is killed. a.db opens with
// every commit of its log, and closes: its log is in the file. l.db's log, read again, is refused: a
// commit made under the other name reached the file since it was written. The file holds every commit of
// a.db, and l.db's log keeps its own.
TEST(FileStateNames, AHardLinksLogIsRefusedOnceTheOtherNamesCommitsReachedTheFile) {
  testing::TempDir dir;
  const std::string a = dir.file("a.db");
  const std::string link = dir.file("l.db");
  testing::create_tables(a, kTables);
  fs::create_hard_link(a, link);
  const pid_t writer = spawn([&] {
    auto c = open_connection(a);
    auto reader = open_connection(a);
    auto pin = [&](int t) {
      return t != 3 || (query_text(*reader, "BEGIN DEFERRED") == "" && query_text(*reader, "SELECT v FROM t0") == "1");
    };
    if (!testing::update_tables(*c, kTables, 1, pin)) return 2;
    if (query_text(*c, "PRAGMA wal_checkpoint").rfind("0|", 0) != 0) return 4;
    ::kill(::getpid(), SIGKILL);
    return 5;
  });
  ASSERT_EQ(exit_status(writer), 128 + SIGKILL);
  const pid_t other = spawn([&] {
    auto c = open_connection(link);
    if (!testing::update_tables(*c, kTables, 100)) return 2;
    ::kill(::getpid(), SIGKILL);
    return 3;
  });
  ASSERT_EQ(exit_status(other), 128 + SIGKILL);
  const std::string a_commits = testing::tables_text(std::vector<int>(kTables, 1));
  EXPECT_TRUE(testing::tables_hold(a, a_commits, kTables));
  ASSERT_FALSE(fs::exists(a + "-wal-index"));
  const auto link_log = file_bytes(link + "-wal");
  EXPECT_TRUE(open_refused(link));
  EXPECT_EQ(file_bytes(link + "-wal"), link_log);
  move_log(link, dir.file("away.db"));
  EXPECT_TRUE(testing::tables_hold(a, a_commits, kTables));
  EXPECT_TRUE(testing::tables_hold(link, a_commits, kTables));
}

// The bytes of a record: each value an integer (serial type 4) or a text.
struct Value {
  bool text;
  std::int64_t number;
  std::string chars;
};

void put_varint(std::vector<std::uint8_t>& out, std::uint64_t v) {
  std::vector<std::uint8_t> groups;
  do {
    groups.push_back(static_cast<std::uint8_t>(v & 0x7F));
    v >>= 7;
  } while (v != 0);
  for (std::size_t i = groups.size(); i-- > 0;) {
    out.push_back(static_cast<std::uint8_t>(groups[i] | (i > 0 ? 0x80 : 0)));
  }
}

std::vector<std::uint8_t> record_bytes(const std::vector<Value>& values) {
  std::vector<std::uint8_t> types;
  std::vector<std::uint8_t> body;
  for (const Value& v : values) {
    if (v.text) {
      put_varint(types, 2 * v.chars.size() + 13);
      body.insert(body.end(), v.chars.begin(), v.chars.end());
    } else {
      put_varint(types, 4);
      for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<std::uint8_t>(v.number >> shift));
    }
  }
  std::vector<std::uint8_t> out;
  put_varint(out, types.size() + 1);  // every header here is shorter than 127 bytes
  out.insert(out.end(), types.begin(), types.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void put_be(std::uint8_t* at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// A table leaf holding `rows` (rowid 1, 2, ...) at `header` within `page`.
void put_leaf(std::uint8_t* page, std::size_t header, std::size_t page_size,
              const std::vector<std::vector<Value>>& rows) {
  page[header] = 0x0D;
  std::size_t end = page_size;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::uint8_t> cell;
    const std::vector<std::uint8_t> record = record_bytes(rows[i]);
    put_varint(cell, record.size());
    put_varint(cell, i + 1);
    cell.insert(cell.end(), record.begin(), record.end());
    end -= cell.size();
    std::memcpy(page + end, cell.data(), cell.size());
    put_be(page + header + 8 + 2 * i, end, 2);
  }
  put_be(page + header + 3, rows.size(), 2);
  put_be(page + header + 5, end, 2);
}

// The ledger's file (c holding n, r empty) as another program of the format writes it, byte by byte: three
// pages of 4096 bytes, in rollback-journal mode, its change counter `counter`.
void write_ledger_file(const std::string& path, std::uint32_t counter, std::int64_t n) {
  constexpr std::size_t kPage = 4096;
  std::vector<std::uint8_t> file(3 * kPage, 0);
  std::uint8_t* h = file.data();
  std::memcpy(h, "SQLite format 3", 16);
  put_be(h + 16, kPage, 2);
  h[18] = h[19] = 1;
  h[21] = 64;
  h[22] = h[23] = 32;
  put_be(h + 24, counter, 4);
  put_be(h + 28, 3, 4);
  put_be(h + 40, 1, 4);       // schema cookie
  put_be(h + 44, 4, 4);       // schema format
  put_be(h + 56, 1, 4);       // UTF-8
  put_be(h + 92, counter, 4);
  put_be(h + 96, 3045001, 4);
  put_leaf(file.data(), 100, kPage,
           {{{true, 0, "table"},
             {true, 0, "c"},
             {true, 0, "c"},
             {false, 2, ""},
             {true, 0, "CREATE TABLE c(n INTEGER)"}},
            {{true, 0, "table"},
             {true, 0, "r"},
             {true, 0, "r"},
             {false, 3, ""},
             {true, 0, "CREATE TABLE r(k INTEGER PRIMARY KEY, who INTEGER, pad BLOB)"}}});
  put_leaf(file.data() + kPage, 0, kPage, {{{false, n, ""}}});
  put_leaf(file.data() + 2 * kPage, 0, kPage, {});
  put_file_bytes(path, file);
}

// Two files that this build did not stamp carry one stamp, with different rows: written byte by byte as
// another program of the format writes them (counter 1, or 2), or made by this build with the counter that
// every file of an earlier build carries (1) or one set by hand (2^31). A writer of a.db commits three
// times and is killed; the README's rotation moves a.db to old.db, its log left at the path, and renames
// the other file to a.db. a.db gets its own stamp before its log began, so the log is not the other
// file's: its open is refused and changes nothing, the log beside old.db gives it every commit, and the
// other file opens with its own rows.
TEST(FileStateNames, FilesThisBuildDidNotStampTakeNoOtherFilesLog) {
  struct Case {
    const char* name;
    bool another_program;
    std::uint32_t counter;
  };
  const Case cases[] = {{"another program's, counter 1", true, 1},
                        {"another program's, counter 2", true, 2},
                        {"an earlier build's, counter 1", false, 1},
                        {"counter set by hand to 2^31", false, 0x80000000u}};
  for (const Case& how : cases) {
    SCOPED_TRACE(how.name);
    testing::TempDir dir;
    const std::string a = dir.file("a.db");
    const std::string other = dir.file("other.db");
    const std::string old_db = dir.file("old.db");
    if (how.another_program) {
      write_ledger_file(a, how.counter, 0);
      write_ledger_file(other, how.counter, 500);
      const testing::FileCheck check = testing::check_database_file(a);
      ASSERT_TRUE(check.problems.empty()) << testing::problems_text(check);
    } else {
      testing::create_ledger(a);
      testing::create_ledger(other);
      {
        auto c = open_connection(other);
        ASSERT_EQ(query_text(*c, "UPDATE c SET n = 500"), "");
      }
      for (const std::string& path : {a, other}) {
        testing::write_u32(path, 24, how.counter);
        testing::write_u32(path, 92, how.counter);
      }
    }
    ASSERT_EQ(testing::read_u32(a, 24), testing::read_u32(other, 24));
    const Ledger ledger = testing::leave_log(a, false, 0, 3);
    EXPECT_NE(testing::read_u32(a, 24), how.counter);  // stamped before its first log generation
    fs::rename(a, old_db);
    fs::rename(other, a);
    const auto log = file_bytes(a + "-wal");
    EXPECT_TRUE(open_refused(a));
    EXPECT_EQ(file_bytes(a + "-wal"), log);
    move_log(a, old_db);
    EXPECT_TRUE(testing::ledger_holds(old_db, ledger));
    EXPECT_TRUE(testing::ledger_holds(a, Ledger{500, 0}));
  }
}

// Where the record of table t<table> (its one row) lies in the closed file of create_tables: the page of
// that table (t0 on page 2, t1 on page 3, ...) and the serial type of its v in the record header.
std::size_t serial_type_of_v(const std::string& path, int table) {
  const std::size_t page_size = 4096;
  const std::size_t page = static_cast<std::size_t>(table) + 2;
  const std::vector<std::uint8_t> bytes = file_bytes(path);
  const std::size_t start = (page - 1) * page_size;
  const std::size_t cell = start + (std::size_t{bytes[start + 8]} << 8 | bytes[start + 9]);
  std::size_t at = cell;
  while (bytes[at] & 0x80) ++at;  // the payload size
  ++at;
  while (bytes[at] & 0x80) ++at;  // the rowid
  ++at;
  // The record header: its size, the rowid's NULL, then v.
  return at + 2;
}

// A killed writer's log adds 2 to each table's v, one commit each; a checkpoint copied none of it, or
// the commits up to a reader's snapshot after the third. Its log and index are moved away, and a program
// that never moves the stamp changes the file, writing page bytes: v of one table becomes 1 (or, on a page
// the checkpoint copied, 3), on a page the log changes. Moved back, the log is not applied over the
// change: the open is refused and changes nothing; the file keeps the change once the log is moved away,
// and the log beside the file it was written for gives that file every commit. Unchanged, the file opens
// with every commit.
TEST(FileStateNames, APageChangedWithoutTheEngineKeepsAMovedBackLogOff) {
  struct Case {
    const char* name;
    int pinned;  // the reader's snapshot, after this many commits (0: no checkpoint)
    int table;   // the table whose page is changed (-1: none)
    int value;   // the v it gets
  };
  const Case cases[] = {{"nothing copied", 0, 3, 1},
                        {"part copied, a page still as found", 3, 4, 1},
                        {"part copied, a page the checkpoint copied", 3, 1, 3},
                        {"part copied, nothing changed", 3, -1, 0},
                        {"nothing copied, nothing changed", 0, -1, 0}};
  for (const Case& how : cases) {
    SCOPED_TRACE(how.name);
    testing::TempDir dir;
    const std::string a = dir.file("a.db");
    testing::create_tables(a, kTables);
    const pid_t writer = spawn([&] {
      auto c = open_connection(a);
      auto reader = open_connection(a);
      auto pin = [&](int t) {
        return how.pinned == 0 || t != how.pinned ||
               (query_text(*reader, "BEGIN DEFERRED") == "" && query_text(*reader, "SELECT v FROM t0") == "2");
      };
      if (!testing::update_tables(*c, kTables, 2, pin)) return 3;
      if (how.pinned > 0 && query_text(*c, "PRAGMA wal_checkpoint").rfind("0|", 0) != 0) return 4;
      ::kill(::getpid(), SIGKILL);
      return 5;
    });
    ASSERT_EQ(exit_status(writer), 128 + SIGKILL);
    const std::string own = dir.file("own.db");
    fs::copy_file(a, own);
    const std::string every_commit = testing::tables_text(std::vector<int>(kTables, 2));
    if (how.table < 0) {
      EXPECT_TRUE(testing::tables_hold(a, every_commit, kTables));
      continue;
    }
    move_log(a, dir.file("away.db"));
    const std::size_t at = serial_type_of_v(a, how.table);
    std::vector<std::uint8_t> bytes = file_bytes(a);
    if (how.value == 1) {
      ASSERT_EQ(bytes[at], 8);  // the integer 0, as the file holds it before any commit of the log
      bytes[at] = 9;            // the integer 1
    } else {
      ASSERT_EQ(bytes[at], 1);  // a one-byte integer (2, as the checkpoint copied it)
      std::size_t value = at + 1;
      while (bytes[value] & 0x80) ++value;  // the pad's serial type
      ++value;
      ASSERT_EQ(bytes[value], 2);
      bytes[value] = 3;
    }
    put_file_bytes(a, bytes);
    move_log(dir.file("away.db"), a);
    const auto log = file_bytes(a + "-wal");
    EXPECT_TRUE(open_refused(a));
    EXPECT_EQ(file_bytes(a + "-wal"), log);
    move_log(a, own);
    EXPECT_TRUE(testing::tables_hold(own, every_commit, kTables));
    std::vector<int> changed(kTables, 0);
    for (int t = 0; t < how.pinned; ++t) changed[t] = 2;
    changed[how.table] = how.value;
    EXPECT_TRUE(testing::tables_hold(a, testing::tables_text(changed), kTables));
  }
}

}  // namespace
}  // namespace quorl
