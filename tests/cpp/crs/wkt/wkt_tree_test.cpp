#include "crs/wkt/wkt_tree.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <forward_list>
#include <memory_resource>
#include <string>
#include <vector>

#include "crs/wkt/wkt_reader.hpp"

namespace meridra::crs {
namespace {

// The tree of a text; the documents its nodes view are kept for the rest of the run.
engine::OpResult<WktNode> tree(const std::string& text) {
  static std::forward_list<WktDocument> kept;
  auto document = wkt_first_node(text);
  if (!document.ok()) return common::Err{document.error()};
  kept.push_front(std::move(*document));
  return kept.front().root;
}

std::string nested(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += "A[";
  text += "1";
  text += std::string(levels, ']');
  return text;
}

TEST(WktLexer, NumbersAndBadCharacters) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"1.", true, 1.0},     {".5", true, 0.5},   {"+.5", true, 0.5}, {"-2.5E-3", true, -0.0025},
      {"1e5", true, 1e5},    {"-.5", true, -0.5}, {"+", false, 0},    {".", false, 0},
      {"1e", false, 0},      {"1.2.3", false, 0}, {"1e5e5", false, 0}, {"#", false, 0},
      {"\f", false, 0},      {"\xC3\xA9", false, 0},
  };
  for (const Case& c : cases) {
    auto tokens = tokenize_wkt(c.text);
    EXPECT_EQ(tokens.ok(), c.ok) << c.text;
    if (!tokens.ok()) {
      EXPECT_EQ(tokens.error().kind(), engine::OpErrorKind::InvalidSyntax);
      continue;
    }
    ASSERT_EQ(tokens->size(), 1u) << c.text;
    EXPECT_EQ((*tokens)[0].kind, WktToken::Kind::Number);
    EXPECT_EQ((*tokens)[0].number, c.value) << c.text;
  }
  auto two = tokenize_wkt("1-2");
  ASSERT_TRUE(two.ok());
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].number, -2);
  EXPECT_FALSE(tree("A[1-2]").ok());
}

// Characters before a byte, counted one byte at a time: every byte but UTF-8's continuation bytes.
std::size_t characters_before(const std::string& text, std::size_t byte) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < byte; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// A token's place is counted in characters, where the lexer counts eight bytes at a time: names of every
// length in one- to four-byte characters put the tokens after them at every place within eight bytes.
TEST(WktLexer, PlacesCountCharacters) {
  const std::string pieces[] = {"e", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "a\xC3\xA9b"};
  for (const std::string& piece : pieces) {
    for (std::size_t n = 0; n < 20; ++n) {
      std::string name;
      for (std::size_t i = 0; i < n; ++i) name += piece;
      // The text and the byte where each of its tokens starts.
      std::string text;
      std::vector<std::size_t> starts;
      for (const std::string& token : {std::string("A"), std::string("["), "\"" + name + "\"", std::string(","),
                                       std::string("1.5"), std::string(","), std::string("B"), std::string("["),
                                       "\"" + name + "\"", std::string("]"), std::string(","), std::string("C"),
                                       std::string("]")}) {
        text += name.size() % 3 == 0 ? " " : "";
        starts.push_back(text.size());
        text += token;
      }
      SCOPED_TRACE(text);
      auto tokens = tokenize_wkt(text);
      ASSERT_TRUE(tokens.ok());
      ASSERT_EQ(tokens->size(), starts.size());
      for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(wkt_character_at(text, (*tokens)[i].at), characters_before(text, starts[i])) << "token " << i;
      }
      // A refusal names the place in characters too.
      auto refused = tokenize_wkt(text + " #");
      ASSERT_FALSE(refused.ok());
      const std::string place = "at character " + std::to_string(characters_before(text, text.size()) + 1);
      EXPECT_NE(refused.error().message().find(place), std::string::npos) << refused.error().message();
    }
  }
}

// Each token's text is found in the text by its place and length: words, quoted texts (between the quotes,
// doubled quotes as written) and numbers after texts of every length.
TEST(WktLexer, TokenTextsAreFoundInTheText) {
  const std::vector<std::string> names = {"", "a", "\xC3\xA9t\xC3\xA9", "say \"\"hi\"\"", std::string(300, 'n')};
  for (const std::string& name : names) {
    const std::string text = "KEY_1[\"" + name + "\" , -2.5e3,Word2 ]";
    SCOPED_TRACE(text);
    auto tokens = tokenize_wkt(text);
    ASSERT_TRUE(tokens.ok());
    ASSERT_EQ(tokens->size(), 8u);
    EXPECT_EQ(wkt_token_text(text, (*tokens)[0]), "KEY_1");
    EXPECT_EQ((*tokens)[1].values, 3u);
    EXPECT_EQ((*tokens)[2].kind, WktToken::Kind::Quoted);
    EXPECT_EQ(wkt_token_text(text, (*tokens)[2]), name);
    EXPECT_EQ((*tokens)[4].number, -2500);
    EXPECT_EQ(wkt_token_text(text, (*tokens)[6]), "Word2");
    EXPECT_EQ((*tokens)[6].at, text.size() - 7);
  }
}

// A token keeps its place in 32 bits: a text of 4 GiB or more is refused before it is read. The text is
// room the system reserves without backing it with memory, of which only the first page is written.
TEST(WktLexer, TextsOf4GiBAreRefused) {
  const std::size_t size = (std::size_t{1} << 32) + 16;
  void* room = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) GTEST_SKIP() << "no 4 GiB of address space to reserve";
  char* bytes = static_cast<char*>(room);
  std::memcpy(bytes, "GEOGCRS[", 8);
  const auto tokens = tokenize_wkt(std::string_view(bytes, size));
  ::munmap(room, size);
  ASSERT_FALSE(tokens.ok());
  EXPECT_EQ(tokens.error().kind(), engine::OpErrorKind::InvalidCrs);
  EXPECT_NE(tokens.error().message().find("4294967312 bytes long"), std::string::npos) << tokens.error().message();
}

TEST(WktLexer, QuotedTexts) {
  auto tokens = tokenize_wkt("\"say \"\"hi\"\" \xC3\xA9t\xC3\xA9\"");
  ASSERT_TRUE(tokens.ok());
  ASSERT_EQ(tokens->size(), 1u);
  EXPECT_EQ(wkt_unquoted("\"say \"\"hi\"\" \xC3\xA9t\xC3\xA9\"", (*tokens)[0]), "say \"hi\" \xC3\xA9t\xC3\xA9");
  EXPECT_FALSE(tokenize_wkt("\"open").ok());
  EXPECT_FALSE(tokenize_wkt("\"open\"\"").ok());
}

TEST(WktTree, StructureAndValueKinds) {
  auto node = tree("CS(Cartesian,3],AXIS[\"x\",north]");
  ASSERT_TRUE(node.ok());
  EXPECT_EQ(node->keyword, "CS");
  ASSERT_EQ(node->children.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<WktWord>(node->children[0]));
  EXPECT_TRUE(std::holds_alternative<WktNumber>(node->children[1]));

  auto axis = tree("axis[\"x\",north]");
  ASSERT_TRUE(axis.ok());
  EXPECT_EQ(axis->keyword, "axis");
  EXPECT_TRUE(std::holds_alternative<WktText>(axis->children[0]));
  EXPECT_EQ(wkt_first_word(axis->children), "north");

  auto empty = tree("X[]");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->children.empty());

  for (const char* bad : {"A[1,]", "A[,1]", "A[1 2]", "A[1", "A 1", "A[1,[2]]", "A[B[1]", "A[1,", "A[B"}) {
    auto r = tree(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().kind(), engine::OpErrorKind::InvalidSyntax);
  }
}

// The tree views the text, and a quoted text with doubled quotes its collapsed copy: many such texts in
// one tree (each copy made while the others are viewed) all read as written, and so do those of a CRS.
TEST(WktTree, TextsWithDoubledQuotes) {
  std::string text = "N[";
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    // Short copies lie inside their string, long ones apart from it.
    const std::string n = std::to_string(i) + (i % 2 ? " and a tail past a short string's room" : "");
    text += (i ? "," : "") + std::string("\"a\"\"") + n + "\"\"\",\"plain " + n + "\"";
    expected.push_back("a\"" + n + "\"");
    expected.push_back("plain " + n);
  }
  text += "]";
  auto node = tree(text);
  ASSERT_TRUE(node.ok());
  ASSERT_EQ(node->children.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::get<WktText>(node->children[i]).text, expected[i]) << i;
  }
  auto crs = parse_wkt(
      "GEOGCRS[\"g \"\"1\"\"\",DATUM[\"d \"\"2\"\"\",ELLIPSOID[\"e \"\"3\"\"\",6378137,298.257223563]],"
      "CS[ellipsoidal,2],AXIS[\"lat\",north],AXIS[\"lon\",east],ANGLEUNIT[\"degree\",0.0174532925199433]]");
  ASSERT_TRUE(crs.ok()) << crs.error().message();
  EXPECT_EQ(crs->name(), "g \"1\"");
}

// The builder makes room for the values its lexer counted; where it made too little (a bracket that never
// closes is given room for four), the values move to more room and keep their kinds and contents.
TEST(WktTree, ValuesOutgrowTheirRoom) {
  std::pmr::monotonic_buffer_resource arena;
  for (std::size_t room : {0u, 1u, 4u, 5u}) {
    WktChildren values;
    values.reserve(room, arena);
    std::vector<std::string> names;
    for (int i = 0; i < 37; ++i) names.push_back("n" + std::to_string(i));
    for (int i = 0; i < 37; ++i) {
      if (i % 3 == 0) values.emplace_back<WktNumber>(arena, i);
      if (i % 3 == 1) values.emplace_back<WktText>(arena, names[i]);
      if (i % 3 == 2) std::get<WktNode>(values.emplace_back<WktNode>(arena)).keyword = names[i];
    }
    ASSERT_EQ(values.size(), 37u) << room;
    for (int i = 0; i < 37; ++i) {
      if (i % 3 == 0) EXPECT_EQ(std::get<WktNumber>(values[i]).value, i) << room;
      if (i % 3 == 1) EXPECT_EQ(std::get<WktText>(values[i]).text, names[i]) << room;
      if (i % 3 == 2) EXPECT_EQ(std::get<WktNode>(values[i]).keyword, names[i]) << room;
    }
  }
  // The text of a bracket that never closes is refused once its values are read.
  auto unclosed = tree("A[1,2,3,4,5,6,7,8,9,10,11,12");
  ASSERT_FALSE(unclosed.ok());
  EXPECT_NE(unclosed.error().fmt().find("the text ends inside A["), std::string::npos) << unclosed.error().fmt();
}

// The tree of a text read with nodes of one quoted text taken at once or as any node, or the failure.
struct Read {
  std::vector<WktToken> tokens;
  std::pmr::monotonic_buffer_resource arena;
  std::forward_list<std::string> unquoted;
  engine::OpResult<WktNode> root = common::Err{engine::OpError(engine::OpErrorKind::Other, "")};
  bool numbers_in_doubt = false;
};

void read_into(Read& out, std::string_view text, bool leaves_at_once) {
  auto tokens = tokenize_wkt(text);
  if (!tokens.ok()) {
    out.root = common::Err{tokens.error()};
    return;
  }
  out.tokens = std::move(*tokens);
  WktParser parser(out.tokens, text, out.arena);
  parser.text_leaves_at_once = leaves_at_once;
  out.root = parse_wkt_node(parser);
  out.unquoted = std::move(parser.unquoted);
  out.numbers_in_doubt = parser.numbers_in_doubt;
}

bool same_tree(const WktNode& a, const WktNode& b) {
  if (a.keyword != b.keyword || a.children.size() != b.children.size()) return false;
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    const WktValue& x = a.children[i];
    const WktValue& y = b.children[i];
    if (x.index() != y.index()) return false;
    if (const auto* n = std::get_if<WktNode>(&x); n != nullptr && !same_tree(*n, std::get<WktNode>(y))) return false;
    if (const auto* t = std::get_if<WktText>(&x); t != nullptr && t->text != std::get<WktText>(y).text) return false;
    if (const auto* w = std::get_if<WktWord>(&x); w != nullptr && w->text != std::get<WktWord>(y).text) return false;
    if (const auto* v = std::get_if<WktNumber>(&x); v != nullptr && v->value != std::get<WktNumber>(y).value) {
      return false;
    }
  }
  return true;
}

std::string leaf_at_depth(std::size_t levels) {
  std::string text;
  for (std::size_t i = 1; i < levels; ++i) text += "A[";
  text += "MEMBER[\"m\"]";
  return text + std::string(levels - 1, ']');
}

// Nodes of one quoted text are read at once; every text reads as it does with each node read the general
// way: the same tree, the same doubt about numbers, the same failure word for word.
TEST(WktTree, TextLeavesReadAsAnyNodeIs) {
  const std::string texts[] = {
      "ENSEMBLE[\"e\",MEMBER[\"a\"],MEMBER[\"b c\"],MEMBER[\"d\",ID[\"EPSG\",1]],ENSEMBLEACCURACY[2]]",
      "USAGE[SCOPE[\"s\"],AREA[\"a\"],BBOX[1,2,3,4]]",
      "N[UNIT[\"m\"],LENGTHUNIT[\"metre\"],PARAMETER[\"p\"],ELLIPSOID[\"e\"],PRIMEM[\"pm\"]]",
      "N[M[\"a \"\"q\"\" b\"],M[\"\"],M[],M[w],M[1],M[\"a\",\"b\"],M(\"p\"),M[\"\"\"\"]]",
      "N[M[\"a\",]]",
      "MEMBER[\"only\"]",
      "N[M[\"a\"",
      "N[M[\"a\"]",
      "N[M[\"a\" \"b\"]]",
      "N[M[\"a\"],",
      "N[M[\"a\"]]]",
      "N[M[\"a\"\"]]",
      "N[M[\"a\"] M[\"b\"]]",
      leaf_at_depth(63),
      leaf_at_depth(64),
      leaf_at_depth(65),
  };
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  // A whole CRS as the dataset writes it, and the same with its ensemble's members alone.
  all.push_back(
      "PROJCRS[\"ETRS89 / UTM zone 32N\",BASEGEOGCRS[\"ETRS89\",ENSEMBLE[\"European Terrestrial Reference "
      "System 1989 ensemble\",MEMBER[\"European Terrestrial Reference Frame 1989\"],MEMBER[\"EUREF89\"],"
      "ELLIPSOID[\"GRS 1980\",6378137,298.257222101,LENGTHUNIT[\"metre\",1]],ENSEMBLEACCURACY[0.1]],"
      "PRIMEM[\"Greenwich\",0,ANGLEUNIT[\"degree\",0.0174532925199433]]],CONVERSION[\"UTM zone 32N\","
      "METHOD[\"Transverse Mercator\"],PARAMETER[\"Longitude of natural origin\",9,"
      "ANGLEUNIT[\"degree\",0.0174532925199433]]],CS[Cartesian,2],AXIS[\"(E)\",east],AXIS[\"(N)\",north],"
      "LENGTHUNIT[\"metre\",1],USAGE[SCOPE[\"Engineering survey\"],AREA[\"Europe\"],BBOX[38.76,6,84.33,12]]]");
  for (const std::string& text : all) {
    Read at_once, general;
    read_into(at_once, text, true);
    read_into(general, text, false);
    ASSERT_EQ(at_once.root.ok(), general.root.ok()) << text;
    if (!general.root.ok()) {
      EXPECT_EQ(at_once.root.error().fmt(), general.root.error().fmt()) << text;
      continue;
    }
    EXPECT_TRUE(same_tree(*at_once.root, *general.root)) << text;
    EXPECT_EQ(at_once.numbers_in_doubt, general.numbers_in_doubt) << text;
  }
}

TEST(WktTree, DepthLimit) {
  EXPECT_TRUE(tree(nested(64)).ok());
  EXPECT_FALSE(tree(nested(65)).ok());
  // Far deeper than the limit still fails cleanly, both in the tree and through the reader.
  EXPECT_FALSE(tree(nested(100000)).ok());
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "COMPOUNDCRS[\"c\",";
  EXPECT_FALSE(parse_wkt(deep).ok());
}

TEST(WktTree, Queries) {
  auto node = tree("N[1,\"a\",B[],b[2],W,\"c\",3]");
  ASSERT_TRUE(node.ok());
  const WktChildren& c = node->children;
  const WktNode* b = wkt_find_child(c, {"B"});
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->children.empty());  // the first match wins, case-insensitively
  EXPECT_EQ(wkt_first_text(c), "a");
  EXPECT_EQ(wkt_nth_number(c, 2), 3);
  EXPECT_EQ(wkt_nth_number(c, 3), std::nullopt);
  EXPECT_EQ(wkt_child_nodes(c).size(), 2u);
  EXPECT_EQ(wkt_child_numbers(c), (std::vector<double>{1, 3}));
  EXPECT_TRUE(wkt_keyword_eq("geogCRS", "GEOGCRS"));
  EXPECT_FALSE(wkt_keyword_eq("GEOGCRS ", "GEOGCRS"));
}

}  // namespace
}  // namespace meridra::crs
