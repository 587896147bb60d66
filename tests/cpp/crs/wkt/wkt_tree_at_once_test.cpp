#include "crs/wkt/wkt_tree_at_once.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/numbers.hpp"
#include "crs/wkt/wkt_lexemes.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "wkt_tree_readings.hpp"

namespace meridra::crs {
namespace {

using testing::at_once_disagreement;

// Texts of each kind the reader takes, written as writers write them.
const std::vector<std::string>& whole_texts() {
  static const std::vector<std::string> texts = {
      "PROJCRS[\"ETRS89 / UTM zone 32N\",\n    BASEGEOGCRS[\"ETRS89\",\n        ENSEMBLE[\"European Terrestrial "
      "Reference System 1989 ensemble\",\n            MEMBER[\"European Terrestrial Reference Frame 1989\"],\n"
      "            MEMBER[\"EUREF89\"],\n            ELLIPSOID[\"GRS 1980\",6378137,298.257222101,\n"
      "                LENGTHUNIT[\"metre\",1]],\n            ENSEMBLEACCURACY[0.1]],\n"
      "        PRIMEM[\"Greenwich\",0,\n            ANGLEUNIT[\"degree\",0.0174532925199433]],\n"
      "        ID[\"EPSG\",4258]],\n    CONVERSION[\"UTM zone 32N\",\n        METHOD[\"Transverse Mercator\",\n"
      "            ID[\"EPSG\",9807]],\n        PARAMETER[\"Longitude of natural origin\",9,\n"
      "            ANGLEUNIT[\"degree\",0.0174532925199433],\n            ID[\"EPSG\",8802]]],\n"
      "    CS[Cartesian,2],\n        AXIS[\"(E)\",east,\n            ORDER[1],\n"
      "            LENGTHUNIT[\"metre\",1]],\n        AXIS[\"(N)\",north,\n            ORDER[2],\n"
      "            LENGTHUNIT[\"metre\",1]],\n    USAGE[\n"
      "        SCOPE[\"Engineering survey, topographic mapping.\"],\n"
      "        AREA[\"Europe between 6\xC2\xB0"
      "E and 12\xC2\xB0"
      "E\"],\n        BBOX[38.76,6,84.33,12.01]],\n    ID[\"EPSG\",25832]]",
      "PROJCS[\"NAD83 / UTM zone 15N\",GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\",SPHEROID[\"GRS 1980\","
      "6378137,298.257222101,AUTHORITY[\"EPSG\",\"7019\"]],TOWGS84[0,0,0,0,0,0,0],AUTHORITY[\"EPSG\",\"6269\"]],"
      "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4269\"]],"
      "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"scale_factor\",0.9996],"
      "PARAMETER[\"false_easting\",500000],UNIT[\"metre\",1],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]",
      "PROJCS[\"NAD_1983_UTM_Zone_15N\",GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\","
      "SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
      "0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],"
      "PARAMETER[\"Scale_Factor\",0.9996],UNIT[\"Meter\",1.0]]",
      "TIMECRS[\"GPS Time\",TDATUM[\"Time origin\",TIMEORIGIN[1980-01-06T00:00:00.0Z]],CS[TemporalDateTime,1],"
      "AXIS[\"time (T)\",future]]",
      "GEOGCRS[\"a \"\"quoted\"\" name\",DATUM[\"d\"\"\",ELLIPSOID[\"e\",6378137,298.257223563]],"
      "CS(ellipsoidal,2),AXIS[\"lat\",north],AXIS[\"lon\",east],ANGLEUNIT(\"degree\",0.0174532925199433),"
      "USAGE[SCOPE[\"s\"],AREA[\"\"],BBOX[-90,-180,+90,+180]],REMARK[\"\"\"\"]]",
      "VERTCRS[\"h\",VDATUM[\"v\"],CS[vertical,1],AXIS[\"gravity-related height (H)\",up],LENGTHUNIT[\"metre\",1],"
      "TIMEEXTENT[2020-001,2021-06-30],N[],M[W],K[1e5,-2.5E-3,.5,+.5,1.,007,1e+5]]",
      " \t\r\nGEOGCS [ \"g\" , DATUM ( \"d\" , SPHEROID [ \"s\" , 1 , 2 ] ) ]\n\n  ",
      "UNIT[\"u\",abc]",
      "UNIT[\"u\",0]",
      "PARAMETER[\"p\",1,\"x\"]",
      "N[M[\"a\"],M[\"b c\"],M[\"d\",ID[\"EPSG\",1]],M[w],M[1],M[\"a\",\"b\"]]",
  };
  return texts;
}

// Number forms the reader takes and refuses, each as a node's value.
const char* const kNumbers[] = {
    "0",  "-0",    "+0",    "1.",      ".5",     "+.5",       "-.5",        "-2.5E-3",   "1e5",          "1E+5",
    "1e-5", "+",   "-",     ".",       "1e",     "1e+",       "1.2.3",      "1e5e5",     "1e999",        "-1e999",
    "1e-999", "--1", "+-1", "1-2",     "1+2",    "0x10",      "1_000",      "1.5e3.2",   "12345678901234567890",
    "123456789012345", "1234567890123456", "0.0174532925199433", "6378137.000000001", "2020-01-01", "2020-001",
    "2020-01-01T12:00:00Z", "2020-01-01T12:00:00.5+01:00", "2020-01-01x", "2020-1-1", "2020-01-01T1", "inf",
    "nan", "1 2", "1,", "1e5.",  "4.9e-324", "1.7976931348623157e308", "1.8e308",
};

// The run of a number as the lexer cuts it: digits, points and exponent marks, with a sign first or right
// after an exponent mark; and what the shared reading makes of the run.
std::pair<std::size_t, std::optional<double>> number_as_cut(std::string_view text) {
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const bool sign_here = (c == '+' || c == '-') && (i == 0 || text[i - 1] == 'e' || text[i - 1] == 'E');
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || sign_here)) break;
  }
  return {i, common::parse_double(text.substr(0, i))};
}

// Each number form, followed by what may follow a number in a text, ends where its run ends and reads as
// the shared reading reads the run, to the bit.
TEST(WktLexemes, NumbersEndAndReadAsTheirRuns) {
  const char* const after[] = {"", ",", "]", " ", "x", "e", "E", "-", "+1", ".5", "[", "e+", "E-7", "1", "\"", ".",
                               "0000000000000000001"};
  for (const char* number : kNumbers) {
    for (const char* rest : after) {
      const std::string text = std::string(number) + rest;
      if (wkt_byte_starts(text[0]) != WktByte::Number) continue;
      const auto [end, value] = number_as_cut(text);
      const WktNumberRun run = wkt_number_at(text, 0);
      EXPECT_EQ(run.end, end) << text;
      ASSERT_EQ(run.value.has_value(), value.has_value()) << text;
      if (value.has_value()) {
        EXPECT_EQ(std::memcmp(&*run.value, &*value, sizeof(double)), 0) << text << " " << *run.value << " " << *value;
      }
    }
  }
}

// Random decimals of every shape the reader meets (a sign, digits before and after a point, leading zeros,
// up to 25 digits, now and then an exponent), each followed by a byte that ends a number: each reads as the
// conversion reads its digits, to the bit, and ends where its digits end.
TEST(WktLexemes, DecimalsReadAsTheConversionReadsThem) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state](std::uint64_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state % bound;
  };
  const char* const signs[] = {"", "", "-", "+"};
  const char* const enders[] = {",", "]", " ", ")", ""};
  for (int n = 0; n < 200000; ++n) {
    std::string digits;
    const std::size_t before = next(4) == 0 ? 0 : next(20);
    const std::size_t zeros = next(3) == 0 ? next(4) : 0;
    digits.append(zeros, '0');
    for (std::size_t k = 0; k < before; ++k) digits += static_cast<char>('0' + next(10));
    if (digits.empty() || next(3) != 0) {
      digits += '.';
      const std::size_t after = next(3) == 0 ? next(25) : next(18);
      for (std::size_t k = 0; k < after; ++k) digits += static_cast<char>('0' + next(10));
    }
    if (next(20) == 0) digits += "e" + std::to_string(static_cast<int>(next(40)) - 20);
    if (digits == "." || digits.starts_with(".e")) continue;
    const std::string sign = signs[next(4)];
    const std::string text = sign + digits + enders[next(5)];
    double expected = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
    ASSERT_EQ(ec, std::errc()) << text;
    ASSERT_EQ(ptr, digits.data() + digits.size()) << text;
    if (sign == "-") expected = -expected;
    const WktNumberRun run = wkt_number_at(text, 0);
    ASSERT_EQ(run.end, sign.size() + digits.size()) << text;
    ASSERT_TRUE(run.value.has_value()) << text;
    ASSERT_EQ(std::memcmp(&*run.value, &expected, sizeof(double)), 0) << text << " " << *run.value << " " << expected;
  }
}

// A quoted text whose closing quote, or a doubled quote, stands at each place across two runs of sixteen
// bytes and near the text's end, or that is not closed: it ends where a byte-by-byte look finds its end.
TEST(WktLexemes, QuotedTextsEndAtTheirClosingQuote) {
  for (std::size_t length = 0; length < 40; ++length) {
    for (std::size_t doubled_at = 0; doubled_at <= length + 1; doubled_at += 5) {
      for (std::size_t tail = 0; tail < 20; tail += 3) {
        for (const bool closed : {true, false}) {
          std::string inside(length, 'n');
          if (doubled_at < length) inside.insert(doubled_at, "\"\"");
          const std::string text = "\"" + inside + (closed ? "\"" : "") + std::string(tail, closed ? ']' : 'x');
          // The reference: byte by byte, a pair of quotes standing for one.
          WktQuotedRun expected;
          expected.end = text.size();
          for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i] != '"') continue;
            if (i + 1 < text.size() && text[i + 1] == '"') {
              expected.doubled = true;
              ++i;
              continue;
            }
            expected.closed = true;
            expected.end = i + 1;
            expected.length = i - 1;
            break;
          }
          const WktQuotedRun run = wkt_quoted_run(text, 0);
          ASSERT_EQ(run.closed, expected.closed) << text;
          ASSERT_EQ(run.end, expected.end) << text;
          if (expected.closed) {
            ASSERT_EQ(run.doubled, expected.doubled) << text;
            ASSERT_EQ(run.length, expected.length) << text;
          }
        }
      }
    }
  }
}

// A run of word bytes, and of blanks, ended by each byte value, at each place of two runs of sixteen and
// near the text's end: the run ends where the bytes of its kind written here end.
TEST(WktLexemes, WordsAndBlanksEndWhereTheirBytesEnd) {
  auto in_word = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const std::string word_bytes = "aZz_09AmQ";
  const std::string blank_bytes = " \t\n\r";
  for (std::size_t length = 1; length < 40; ++length) {
    for (std::size_t tail = 0; tail < 20; tail += 3) {
      for (int b = 0; b < 256; ++b) {
        const char ender = static_cast<char>(b);
        std::string word = "x";
        std::string blanks = " ";
        for (std::size_t k = 1; k < length; ++k) {
          word += word_bytes[k % word_bytes.size()];
          blanks += blank_bytes[k % blank_bytes.size()];
        }
        word += ender + std::string(tail, 'q');
        blanks += ender + std::string(tail, ' ');
        const std::size_t word_end = in_word(static_cast<unsigned char>(ender))
                                         ? length + 1 + tail
                                         : length;
        const std::size_t blank_end =
            blank(static_cast<unsigned char>(ender)) ? length + 1 + tail : length;
        ASSERT_EQ(wkt_word_end(word, 0), word_end) << length << " " << tail << " " << b;
        ASSERT_EQ(wkt_blanks_end(blanks, 0), blank_end) << length << " " << tail << " " << b;
        ASSERT_EQ(wkt_blank_run_end(blanks, 0), blank_end) << length << " " << tail << " " << b;
        // From a place inside the run, and where no run starts.
        ASSERT_EQ(wkt_word_end(word, length / 2), word_end);
        ASSERT_EQ(wkt_blanks_end(blanks, length / 2), blank_end);
        ASSERT_EQ(wkt_blanks_end(word, 0), 0u);
        ASSERT_EQ(wkt_word_end(blanks, 0), 0u);
      }
    }
  }
  EXPECT_EQ(wkt_blanks_end("", 0), 0u);
  EXPECT_EQ(wkt_word_end("abc", 3), 3u);
}

// Damaged forms of a text: cut short, a byte dropped or replaced, keywords in lower case, blanks of other
// kinds, brackets out of balance, more after the node.
std::vector<std::string> damaged(const std::string& text, std::size_t step) {
  std::vector<std::string> out;
  const std::string replacements[] = {"\"", "[", "]", "(", ")", ",", " ", "\t", "\f", "\v", "x", "1", ".", "-",
                                      "e", "\xC3\xA9", "\xFF", std::string(1, '\0'), "\"\"", "[]", "1e999"};
  for (std::size_t at = 0; at <= text.size(); at += step) {
    out.push_back(text.substr(0, at));
    if (at < text.size()) {
      out.push_back(text.substr(0, at) + text.substr(at + 1));
      for (const std::string& r : replacements) out.push_back(text.substr(0, at) + r + text.substr(at + 1));
    }
  }
  std::string lower = text;
  for (char& c : lower) c = common::ascii_lower(c);
  out.push_back(lower);
  std::string blanks;
  for (char c : text) {
    blanks += c == ',' ? std::string(" \r\n\t,\n ") : c == '[' ? std::string(" [\t") : std::string(1, c);
  }
  out.push_back(blanks);
  out.push_back(text + "]");
  out.push_back("[" + text);
  out.push_back(text + ",VERTCS[\"v\",VDATUM[\"d\"],UNIT[\"m\",1]]");
  out.push_back(text + " x");
  out.push_back(text + text);
  return out;
}

// Every text, whole or damaged, reads at once to the tree its tokens make, or is left to them; each whole
// text is read at once.
TEST(WktTreeAtOnce, ReadsAsTheTokensDo) {
  std::vector<std::string> texts = whole_texts();
  for (const char* number : kNumbers) {
    texts.push_back(std::string("N[") + number + "]");
    texts.push_back(std::string("UNIT[\"u\",") + number + ",ID[\"x\",1]]");
    texts.push_back(std::string("PARAMETER[\"p\", ") + number + " ]");
  }
  std::size_t checked = 0;
  for (const std::string& text : whole_texts()) {
    for (const std::string& variant : damaged(text, text.size() > 400 ? 3 : 1)) texts.push_back(variant);
  }
  for (const std::string& text : texts) {
    EXPECT_EQ(at_once_disagreement(text), "") << text;
    ++checked;
  }
  EXPECT_GT(checked, 10000u);
}

// Nesting at the limit, and past it; a run of nodes and of values far longer than a node usually holds.
TEST(WktTreeAtOnce, DepthAndLength) {
  for (std::size_t levels : {1u, 63u, 64u, 65u, 1000u}) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += "A[\"a\",";
    text += "1";
    text += std::string(levels, ']');
    EXPECT_EQ(at_once_disagreement(text), "") << levels;
  }
  std::string many = "ENSEMBLE[\"e\"";
  for (int i = 0; i < 20000; ++i) many += ",MEMBER[\"m" + std::to_string(i) + "\"],1.5,w";
  EXPECT_EQ(at_once_disagreement(many + "]"), "");
  EXPECT_EQ(at_once_disagreement(many), "");
}

// Through the reader of CRSs: a text read at once and the same text with a fault the lexer finds only past
// the end of the first node give the same CRS and the lexer's own message.
TEST(WktTreeAtOnce, ReaderTakesTheTreeReadAtOnce) {
  const std::string text = whole_texts()[2];
  const engine::OpResult<Crs> read = parse_wkt(text);
  ASSERT_TRUE(read.ok()) << read.error().fmt();
  EXPECT_EQ(read->name(), "NAD_1983_UTM_Zone_15N");
  const engine::OpResult<Crs> trailing = parse_wkt(text + " #");
  ASSERT_FALSE(trailing.ok());
  EXPECT_NE(trailing.error().fmt().find("WKT: unexpected character \"#\" at character " +
                                        std::to_string(text.size() + 1)),
            std::string::npos)
      << trailing.error().fmt();
}

}  // namespace
}  // namespace meridra::crs
