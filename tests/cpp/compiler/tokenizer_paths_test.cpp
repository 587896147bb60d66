// The tokenizer's single pass over the usual text against the general way, and the parameter list's
// look-ups against a plain scan of its entries: both must answer as the plain forms do, on any text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/tokenizer.hpp"
#include "engine/core/param_list.hpp"

namespace meridra::engine {
namespace {

// A fixed generator, so that a failure shows again.
struct Lcg {
  std::uint64_t state;
  std::uint32_t next(std::uint32_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33) % bound;
  }
};

TEST(TokenizerPaths, SinglePassGivesTheEntriesOfTheGeneralWay) {
  const std::string hand[] = {
      "+proj=krovak +lat_0=49.5 +lon_0=24.83333333333333 +alpha=30.28813972222222 +k=0.9999 +x_0=0 +y_0=0 "
      "+ellps=bessel +units=m +no_defs",
      "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.13010236 +k=0.99984 +ellps=evrst69",
      "+proj=utm +zone=32 +datum=WGS84 +type=crs",
      "+proj=pipeline +step +inv +proj=utm +zone=32 +step +proj=cart +ellps=GRS80",
      "+proj=longlat +towgs84=1,2,3,4,5,6,7 +nadgrids=@a.gsb,b.gsb",
      // Blanks beside "=" and ",", which the normal form takes out.
      "+proj = merc +lon_0= 10", "+a =1 +b", "+a= 1", "+t=1 , 2", "+t=1, 2", "+t=1 ,2", "+a=", "+a= ", "+a=  +b",
      "= 5", "=5 +a", "+a =", ", +a", "+a ,", "+a=1,", "+a=1, ",
      // Runs of blanks, other blanks, flags, duplicates and bare keys.
      "  +a=1   +b=2  ", "\t+a=1\n+b=2\r", "+a=1\f+b=2", "+a=1\v+b=2", "+a=1\x01+b=2", "+a\x7f=1",
      "+k +k=3 +k=4", "++a + +b", "+", "++", "+=", "", " ", "\t\n",
      // Texts past ASCII, quotes, bytes that are no UTF-8.
      "+x=1\u00a0+y=2\u3000", "+title=\"a b\" +c=1", "+a=\"", "+k=\xff\xfe +z", "+lat_0=52d09'22.178\"N +x=1",
      "+lat_0=46\xc2\xb0""57'08.66\" +lon_0=7d26'22.5E"};
  for (const std::string& text : hand) {
    EXPECT_EQ(tokenize_proj_string(text).entries(), tokenize_proj_string_in_full(text).entries()) << text;
  }
  // Texts of about as many tokens as the single pass takes, and more.
  for (int tokens : {63, 64, 65, 200}) {
    std::string text;
    for (int i = 0; i < tokens; ++i) {
      text += "+k" + std::to_string(i) + (i % 3 == 0 ? "" : "=" + std::to_string(i)) + " ";
    }
    const ParamList list = tokenize_proj_string(text);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(tokens));
    EXPECT_EQ(list.entries(), tokenize_proj_string_in_full(text).entries()) << text;
    EXPECT_EQ(list.entries().back().key, "k" + std::to_string(tokens - 1));
  }
  // Short texts of the bytes that decide where tokens end.
  const std::string alphabet[] = {" ", " ", "\t", "\n", "\r", "\f", "\v", "=", ",", "+", "+", "\"", "a", "b",
                                  "1", "\x7f", "\x01", "\xc2\xa0", "\xe3\x80\x80", "\xff", "\xc2"};
  Lcg random{12345};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::uint32_t pieces = random.next(16);
    for (std::uint32_t i = 0; i < pieces; ++i) {
      text += alphabet[random.next(static_cast<std::uint32_t>(std::size(alphabet)))];
    }
    ASSERT_EQ(tokenize_proj_string(text).entries(), tokenize_proj_string_in_full(text).entries()) << text;
  }
}

// The first entry with the key, by a plain scan.
const ParamEntry* first_with(const ParamList& list, std::string_view key) {
  for (const ParamEntry& e : list.entries()) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

void expect_lookups_as_scanned(const ParamList& list, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    const ParamEntry* scanned = first_with(list, key);
    EXPECT_EQ(list.find(key), scanned) << key;
    EXPECT_EQ(list.has(key), scanned != nullptr) << key;
  }
}

TEST(ParamListLookups, FindTheFirstEntryAsAPlainScanDoes) {
  // Keys that share length and first and last letters (lat_0, lon_0), that differ only in case or length,
  // the empty key, and keys no list holds.
  const std::vector<std::string> pool = {"proj", "lat_0", "lon_0", "lat_1", "lat_2", "lon_1", "x_0", "y_0", "k",
                                         "k_0",  "K",     "R",     "R_A",   "R_a",   "a",     "b",   "f",   "rf",
                                         "ellps", "datum", "towgs84", "no_defs", "inv", "axis", "units", "",
                                         "lat_00", "LAT_0", "alpha", "gamma", "lonc", "zone", "south"};
  std::vector<std::string> asked = pool;
  for (const char* absent : {"nothing", "lat_9", "l", "R_lat_a", "to_meter", "z_0", "vto_meter", "+proj"}) {
    asked.emplace_back(absent);
  }
  Lcg random{777};
  for (int round = 0; round < 3000; ++round) {
    std::vector<ParamEntry> entries;
    ParamList added;
    const std::uint32_t size = random.next(14);
    for (std::uint32_t i = 0; i < size; ++i) {
      ParamEntry e{pool[random.next(static_cast<std::uint32_t>(pool.size()))],
                   random.next(3) == 0 ? std::nullopt : std::optional<std::string>(std::to_string(i))};
      entries.push_back(e);
      if (i % 2 == 0) {
        added.add(e);
      } else {
        added.add(e.key, e.value);
      }
    }
    const ParamList made(entries);
    const ParamList copied = added;
    expect_lookups_as_scanned(made, asked);
    expect_lookups_as_scanned(added, asked);
    expect_lookups_as_scanned(copied, asked);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace meridra::engine
