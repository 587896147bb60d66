#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sql/core/io/memory.hpp"
#include "sql/core/storage/database.hpp"
#include "sql/core/storage/wal/wal_file.hpp"

namespace quorl::core {
namespace {

// An IoBackend whose every open returns the same file, so a log can be reopened from its bytes.
class OneFileIo final : public IoBackend {
 public:
  explicit OneFileIo(std::shared_ptr<IoFile> f) : file_(std::move(f)) {}
  WallClock current_time() override { return {0, 0}; }
  EngineResult<std::shared_ptr<IoFile>> open_file(const std::string&, int, bool) override { return file_; }
  EngineStatus run_once() override { return meridra::common::Unit{}; }
  EngineResult<std::uint64_t> generate_random_number() override { return ++n_; }
  std::shared_ptr<IoBackend> memory_io() override { return std::make_shared<MemoryIo>(); }

 private:
  std::shared_ptr<IoFile> file_;
  std::uint64_t n_ = 0x1234;
};

struct LogFixture {
  std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
  std::shared_ptr<OneFileIo> io = std::make_shared<OneFileIo>(file);
  std::shared_ptr<BufferPool> pool = BufferPool::create(512);

  std::shared_ptr<WalFile> open() {
    auto shared = open_wal_file(*io, "db-wal", 512, false);
    EXPECT_TRUE(shared.ok()) << shared.error().to_string();
    return std::make_shared<WalFile>(io, 512, *shared, pool);
  }
  // Appends frames of the given pages; db_size 0 marks a frame inside a transaction, any other value a
  // commit frame, which is published as the pager publishes a commit once the log is synced.
  void append(WalFile& wal, std::uint64_t page, std::uint8_t fill, std::uint32_t db_size) {
    Page p(page);
    p.contents.emplace(0, pool->get());
    std::fill(p.contents->as_span().begin(), p.contents->as_span().end(), fill);
    ASSERT_TRUE(wal.append_frame(p, db_size).ok());
    if (db_size != 0) wal.publish_commit(nullptr);
  }
  std::vector<std::uint8_t> bytes() {
    std::vector<std::uint8_t> b(*file->size());
    (void)file->pread(0, b);
    return b;
  }
  void set_bytes(const std::vector<std::uint8_t>& b) {
    (void)file->truncate(0);
    (void)file->pwrite(0, b);
  }
};

TEST(WalLog, NewLogHasHeaderBlockAndNoFrames) {
  LogFixture f;
  auto wal = f.open();
  EXPECT_EQ(*f.file->size(), 512u);
  EXPECT_EQ(wal->max_frame_in_wal(), 0u);
  auto again = f.open();  // reopening a header-only log
  EXPECT_EQ(again->max_frame_in_wal(), 0u);
  EXPECT_EQ(again->max_frame().second, wal->max_frame().second);
}

TEST(WalLog, ReplayKeepsCommittedFramesOnlyAndStopsAtTheFirstBadFrame) {
  struct Case {
    const char* what;
    void (*damage)(std::vector<std::uint8_t>&);
    std::uint64_t frames;
  };

  const Case cases[] = {
      {"intact", [](std::vector<std::uint8_t>&) {}, 3},
      {"torn frame 3", [](std::vector<std::uint8_t>& b) { b.resize(32 + 3 * (512 + 24) - 1); }, 2},
      {"flipped byte in frame 3", [](std::vector<std::uint8_t>& b) { b[32 + 2 * (512 + 24) + 100] ^= 1; }, 2},
      {"flipped byte in frame 1", [](std::vector<std::uint8_t>& b) { b[32 + 24 + 5] ^= 1; }, 0},
      {"salt of frame 2", [](std::vector<std::uint8_t>& b) { b[32 + (512 + 24) + 8] ^= 1; }, 0},
  };

  for (const Case& c : cases) {
    LogFixture f;
    auto wal = f.open();
    f.append(*wal, 2, 0xA1, 0);  // frame 1: first half of a transaction
    f.append(*wal, 3, 0xA2, 3);  // frame 2: its commit frame
    f.append(*wal, 2, 0xB1, 3);  // frame 3: a second transaction
    f.append(*wal, 4, 0xC1, 0);  // frame 4: never committed
    auto b = f.bytes();
    c.damage(b);
    f.set_bytes(b);
    auto reopened = f.open();
    EXPECT_EQ(reopened->max_frame_in_wal(), c.frames) << c.what;
    ASSERT_EQ(*reopened->begin_read_tx(), LockOutcome::Ok);
    EXPECT_FALSE(reopened->find_frame(4)->has_value()) << c.what;
    if (c.frames >= 2) {
      std::vector<std::uint8_t> raw(16);
      ASSERT_TRUE(reopened->read_frame_raw(2, raw).ok());
      EXPECT_EQ(raw[0], 0xA2);
      Page p(2);
      ASSERT_TRUE(reopened->read_frame(**reopened->find_frame(2), p, *f.pool).ok());
      EXPECT_EQ(p.contents->as_span()[0], c.frames == 3 ? 0xB1 : 0xA1) << c.what;
    }
  }
}

TEST(WalLog, DummyLogHasNoFrames) {
  DummyWAL dummy;
  std::vector<std::uint8_t> raw(8);
  EXPECT_EQ(dummy.read_frame_raw(1, raw).error().to_string(),
            "Internal error: DummyWAL::read_frame_raw: ephemeral in-memory WAL has no frames to read");
  EXPECT_FALSE(dummy.find_frame(1)->has_value());
  EXPECT_FALSE(dummy.should_checkpoint());
}

// A log whose header is not valid holds no valid frame: it opens empty under a new, valid header, and the
// frames that followed the old one are gone from the file.
TEST(WalLog, ADamagedHeaderStartsTheLogAgain) {
  struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
  };
  const Damage damages[] = {
      {"checksum", [](std::vector<std::uint8_t>& b) { b[9] ^= 1; }},  // the page size field, its checksum now wrong
      {"shorter than a header", [](std::vector<std::uint8_t>& b) { b.resize(20); }},
      {"another page size", [](std::vector<std::uint8_t>& b) {
         b[10] = 4;  // 1024, with the checksum sealed again below
       }},
  };
  for (const Damage& d : damages) {
    LogFixture f;
    {
      auto wal = f.open();
      ASSERT_EQ(*wal->begin_read_tx(), LockOutcome::Ok);
      ASSERT_EQ(*wal->begin_write_tx(), LockOutcome::Ok);
      f.append(*wal, 2, 0xA1, 2);
    }
    auto b = f.bytes();
    ASSERT_EQ(b.size(), 32u + 536u);  // the header, then one frame of a 512-byte page
    d.apply(b);
    if (std::string(d.what) == "another page size") {
      WalHeader h = decode_wal_header(b);
      seal_wal_header(h);
      const auto sealed = encode_wal_header(h);
      std::copy(sealed.begin(), sealed.end(), b.begin());
    }
    f.set_bytes(b);
    auto r = open_wal_file(*f.io, "db-wal", 512, false);
    ASSERT_TRUE(r.ok()) << d.what << ": " << r.error().to_string();
    EXPECT_EQ((*r)->max_frame, 0u) << d.what;
    EXPECT_EQ(*f.file->size(), 512u) << d.what;
    auto again = open_wal_file(*f.io, "db-wal", 512, false);
    ASSERT_TRUE(again.ok()) << d.what;
    EXPECT_EQ((*again)->wal_header.salt_1, (*r)->wal_header.salt_1) << d.what;
  }
}

// A process that takes over the log after a peer ended while starting it again (the file cut to nothing,
// its new header not yet written) finds no commit in it: the log starts again under a valid header with
// new salts, where reading it used to fail as corrupt on every try.
TEST(WalLog, TheLastCommitOfALogLeftWithoutAHeaderIsNone) {
  LogFixture f;
  auto wal = f.open();
  const WalHeader before = wal->shared()->wal_header;
  for (const std::size_t left : {std::size_t{0}, std::size_t{20}}) {
    f.set_bytes(std::vector<std::uint8_t>(left, 0x5A));
    auto commit = log_end(*f.io, *wal->shared(), std::nullopt, 512);
    ASSERT_TRUE(commit.ok()) << left << ": " << commit.error().to_string();
    EXPECT_EQ(commit->frame, 0u) << left;
    EXPECT_NE(commit->salts, (std::uint64_t{before.salt_1} << 32) | before.salt_2) << left;
    // The header written is the one the commit names, and a later open reads it.
    auto reopened = open_wal_file(*f.io, "db-wal", 512, false);
    ASSERT_TRUE(reopened.ok()) << left;
    const WalHeader& h = (*reopened)->wal_header;
    EXPECT_EQ((std::uint64_t{h.salt_1} << 32) | h.salt_2, commit->salts) << left;
    EXPECT_EQ(WalChecksum(h.checksum_1, h.checksum_2), commit->checksum) << left;
  }
}

TEST(WalLog, FindFrameRespectsTheReadersSnapshot) {
  LogFixture f;
  auto writer = f.open();
  auto reader = std::make_shared<WalFile>(f.io, 512, writer->shared(), f.pool);
  ASSERT_EQ(*writer->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*writer->begin_write_tx(), LockOutcome::Ok);
  f.append(*writer, 5, 1, 5);
  ASSERT_EQ(*reader->begin_read_tx(), LockOutcome::Ok);
  f.append(*writer, 5, 2, 0);  // uncommitted: invisible to new readers
  EXPECT_EQ(**reader->find_frame(5), 1u);
  EXPECT_EQ(**writer->find_frame(5), 2u);
  writer->rollback();
  EXPECT_EQ(writer->max_frame_in_wal(), 0u);
  EXPECT_FALSE(writer->find_frame(5)->has_value());
  auto second = std::make_shared<WalFile>(f.io, 512, writer->shared(), f.pool);
  EXPECT_EQ(*second->begin_write_tx(), LockOutcome::Busy);
  // Starting a new snapshot gives the old reader slot back, so slots never run out.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(*reader->begin_read_tx(), LockOutcome::Ok);
}

// A commit frame in the file is not yet a commit: until the writer publishes it (after the log is synced)
// no new snapshot sees it, so a commit whose sync fails is never read by anyone.
TEST(WalLog, ACommitFrameIsSeenOnlyOncePublished) {
  LogFixture f;
  auto writer = f.open();
  auto reader = std::make_shared<WalFile>(f.io, 512, writer->shared(), f.pool);
  ASSERT_EQ(*writer->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*writer->begin_write_tx(), LockOutcome::Ok);
  Page p(7);
  p.contents.emplace(0, f.pool->get());
  ASSERT_TRUE(writer->append_frame(p, 7).ok());
  ASSERT_EQ(*reader->begin_read_tx(), LockOutcome::Ok);
  EXPECT_FALSE(reader->find_frame(7)->has_value());
  EXPECT_EQ(reader->last_commit().first, 0u);
  writer->publish_commit(nullptr);
  EXPECT_FALSE(reader->find_frame(7)->has_value());  // the snapshot taken before stays as it was
  ASSERT_EQ(*reader->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(**reader->find_frame(7), 1u);
  EXPECT_EQ(reader->snapshot_commit().first, 1u);
}

// A reader that rolls back (a failed read-only statement) has nothing to undo: its connection's last
// write transaction, long committed, keeps its frames, and another connection's writer lock stays held.
TEST(WalLog, RollbackWithoutWriteTransactionKeepsCommittedFrames) {
  LogFixture f;
  auto conn = f.open();
  auto other = std::make_shared<WalFile>(f.io, 512, conn->shared(), f.pool);
  ASSERT_EQ(*conn->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*conn->begin_write_tx(), LockOutcome::Ok);
  f.append(*conn, 3, 1, 3);
  conn->end_write_tx();
  ASSERT_EQ(*conn->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*conn->begin_write_tx(), LockOutcome::Ok);
  f.append(*conn, 4, 2, 4);
  conn->end_write_tx();

  ASSERT_EQ(*conn->begin_read_tx(), LockOutcome::Ok);
  conn->rollback();
  conn->end_write_tx();
  EXPECT_EQ(conn->max_frame_in_wal(), 2u);
  EXPECT_EQ(**conn->find_frame(4), 2u);

  ASSERT_EQ(*other->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*other->begin_write_tx(), LockOutcome::Ok);
  conn->end_write_tx();
  EXPECT_EQ(*conn->begin_write_tx(), LockOutcome::Busy);
}

TEST(WalLog, CheckpointCopiesPagesAndRestartsTheLog) {
  auto db = *StorageDatabase::create_memory(512);
  auto pager = db->connect();
  ASSERT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  auto p = *pager->allocate_page();
  p->contents->as_span()[3] = 0x77;
  ASSERT_TRUE(pager->commit_tx().ok());
  auto salt = db->wal_shared()->wal_header.salt_1;
  auto result = *pager->wal_checkpoint(CheckpointMode::Truncate);
  EXPECT_EQ(result.num_wal_frames, 2u);
  EXPECT_EQ(result.num_checkpointed_frames, 2u);
  EXPECT_EQ(db->wal_shared()->max_frame, 0u);
  EXPECT_EQ(db->wal_shared()->wal_header.salt_1, salt + 1);
  EXPECT_EQ(db->wal_shared()->wal_header.checkpoint_seq, 1u);
  EXPECT_EQ(*db->wal_shared()->file->size(), 512u);
  std::vector<std::uint8_t> page(512);
  ASSERT_TRUE(DatabaseFile(db->file()).read_page(2, page).ok());
  EXPECT_EQ(page[3], 0x77);
}

}  // namespace
}  // namespace quorl::core
