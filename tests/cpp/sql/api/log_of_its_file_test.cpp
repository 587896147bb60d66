// Whether a log belongs to the database file beside it is held by the two files themselves: a new file's
// stamp (its header's change counter) is random, the first commit of each log generation stamps page 1
// anew, and a log names in its first page 1 the file state it began on. Never by a cache: an opener that
// is refused takes no part in who is last and changes no log or index; two files made by the same
// statements, a file edited while its log was moved away, a backup restored under a later log and a file
// whose log another build left are each told apart from the log's own file; a damaged index never drops or
// refuses a commit. The ledgers count every commit that reported success, and each scene ends with
// integrity_check.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "left_log_scenes.hpp"
#include "sql/core/io/fault_point.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/storage/wal/wal_format.hpp"
#include "sql/core/storage/wal/wal_index.hpp"
#include "watched_io.hpp"

namespace quorl {
namespace {

namespace fs = std::filesystem;
using testing::ChildrenReaper;
using testing::ChildState;
using testing::exit_status;
using testing::failed;
using testing::file_bytes;
using testing::Ledger;
using testing::move_log;
using testing::ledger_commit;
using testing::open_connection;
using testing::open_refused;
using testing::Pipe;
using testing::put_file_bytes;
using testing::query_text;
using testing::spawn;

// Whether nothing of a log lies beside `path`: no index, and no log or one without a frame.
bool nothing_beside(const std::string& path) {
  std::error_code none;
  const auto size = fs::file_size(path + "-wal", none);
  return (none || size <= 512) && !fs::exists(path + "-wal-index");
}

// P has a.db open with its commits; the README's rotation renames it to old.db and a new file (made by
// the same statements as a.db, or by others) to a.db. S opens a.db and is held at `stop_at`: while it
// looks at the index that P's file keeps at a.db's path, or once refused, at the start of the close of
// what it opened. P closes meanwhile and is the last: it empties its log into old.db and removes the log
// and index. S goes on, refused or (once P is gone) opening the new file; it changed nothing. old.db
// holds P's commits and a.db its own rows, each intact.
TEST(LogOfItsFile, ARefusedOpenerTakesNoPartInWhoIsLast) {
  struct Case {
    const char* stop_at;
    bool same_statements;
  };
  const Case cases[] = {{"close.begun", true}, {"close.begun", false}, {"index.checking", true}};
  for (const Case& how : cases) {
    SCOPED_TRACE(std::string(how.stop_at) + (how.same_statements ? ", same statements" : ", other statements"));
    testing::TempDir dir;
    ChildrenReaper children;
    const std::string a = dir.file("a.db");
    const std::string old_db = dir.file("old.db");
    testing::create_ledger(a);
    Pipe committed, close_p;
    const pid_t p = children.add(spawn([&] {
      auto c = open_connection(a);
      for (int i = 0; i < 3; ++i) {
        if (!ledger_commit(*c, 1, 1, 1, 300)) return 2;
      }
      committed.send_number(3);
      close_p.wait();
      return 0;
    }));
    ASSERT_EQ(committed.wait_number(), 3);
    fs::rename(a, old_db);
    const std::string made = dir.file("new.db");
    if (how.same_statements) {
      testing::create_ledger(made);
      auto c = open_connection(made);
      ASSERT_TRUE(ledger_commit(*c, 7, 3, 8));
    } else {
      auto c = open_connection(made);
      ASSERT_EQ(query_text(*c, "CREATE TABLE other(x TEXT)"), "");
      ASSERT_EQ(query_text(*c, "INSERT INTO other VALUES ('own row')"), "");
    }
    fs::rename(made, a);
    auto new_file_state = [&](Connection& c) {
      return how.same_statements ? testing::ledger_state(c)
                                 : testing::read_retrying(c, "SELECT group_concat(x) FROM other") + "|" +
                                       testing::read_retrying(c, "PRAGMA integrity_check");
    };
    const std::string new_file = how.same_statements ? testing::ledger_text(Ledger{7, 3}) : "own row|ok";

    const pid_t s = children.add(spawn([&] {
      core::arm_fault_point(how.stop_at, core::FaultAction::Stop);
      auto db = Database::open_file(std::make_shared<core::FileIo>(), a);
      if (!db.ok()) {
        return testing::refusal_naming(db.error().to_string(), a) ? 0 : failed(2, "open: " + db.error().to_string());
      }
      core::disarm_fault_point();
      const std::string found = new_file_state(*testing::connect(db));
      return found == new_file ? 0 : failed(3, "opened the new file as " + found);
    }));
    ASSERT_EQ(testing::stopped_or_ended(s), ChildState::Stopped);
    close_p.send();
    EXPECT_EQ(exit_status(p), 0);
    EXPECT_TRUE(nothing_beside(a));
    ::kill(s, SIGCONT);
    EXPECT_EQ(exit_status(s), 0);
    EXPECT_TRUE(nothing_beside(a));
    EXPECT_TRUE(testing::ledger_holds(old_db, Ledger{3, 3}));
    const pid_t checker = spawn([&] {
      const std::string found = new_file_state(*open_connection(a));
      return found == new_file ? 0 : failed(1, "a.db holds " + found + ", its own commits " + new_file);
    });
    EXPECT_EQ(exit_status(checker), 0);
  }
}

// A writer of a.db is killed (the file made by it, or set up and closed before); a.db is moved to old.db,
// its log left at a.db's path, and a new file made by the same statements under another name is renamed
// to a.db. The new file is not the one the log began on: its open is refused and changes nothing; the log
// and index moved beside old.db give it every commit, and a.db opens as made.
TEST(LogOfItsFile, ANewFileMadeByTheSameStatementsTakesNoOtherFilesLog) {
  for (const bool brand_new : {false, true}) {
    SCOPED_TRACE(brand_new ? "made by the killed writer" : "set up, then written by the killed writer");
    testing::TempDir dir;
    const std::string a = dir.file("a.db");
    if (!brand_new) testing::create_ledger(a);
    const Ledger ledger = testing::leave_log(a, brand_new, 0, 5);
    fs::rename(a, dir.path / "old.db");
    const std::string made = dir.file("new.db");
    if (brand_new) {
      auto c = open_connection(made);
      for (const char* sql : testing::kLedgerTables) ASSERT_EQ(query_text(*c, sql), "");
    } else {
      testing::create_ledger(made);
    }
    fs::rename(made, a);
    const auto log_bytes = file_bytes(a + "-wal");
    EXPECT_TRUE(open_refused(a));
    EXPECT_EQ(file_bytes(a + "-wal"), log_bytes);
    move_log(a, dir.file("old.db"));
    EXPECT_TRUE(testing::ledger_holds(dir.file("old.db"), ledger));
    EXPECT_TRUE(testing::ledger_holds(a, Ledger{0, 0}));
  }
}

// 12 tables, each on a page of its own. A killed writer's log changes each of them, one commit a table;
// `then` puts another state of the file under that log: the log and index moved away while another
// process edits t10 (a row updated, one inserted) and closes, then moved back; or a backup taken before an
// earlier commit to t10, restored in place. Neither is the file the log began on: the open is refused and
// changes nothing, the edited file keeps its edit once the log is moved away, and the log beside the file
// it was written for gives it every commit.
TEST(LogOfItsFile, AFileChangedOutsideItsLogIsNeverOverwrittenByIt) {
  constexpr int kTables = 12;
  enum class Then { EditedWhileMovedAway, BackupRestored };
  for (const Then then : {Then::EditedWhileMovedAway, Then::BackupRestored}) {
    SCOPED_TRACE(then == Then::EditedWhileMovedAway ? "edited while the log was away" : "backup restored");
    testing::TempDir dir;
    const std::string a = dir.file("a.db");
    const std::string own = dir.file("own.db");  // the file the log was written against, kept aside
    testing::create_tables(a, kTables);
    std::vector<int> before(kTables, 0);
    if (then == Then::BackupRestored) {
      fs::copy_file(a, dir.path / "backup.db");
      auto c = open_connection(a);
      ASSERT_EQ(query_text(*c, "UPDATE t10 SET v = v + 100"), "");
      before[10] = 100;
    }
    const pid_t writer = spawn([&] {
      auto c = open_connection(a);
      for (int t = 0; t < kTables; ++t) {
        if (!testing::run_retrying(*c, "UPDATE t" + std::to_string(t) + " SET v = v + 1")) return 2;
      }
      ::kill(::getpid(), SIGKILL);
      return 3;
    });
    ASSERT_EQ(exit_status(writer), 128 + SIGKILL);
    std::vector<int> logged = before;
    for (int& v : logged) v += 1;
    fs::copy_file(a, own);
    std::vector<int> sums = before;
    std::vector<int> rows(kTables, 1);
    if (then == Then::EditedWhileMovedAway) {
      move_log(a, dir.file("away.db"));
      {
        auto c = open_connection(a);
        ASSERT_EQ(query_text(*c, "UPDATE t10 SET v = v + 100"), "");
        ASSERT_EQ(query_text(*c, "INSERT INTO t10 VALUES (2, 5, NULL)"), "");
      }
      sums[10] = 105;
      rows[10] = 2;
      move_log(dir.file("away.db"), a);
    } else {
      fs::copy_file(dir.path / "backup.db", a, fs::copy_options::overwrite_existing);
      sums = std::vector<int>(kTables, 0);
    }
    const auto log_bytes = file_bytes(a + "-wal");
    EXPECT_TRUE(open_refused(a));
    EXPECT_EQ(file_bytes(a + "-wal"), log_bytes);
    move_log(a, own);
    EXPECT_TRUE(testing::tables_hold(a, testing::tables_text(sums, rows), kTables));
    EXPECT_TRUE(testing::tables_hold(own, testing::tables_text(logged), kTables));
  }
}

// The bytes of a log and of an index as a build before stamps left them. Its files kept their change
// counter (1) and its logs' pages 1 carried it: page 1 of the file and of every frame gets 1 again, the
// frames' checksums chained anew; its index held the log's generation, the frames copied and the file's
// device and inode where this layout holds them, under its own magic, and no sealed record.
void as_an_earlier_build_left_it(const std::string& path, std::uint64_t magic, bool copied) {
  testing::write_u32(path, 24, 1);
  testing::write_u32(path, 92, 1);
  std::vector<std::uint8_t> log = file_bytes(path + "-wal");
  const core::WalHeader h = core::decode_wal_header(log);
  const std::size_t frame_bytes = core::kWalFrameHeaderSize + h.page_size;
  core::WalChecksum running{h.checksum_1, h.checksum_2};
  std::uint64_t commit_frame = 0;
  for (std::size_t n = 0; core::kWalHeaderSize + (n + 1) * frame_bytes <= log.size(); ++n) {
    std::uint8_t* frame = log.data() + core::kWalHeaderSize + n * frame_bytes;
    const core::WalFrameHeader fh = core::decode_wal_frame_header(std::span<const std::uint8_t>(frame, 24));
    if (fh.salt_1 != h.salt_1 || fh.salt_2 != h.salt_2) break;
    if (fh.page_number == 1) {
      std::uint8_t* page = frame + core::kWalFrameHeaderSize;
      std::memcpy(page + 24, "\0\0\0\1", 4);
      std::memcpy(page + 92, "\0\0\0\1", 4);
    }
    running = core::wal_checksum(std::span<const std::uint8_t>(frame, 8), h.big_endian_checksum(), running);
    running = core::wal_checksum(std::span<const std::uint8_t>(frame + core::kWalFrameHeaderSize, h.page_size),
                                 h.big_endian_checksum(), running);
    for (int i = 0; i < 4; ++i) {
      frame[16 + i] = static_cast<std::uint8_t>(running.first >> (24 - 8 * i));
      frame[20 + i] = static_cast<std::uint8_t>(running.second >> (24 - 8 * i));
    }
    if (fh.db_size != 0) commit_frame = n + 1;
  }
  put_file_bytes(path + "-wal", log);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  std::vector<std::uint64_t> fields(core::WalIndex::kFileSize / 8, 0);
  fields[0] = magic;
  fields[2] = std::uint64_t{h.salt_1} << 32 | h.salt_2;
  fields[3] = commit_frame;
  fields[6] = copied ? commit_frame : 0;  // two closes at once: each copied the log whole, neither emptied it
  fields[10] = st.st_dev;
  fields[11] = st.st_ino;
  std::vector<std::uint8_t> index(core::WalIndex::kFileSize);
  std::memcpy(index.data(), fields.data(), index.size());
  put_file_bytes(path + "-wal-index", index);
}

// A build before stamps left a.db with a log whose every frame it had copied, and an index of its layout
// (version 2 or 3). After the upgrade, a.db is moved to b.db, written (a row inserted, 12 updates) and
// moved back: the old log is not applied over the newer pages, its index confirming (by device and inode)
// that every frame is in this file. A log of that build that nothing copied, beside its unchanged file,
// gives every commit.
TEST(LogOfItsFile, ALogOfAnEarlierBuildIsNeverAppliedOverNewerPages) {
  const std::pair<std::uint64_t, const char*> layouts[] = {{0x32495777726F7571ULL, "index layout 2"},
                                                           {0x33495777726F7571ULL, "index layout 3"}};
  for (const auto& [magic, name] : layouts) {
    for (const bool copied : {true, false}) {
      SCOPED_TRACE(std::string(name) + (copied ? ", copied whole" : ", nothing copied"));
      testing::TempDir dir;
      const std::string a = dir.file("a.db");
      testing::create_ledger(a);
      const Ledger ledger = testing::leave_log(a, false, copied ? 3 : 0, 3);
      as_an_earlier_build_left_it(a, magic, copied);
      if (!copied) {
        EXPECT_TRUE(testing::ledger_holds(a, ledger));
        continue;
      }
      const std::string b = dir.file("b.db");
      fs::rename(a, b);
      {
        auto c = open_connection(b);
        ASSERT_TRUE(ledger_commit(*c, 0, 1, 5));
        for (int i = 0; i < 12; ++i) ASSERT_EQ(query_text(*c, "UPDATE c SET n = n + 10"), "");
      }
      fs::rename(b, a);
      EXPECT_TRUE(testing::ledger_holds(a, Ledger{ledger.n + 120, ledger.rows + 1}));
    }
  }
}

// A killed writer's log of 20 commits (the first 10 copied into the file), as bytes: the file, the log and
// the index, to put beside each other again with the index damaged.
struct KilledWritersLog {
  testing::TempDir dir;
  std::string a = dir.file("a.db");
  Ledger ledger;
  std::vector<std::uint8_t> file, log, index;
  KilledWritersLog() {
    testing::create_ledger(a);
    ledger = testing::leave_log(a, false, 10, 20);
    file = file_bytes(a);
    log = file_bytes(a + "-wal");
    index = file_bytes(a + "-wal-index");
  }
  // The file d.db with the log and the index `damaged` beside it.
  std::string put(const std::vector<std::uint8_t>& damaged) const {
    const std::string here = dir.file("d.db");
    put_file_bytes(here, file);
    put_file_bytes(here + "-wal", log);
    put_file_bytes(here + "-wal-index", damaged);
    return here;
  }
};

// Each damage of the index alone (a bit of each byte of its fields flipped in turn, two fields set to say
// every frame was copied, random words written over it) leaves a file that opens with all 20 commits,
// intact: the index is a cache, rebuilt from the log.
TEST(LogOfItsFile, ADamagedIndexNeverDropsOrRefusesACommit) {
  const KilledWritersLog left;
  const auto& index = left.index;
  const std::string want = testing::ledger_text(left.ledger);
  int damages = 0;
  int wrong = 0;
  auto open_damaged = [&](const std::vector<std::uint8_t>& damaged, const std::string& what) {
    ++damages;
    const std::string here = left.put(damaged);
    auto db = Database::open_file(std::make_shared<core::FileIo>(), here);
    const std::string found = db.ok() ? testing::ledger_state(*testing::connect(db)) : db.error().to_string();
    if (found != want && ++wrong <= 5) ADD_FAILURE() << what << ": " << found << ", want " << want;
  };
  constexpr std::size_t kFieldBytes = 17 * 8;  // the commit, locks, file and sealed record
  for (std::size_t byte = 0; byte < kFieldBytes; ++byte) {
    auto damaged = index;
    damaged[byte] ^= static_cast<std::uint8_t>(1u << (byte % 8));
    open_damaged(damaged, "byte " + std::to_string(byte));
  }
  // Two fields at once: the frames copied made every frame's (the live count and the record's), or the
  // record's count with its salts.
  const std::uint64_t all = 1000;
  const std::uint64_t none = 0;
  const std::vector<std::vector<std::pair<std::size_t, std::uint64_t>>> pairs = {{{6, all}, {13, all}},
                                                                                 {{13, all}, {12, none}}};
  for (const auto& fields : pairs) {
    auto damaged = index;
    for (const auto& [field, value] : fields) std::memcpy(damaged.data() + field * 8, &value, 8);
    open_damaged(damaged, "fields " + std::to_string(fields[0].first) + " and " + std::to_string(fields[1].first));
  }
  std::mt19937_64 random(93);
  for (int i = 0; i < 60; ++i) {
    auto damaged = index;
    const int writes = 1 + static_cast<int>(random() % 4);
    for (int w = 0; w < writes; ++w) {
      const std::size_t at = random() % (kFieldBytes / 8) * 8;
      const std::uint64_t v = random() % 3 == 0 ? random() % 64 : random();
      std::memcpy(damaged.data() + at, &v, 8);
    }
    open_damaged(damaged, "words " + std::to_string(i));
  }
  EXPECT_EQ(wrong, 0) << "of " << damages << " damaged indexes";
}

// Whether the program runs under the address sanitizer, whose allocator reserves address space of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The same killed writer's log with an index whose record of the pages the generation found is sealed
// (sound) but names more checksums than the index file holds (2^30, 2^32, 2^40): the record is read as
// none, taking no more than the file holds (the opener may take 1 GB more than it had), and the file opens
// with all 20 commits.
TEST(LogOfItsFile, ARecordOfPagesFoundNamingMoreThanTheIndexHoldsIsNone) {
  const KilledWritersLog left;
  const auto& index = left.index;
  // The fields of the record: its commit (salts, frame, running checksum), its count, its checksum, its seal.
  constexpr std::size_t kRecord = 17 * 8;
  constexpr std::size_t kRecordBytes = 6 * 8;
  auto word = [&](std::size_t field) {
    std::uint64_t v = 0;
    std::memcpy(&v, index.data() + kRecord + field * 8, 8);
    return v;
  };
  ASSERT_GT(word(3), 0u);  // the writer's commits found pages
  for (const std::uint64_t count : {std::uint64_t{1} << 30, std::uint64_t{1} << 32, std::uint64_t{1} << 40}) {
    SCOPED_TRACE(count);
    // The record sealed as the index seals one: the same commit and checksum, naming `count`.
    const std::string scratch = left.dir.file("scratch.db");
    const pid_t sealer = spawn([&] {
      auto io = std::make_shared<core::FileIo>();
      bool first = false;
      auto made = core::WalIndex::open(*io, scratch, std::nullopt, false, first);
      if (!made.ok() || !first) return 1;
      const core::WalIndex::Commit commit{word(0), word(1), {static_cast<std::uint32_t>(word(2) >> 32),
                                                            static_cast<std::uint32_t>(word(2))}};
      return (*made)->initialise(commit, std::nullopt, core::WalIndex::PagesFound{commit, count, word(4)}).ok() ? 0 : 2;
    });
    ASSERT_EQ(exit_status(sealer), 0);
    const auto sealed = file_bytes(scratch + "-wal-index");
    fs::remove(scratch + "-wal-index");
    auto damaged = index;
    std::memcpy(damaged.data() + kRecord, sealed.data() + kRecord, kRecordBytes);
    ASSERT_NE(damaged, index);

    const std::string here = left.put(damaged);
    const pid_t opener = spawn([&] {
      if (!kAddressSanitizer) {
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1) return 1;
        std::fclose(statm);
        const rlim_t had = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        const struct rlimit limit{had + (rlim_t{1} << 30), had + (rlim_t{1} << 30)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return 2;
      }
      auto db = Database::open_file(std::make_shared<core::FileIo>(), here);
      if (!db.ok()) return failed(3, "open: " + db.error().to_string());
      const std::string found = testing::ledger_state(*testing::connect(db));
      return found == testing::ledger_text(left.ledger) ? 0 : failed(4, "the file holds " + found);
    });
    EXPECT_EQ(exit_status(opener), 0);
    for (const char* suffix : {"", "-wal", "-wal-index"}) fs::remove(here + suffix);
  }
}

// A process ends with a transaction open after it spilled pages out of its cache (no COMMIT or ROLLBACK,
// returning from main): nothing lies beside the file. A writer killed at that point leaves a log of
// frames no commit ended: moved away from it, the file's path takes a new database, since that log holds
// nothing of any file.
TEST(LogOfItsFile, ALogOfNoCommitIsNoOtherFilesLog) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed with the transaction open" : "ended with the transaction open");
    testing::TempDir dir;
    const std::string a = dir.file("a.db");
    testing::create_ledger(a);
    const pid_t writer = spawn([&] {
      auto c = open_connection(a);
      if (!query_text(*c, "PRAGMA cache_size = 10").empty() || !query_text(*c, "BEGIN").empty()) return 2;
      for (int i = 0; i < 400; ++i) {
        if (!testing::ledger_writes(*c, 1, 1, 1, 1000).empty()) return 3;
      }
      if (c->pager()->wal().max_frame_in_wal() == 0) return 4;  // pages went to the log before a commit
      if (killed) ::kill(::getpid(), SIGKILL);
      return 0;
    });
    ASSERT_EQ(exit_status(writer), killed ? 128 + SIGKILL : 0);
    if (!killed) {
      EXPECT_TRUE(nothing_beside(a));
      EXPECT_TRUE(testing::ledger_holds(a, Ledger{0, 0}));
      continue;
    }
    ASSERT_GT(fs::file_size(a + "-wal"), 4096u);
    fs::rename(a, dir.path / "kept.db");
    {
      auto db = Database::open_file(std::make_shared<core::FileIo>(), a);
      ASSERT_TRUE(db.ok()) << db.error().to_string();
      auto c = testing::connect(db);
      EXPECT_EQ(query_text(*c, "SELECT count(*) FROM sqlite_master"), "0");
      EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
    }
    EXPECT_TRUE(testing::ledger_holds(dir.file("kept.db"), Ledger{0, 0}));
  }
}

// A copy of a file of 12 tables taken as the log began (the file closed), then a writer that changes
// every table, one commit each; a reader holds a snapshot after the tenth, a checkpoint copies what it
// allows (more pages than the first eight the log changed), and the writer is killed after two more. The
// copy restored under the log is the file the log began on, and gets every commit.
TEST(LogOfItsFile, ACopyAsTheLogBeganGetsEveryCommitAfterAPartCopy) {
  constexpr int kTables = 12;
  testing::TempDir dir;
  const std::string a = dir.file("a.db");
  testing::create_tables(a, kTables);
  fs::copy_file(a, dir.path / "backup.db");
  const pid_t writer = spawn([&] {
    auto c = open_connection(a);
    auto reader = open_connection(a);
    for (int t = 0; t < kTables; ++t) {
      if (!testing::run_retrying(*c, "UPDATE t" + std::to_string(t) + " SET v = v + 1")) return 2;
      if (t == 9 && !query_text(*reader, "BEGIN DEFERRED").empty()) return 3;
      if (t == 9 && query_text(*reader, "SELECT v FROM t9") != "1") return 4;
    }
    const std::string r = query_text(*c, "PRAGMA wal_checkpoint");
    if (r.rfind("0|", 0) != 0 || r.substr(r.rfind('|') + 1) == "0") return failed(5, "checkpoint: " + r);
    ::kill(::getpid(), SIGKILL);
    return 6;
  });
  ASSERT_EQ(exit_status(writer), 128 + SIGKILL);
  fs::copy_file(dir.path / "backup.db", a, fs::copy_options::overwrite_existing);
  EXPECT_TRUE(testing::tables_hold(a, testing::tables_text(std::vector<int>(kTables, 1)), kTables));
}

// The stamps of the first and of the last page 1 in the log beside `path` (0 when there is none).
std::pair<std::uint32_t, std::uint32_t> page1_stamps_in_log(const std::string& path) {
  const std::vector<std::uint8_t> log = file_bytes(path + "-wal");
  const core::WalHeader h = core::decode_wal_header(log);
  const std::size_t frame_bytes = core::kWalFrameHeaderSize + h.page_size;
  std::pair<std::uint32_t, std::uint32_t> stamps{0, 0};
  for (std::size_t at = core::kWalHeaderSize; at + frame_bytes <= log.size(); at += frame_bytes) {
    const core::WalFrameHeader fh = core::decode_wal_frame_header(std::span<const std::uint8_t>(log.data() + at, 24));
    if (fh.salt_1 != h.salt_1 || fh.salt_2 != h.salt_2) break;
    if (fh.page_number != 1) continue;
    const std::uint8_t* b = log.data() + at + core::kWalFrameHeaderSize + 24;
    const std::uint32_t stamp = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    if (stamps.first == 0) stamps.first = stamp;
    stamps.second = stamp;
  }
  return stamps;
}

// The first commit of a log generation writes page 1 with the generation's stamp, but page 1 may reach
// the log before that commit, with the stamp the file had: a savepoint taken after a schema change puts
// the changed pages in the log, and a commit whose only page is page 1 (nothing changed since the
// savepoint, or only a header field) appends it after that frame. The log still names its own file: a
// file of 12 tables, and a writer whose first transaction makes a table that way and then changes every
// table, one commit each; a checkpoint copies part of the log (a reader holds a snapshot after the sixth,
// or the writer is killed after it copied three pages) or all of it, and the writer is killed. The file
// opens with every commit, in place with its index, without the index, and moved with its log.
TEST(LogOfItsFile, APage1LoggedBeforeTheFirstCommitLeavesTheLogNamingItsFile) {
  constexpr int kTables = 12;
  struct First {
    const char* name;
    std::vector<const char*> statements;
  };
  const First firsts[] = {
      {"nothing after the savepoint",
       {"BEGIN", "CREATE TABLE x(v)", "INSERT INTO x VALUES (1)", "SAVEPOINT sp", "RELEASE sp", "COMMIT"}},
      {"a header field after the savepoint",
       {"BEGIN", "CREATE TABLE x(v)", "INSERT INTO x VALUES (1)", "SAVEPOINT sp", "PRAGMA user_version = 7",
        "RELEASE sp", "COMMIT"}},
  };
  enum class Then { PartCopied, KilledWhileCopying, IndexRemoved, MovedWithItsLog };
  const std::pair<Then, const char*> thens[] = {{Then::PartCopied, "part copied"},
                                                {Then::KilledWhileCopying, "killed while copying"},
                                                {Then::IndexRemoved, "copied, index removed"},
                                                {Then::MovedWithItsLog, "copied, moved with its log"}};
  for (const First& first : firsts) {
    for (const auto& [then, then_name] : thens) {
      SCOPED_TRACE(std::string(first.name) + ", " + then_name);
      testing::TempDir dir;
      const std::string a = dir.file("a.db");
      testing::create_tables(a, kTables);
      const pid_t writer = spawn([&] {
        auto c = open_connection(a);
        auto reader = open_connection(a);
        for (const char* sql : first.statements) {
          if (const std::string r = query_text(*c, sql); !r.empty() && r.rfind("error", 0) == 0) {
            return failed(2, std::string(sql) + ": " + r);
          }
        }
        for (int t = 0; t < kTables; ++t) {
          if (!testing::run_retrying(*c, "UPDATE t" + std::to_string(t) + " SET v = v + 1")) return 3;
          if (then == Then::PartCopied && t == 5) {
            if (!query_text(*reader, "BEGIN DEFERRED").empty() || query_text(*reader, "SELECT v FROM t5") != "1") {
              return 4;
            }
          }
        }
        if (then == Then::KilledWhileCopying) core::arm_fault_point("checkpoint.copying", core::FaultAction::Kill, 2);
        const std::string r = query_text(*c, "PRAGMA wal_checkpoint");
        if (r.rfind("0|", 0) != 0) return failed(5, "checkpoint: " + r);
        ::kill(::getpid(), SIGKILL);
        return 6;
      });
      ASSERT_EQ(exit_status(writer), 128 + SIGKILL);
      // The scene: the log's first page 1 has the file's stamp as the generation began, its last the
      // generation's own; the checkpoint gave the file the stamp of what it copied.
      const auto [first_stamp, last_stamp] = page1_stamps_in_log(a);
      ASSERT_NE(first_stamp, last_stamp);
      ASSERT_NE(testing::read_u32(a, 24), first_stamp);
      std::string path = a;
      if (then == Then::IndexRemoved) fs::remove(a + "-wal-index");
      if (then == Then::MovedWithItsLog) {
        path = dir.file("moved.db");
        fs::rename(a, path);
        fs::rename(a + "-wal", path + "-wal");
        fs::remove(a + "-wal-index");
      }
      const pid_t checker = spawn([&] {
        auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
        if (!db.ok()) return failed(1, "open: " + db.error().to_string());
        auto c = testing::connect(db);
        const std::string found =
            testing::tables_state(*c, kTables) + " x: " + testing::read_retrying(*c, "SELECT count(*) FROM x");
        const std::string want = testing::tables_text(std::vector<int>(kTables, 1)) + " x: 1";
        return found == want ? 0 : failed(2, "found " + found + ", want " + want);
      });
      EXPECT_EQ(exit_status(checker), 0);
    }
  }
}

// The file's page 1 cannot be read the moment the log starts again (once its new header is written); the
// writer commits on in the new generation and is killed. The log names the file state it began on all
// the same: after a rotation (old.db, and a new file renamed to a.db), the new file is refused, and the
// log beside old.db gives it every commit.
TEST(LogOfItsFile, AFailedReadAtALogRestartLeavesTheLogNamingItsFile) {
  testing::TempDir dir;
  const std::string a = dir.file("a.db");
  testing::create_ledger(a);
  Pipe acknowledged;
  const pid_t writer = spawn([&] {
    // The next read of the first bytes of the file fails, once `fail_next` is set.
    std::atomic<bool> fail_next{false};
    auto io = std::make_shared<testing::WatchedIo>();
    const std::string watched = io->resolve_path(a);
    io->watch->read = [&](const std::string& path, std::uint64_t offset, std::size_t) -> EngineStatus {
      if (path == watched && offset == 0 && fail_next.exchange(false)) {
        return meridra::common::Err{EngineError(EngineError::Kind::IOError, "read: Input/output error")};
      }
      return meridra::common::Unit{};
    };
    auto c = testing::connect(Database::open_file(io, a));
    std::int64_t commits = 0;
    for (int i = 0; i < 2; ++i) {
      if (!ledger_commit(*c, 1, 1, 1)) return 2;
      ++commits;
    }
    // Copied whole, the log starts again at the next write.
    if (const std::string r = query_text(*c, "PRAGMA wal_checkpoint"); r.rfind("0|", 0) != 0) {
      return failed(3, "checkpoint: " + r);
    }
    // The read that fails may be the restart's own, or the first commit's of the new generation (which
    // then fails, and is done again).
    core::arm_fault_point("restart.written", [&] { fail_next = true; });
    if (ledger_commit(*c, 1, 1, 1)) ++commits;
    core::disarm_fault_point();
    fail_next = false;
    for (int i = 0; i < 2; ++i) {
      if (!ledger_commit(*c, 1, 1, 1)) return 4;
      ++commits;
    }
    acknowledged.send_number(commits);
    ::kill(::getpid(), SIGKILL);
    return 5;
  });
  const std::int64_t commits = acknowledged.wait_number();
  ASSERT_EQ(exit_status(writer), 128 + SIGKILL);
  ASSERT_GE(commits, 4);
  fs::rename(a, dir.path / "old.db");
  {
    auto c = open_connection(dir.file("new.db"));
    ASSERT_EQ(query_text(*c, "CREATE TABLE other(x TEXT)"), "");
  }
  fs::rename(dir.path / "new.db", a);
  EXPECT_TRUE(open_refused(a));
  move_log(a, dir.file("old.db"));
  EXPECT_TRUE(testing::ledger_holds(dir.file("old.db"), Ledger{commits, commits}));
}

}  // namespace
}  // namespace quorl
