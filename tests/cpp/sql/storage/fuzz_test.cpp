/*
 * Feeds damaged database images to the storage layer and requires values or errors, never an
 * exception. Each round copies a good image, lets mutate change a few bytes, sometimes cuts the
 * copy short, and hands it to probe, which reads, seeks, inserts, deletes and checks integrity
 * within fixed budgets. One source image is built here by own_image and the other is the EPSG
 * fixture. Seeds are fixed, so a failing round number can be reproduced with the same image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "epsg_fixture.hpp"
#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/storage/btree/integrity.hpp"
#include "sql/core/storage/database.hpp"
#include "walk_database.hpp"

namespace quorl::core {
namespace {

// A database written by our own b-tree: a table with small and overflowing rows and an index.
std::vector<std::uint8_t> own_image() {
  auto db = *StorageDatabase::create_memory(1024);
  auto pager = db->connect(10000);
  EXPECT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  const std::uint32_t table = *pager->create_btree(kCreateBTreeTable);
  const std::uint32_t index = *pager->create_btree(kCreateBTreeIndex);
  // Page 1 is the root of the schema table, so the two trees are registered by inserting their
  // rows there by hand; probe finds its roots through these rows.
  BTreeCursor schema(pager, 1);
  auto schema_row = [&](std::int64_t rowid, const char* type, const char* name, std::uint32_t root) {
    std::vector<Value> v{Value::text(type), Value::text(name), Value::text("t"), Value::integer(root), Value::text("")};
    auto rec = ImmutableRecord::from_values(v);
    EXPECT_TRUE(schema.insert(TableRowId{rowid, rec.payload()}).ok());
  };
  schema_row(1, "table", "t", table);
  schema_row(2, "index", "i", index);
  BTreeCursor t(pager, table);
  BTreeCursor i(pager, index, IndexKeyInfo{{}, 2, true});
  for (std::int64_t r = 1; r <= 300; ++r) {
    // Every tenth row has 3000 characters, more than a 1024-byte page can hold, and so needs
    // overflow pages.
    std::vector<Value> v{Value::integer(r * 7), Value::text(std::string(r % 10 == 0 ? 3000 : 30, 'a' + r % 26))};
    auto rec = ImmutableRecord::from_values(v);
    EXPECT_TRUE(t.insert(TableRowId{r, rec.payload()}).ok());
    // The row number makes keys unique: rows 1 and 27 both have the text of twelve 'b's and differ
    // only in the second column.
    std::vector<Value> k{Value::text(std::string(r % 10 == 0 ? 900 : 12, 'a' + r % 26)), Value::integer(r)};
    auto key = ImmutableRecord::from_values(k);
    EXPECT_TRUE(i.insert(&key).ok());
  }
  EXPECT_TRUE(pager->commit_tx().ok());
  // The image is taken from the database file, so the committed pages must first be moved there
  // from the log.
  EXPECT_TRUE(pager->wal_checkpoint(CheckpointMode::Truncate).ok());
  std::vector<std::uint8_t> bytes(*db->file()->size());
  (void)db->file()->pread(0, bytes);
  return bytes;
}

// Reads as much of the database as a budget allows, through every decoder. Errors are expected.
void probe(std::span<const std::uint8_t> image) {
  auto db = StorageDatabase::open_from_image(image);
  if (!db.ok()) return;
  auto pager = (*db)->connect(2000);
  // The write transaction is needed for the inserts and deletes further down. Nothing commits it.
  if (!pager->begin_read_tx().ok() || !pager->begin_write_tx().ok()) return;
  auto schema = testing::read_schema(pager);
  if (!schema.ok()) return;
  std::vector<std::int64_t> roots{1};
  for (auto& e : *schema) roots.push_back(e.rootpage);
  for (std::int64_t root : roots) {
    // Roots come from a possibly damaged schema. They are range-checked before the cast, which
    // would otherwise turn a value above 32 bits into some other page number.
    if (root <= 0 || root > 0xFFFFFFFF) continue;
    auto page = pager->read_page(static_cast<std::uint64_t>(root));
    if (!page.ok() || !(*page)->contents) continue;
    auto type = (*page)->contents->page_type();
    if (!type.ok()) continue;
    std::optional<IndexKeyInfo> info;
    // The page's own type byte picks the kind of cursor, as the type named in the schema row may
    // not match the page.
    if (!is_table_type(*type)) info = IndexKeyInfo{{}, 0, true};
    BTreeCursor c(pager, static_cast<std::uint32_t>(root), info);
    // Damaged child pointers can form a loop, so every scan is bounded by a budget and not just by
    // reaching the end.
    int budget = 300;
    for (auto on = c.rewind(); on.ok() && *on && budget-- > 0; on = c.next()) {
      (void)c.record();
      (void)c.rowid();
    }
    budget = 50;
    for (auto on = c.last(); on.ok() && *on && budget-- > 0; on = c.prev()) (void)c.payload();
    if (!info) {
      for (std::int64_t key : {-1ll, 1ll, 50ll, 1000ll}) (void)c.seek(key, SeekOperator::GE);
    }
    (void)c.count();
    // Writes into a damaged tree must fail cleanly too.
    if (!info) {
      std::vector<std::uint8_t> payload(root % 2 ? 700 : 20, 0x42);
      (void)c.insert(TableRowId{static_cast<std::int64_t>(root) * 13, payload});
    } else {
      std::vector<Value> v{Value::text(std::string(root % 2 ? 500 : 8, 'q')), Value::integer(root)};
      auto key = ImmutableRecord::from_values(v);
      (void)c.insert(&key);
    }
    // A successful rewind may still find an empty tree, hence the check for a record before
    // deleting.
    if (c.rewind().ok() && c.has_record()) (void)c.delete_current();
    if (c.last().ok() && c.has_record()) (void)c.delete_current();
    IntegrityCheckState state(static_cast<std::uint64_t>(root));
    std::vector<IntegrityCheckError> findings;
    // Each call does one step of the check; the limit ends it on trees that never finish.
    for (int pages = 0; pages < 300; ++pages) {
      auto more = integrity_check_page(state, findings, *pager);
      if (!more.ok() || !*more) break;
    }
  }
}

// Flips bytes, biased towards the structures the decoders read: the database header, page headers
// and cell pointer arrays.
void mutate(std::vector<std::uint8_t>& image, std::mt19937_64& rng, std::size_t page_size) {
  // The image must hold at least one whole page, since the page number below is drawn modulo this
  // count.
  const std::size_t pages = image.size() / page_size;
  const int flips = 1 + static_cast<int>(rng() % 8);
  for (int f = 0; f < flips; ++f) {
    std::size_t pos;
    switch (rng() % 4) {
      case 0: pos = rng() % 100; break;
      case 1: {
        std::size_t page = rng() % pages;
        // Aims at the first 40 bytes of a page's b-tree header and pointer array, which on the
        // first page start after the 100-byte database header.
        pos = page * page_size + (page == 0 ? 100 : 0) + rng() % 40;
        break;
      }
      default: pos = rng() % image.size(); break;
    }
    // One time in three the byte is replaced by a random one, otherwise a single bit is flipped,
    // which leaves values close to valid.
    image[pos] = (rng() % 3 == 0) ? static_cast<std::uint8_t>(rng())
                                  : static_cast<std::uint8_t>(image[pos] ^ (1u << (rng() % 8)));
  }
}

// MERIDRA_FUZZ_SCALE multiplies the rounds for longer runs (e.g. under a sanitizer build).
int scaled(int rounds) {
  const char* s = std::getenv("MERIDRA_FUZZ_SCALE");
  // Text that is not a number reads as 0 and is raised to 1, so the rounds never fall below the
  // default.
  return s ? rounds * std::max(1, std::atoi(s)) : rounds;
}

void fuzz(const std::vector<std::uint8_t>& original, std::size_t page_size, int rounds, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  // Scaling adds rounds at the end of the same random sequence, so earlier rounds keep their
  // images.
  rounds = scaled(rounds);
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::uint8_t> image = original;
    mutate(image, rng, page_size);
    // The cut comes after mutate, which needs a whole page, and may leave no bytes at all.
    if (rng() % 10 == 0) image.resize(rng() % image.size());
    // Any byte pattern must give values or errors: a broken invariant would throw here.
    EXPECT_NO_THROW(probe(image)) << "round " << round;
  }
}

TEST(StorageFuzz, MutatedImagesOfOurOwnDatabaseGiveErrorsNeverCrashes) {
  auto image = own_image();
  ASSERT_GT(image.size(), 20000u);
  // The undamaged image goes through first, so a failure here is not due to mutation.
  probe(image);
  // The 1024 must match the size given to create_memory in own_image, or mutate would miss the
  // page starts.
  fuzz(image, 1024, 1500, 1);
}

TEST(StorageFuzz, MutatedImagesOfTheEpsgDatabaseGiveErrorsNeverCrashes) {
  ASSERT_FALSE(testing::epsg_image().empty()) << "data/epsg/epsg.sqlite is missing";
  fuzz(testing::epsg_image(), 4096, 60, 2);
}

}  // namespace
}  // namespace quorl::core
