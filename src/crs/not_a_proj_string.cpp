#include "crs/not_a_proj_string.hpp"

#include <cstdint>
#include <optional>

#include "common/ascii_case.hpp"
#include "common/quoted.hpp"
#include "common/unicode.hpp"
#include "compiler/tokenizer.hpp"
#include "crs/crs_text_forms.hpp"

namespace meridra::crs {
namespace {

constexpr std::size_t kShownBytes = 60;

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string epsg_text(std::uint32_t code) { return "\"EPSG:" + std::to_string(code) + "\""; }

// OGC's CRS84 is WGS 84 with longitude first; the database has it as EPSG:4326, latitude first.
constexpr const char* kCrs84 =
    "OGC:CRS84 is WGS 84 with longitude first: \"EPSG:4326\" with always_xy=True gives that order";

// "urn:ogc:def:crs:EPSG::4326", "urn:ogc:def:crs:OGC:1.3:CRS84".
std::optional<std::string> urn_hint(std::string_view text) {
  constexpr std::string_view kPrefix = "urn:ogc:def:crs:";
  if (!common::starts_with_ignore_ascii_case(text, kPrefix)) return std::nullopt;
  std::string_view rest = text.substr(kPrefix.size());
  const std::string_view authority = rest.substr(0, rest.find(':'));
  const std::size_t last_colon = rest.rfind(':');
  const std::string_view code = last_colon == std::string_view::npos ? std::string_view() : rest.substr(last_colon + 1);
  std::string hint = "URNs are not read";
  if (common::equals_ignore_ascii_case(authority, "EPSG")) {
    if (std::optional<std::uint32_t> n = parse_epsg_code(code)) return hint + ": write " + epsg_text(*n);
  }
  if (common::equals_ignore_ascii_case(authority, "OGC") && common::equals_ignore_ascii_case(code, "CRS84")) {
    return hint + "; " + kCrs84;
  }
  return hint + "; only EPSG codes are known, written \"EPSG:NNNN\"";
}

// OGC's CRS URLs: "http://www.opengis.net/def/crs/EPSG/0/4326" (any version for the 0),
// "http://www.opengis.net/def/crs/OGC/1.3/CRS84", and GML's "http://www.opengis.net/gml/srs/epsg.xml#4326".
std::optional<std::string> url_hint(std::string_view text) {
  std::string_view rest;
  if (common::starts_with_ignore_ascii_case(text, "http://")) {
    rest = text.substr(7);
  } else if (common::starts_with_ignore_ascii_case(text, "https://")) {
    rest = text.substr(8);
  } else {
    return std::nullopt;
  }
  const std::string hint = "URLs are not read";
  const std::string lowered = common::to_ascii_lower(rest);
  const std::size_t hash = rest.rfind('#');
  if (const std::size_t def = lowered.find("/def/crs/"); def != std::string::npos) {
    const std::string_view path = rest.substr(def + 9);
    const std::string_view authority = path.substr(0, path.find('/'));
    const std::size_t slash = path.rfind('/');
    const std::string_view code = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (common::equals_ignore_ascii_case(authority, "EPSG")) {
      if (std::optional<std::uint32_t> n = parse_epsg_code(code)) return hint + ": write " + epsg_text(*n);
    }
    if (common::equals_ignore_ascii_case(authority, "OGC") && common::equals_ignore_ascii_case(code, "CRS84")) {
      return hint + "; " + kCrs84;
    }
  } else if (hash != std::string_view::npos && std::string_view(lowered).substr(0, hash).ends_with("/epsg.xml")) {
    if (std::optional<std::uint32_t> n = parse_epsg_code(rest.substr(hash + 1))) {
      return hint + ": write " + epsg_text(*n);
    }
  }
  return hint + "; only EPSG codes are known, written \"EPSG:NNNN\"";
}

// "AUTHORITY:CODE" with no blank in the code ("OGC:CRS84", "ESRI:102100", "EPSG :4326").
std::optional<std::string> authority_code_hint(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_word_char(text[i])) ++i;
  if (i == 0) return std::nullopt;
  const std::string_view authority = text.substr(0, i);
  std::string_view rest = common::trim_unicode_whitespace(text.substr(i));
  if (rest.empty() || rest.front() != ':') return std::nullopt;
  while (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
  const std::string_view code = common::trim_unicode_whitespace(rest);
  if (code.empty() || code.find_first_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
  if (common::equals_ignore_ascii_case(authority, "EPSG")) {
    if (std::optional<std::uint32_t> n = parse_epsg_code(code)) {
      // "EPSG:4326" given where only a PROJ string is read (CRS.from_proj4).
      if (common::starts_with_ignore_ascii_case(text, "EPSG:") && text[5] != ':') {
        return "it is an EPSG code, not a PROJ string (CRS() and CRS.from_epsg() read it)";
      }
      return "write " + epsg_text(*n);
    }
  }
  if (common::equals_ignore_ascii_case(authority, "OGC") && common::equals_ignore_ascii_case(code, "CRS84")) {
    return std::string(kCrs84);
  }
  return "the authority " + common::quoted(authority) +
         " is not known: only EPSG codes are read, written \"EPSG:NNNN\"";
}

// "+init=epsg:4326": a file of definitions, which is not read.
std::optional<std::string> init_hint(const engine::ParamList& tokens) {
  const engine::ParamEntry* init = tokens.find("init");
  if (init == nullptr) return std::nullopt;
  std::string hint = "\"+init=\" files are not read";
  const std::string_view value = init->value ? std::string_view(*init->value) : std::string_view();
  if (common::starts_with_ignore_ascii_case(value, "epsg:")) {
    if (std::optional<std::uint32_t> n = parse_epsg_code(value.substr(5))) return hint + ": write " + epsg_text(*n);
  }
  return hint;
}

// A keyword and a bracket: WKT, under a keyword the text dispatch does not start from.
std::optional<std::string> wkt_hint(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_word_char(text[i])) ++i;
  if (i == 0 || i == text.size() || (text[i] != '[' && text[i] != '(')) return std::nullopt;
  if (starts_with_wkt_keyword(text)) return "it is WKT, not a PROJ string (CRS() and CRS.from_wkt() read it)";
  std::string hint = "a text is read as WKT when it begins with one of ";
  const std::span<const std::string_view> keywords = wkt_leading_keywords();
  for (std::size_t k = 0; k < keywords.size(); ++k) hint += (k == 0 ? "" : ", ") + std::string(keywords[k]);
  return hint + "; " + std::string(text.substr(0, i)) + " is not among them (CRS.from_wkt() reads it as WKT)";
}

std::string hint_for(std::string_view text) {
  if (!text.empty() && text.front() == '{') {
    return "PROJJSON (a JSON text) is not read: give the CRS as \"EPSG:NNNN\", WKT or a PROJ string";
  }
  if (std::optional<std::uint32_t> n = parse_epsg_code(text)) {
    return "an EPSG code is written " + epsg_text(*n) + " or given as the integer " + std::to_string(*n);
  }
  if (std::optional<std::string> hint = urn_hint(text)) return *hint;
  if (std::optional<std::string> hint = url_hint(text)) return *hint;
  if (std::optional<std::string> hint = init_hint(engine::tokenize_proj_string(text))) return *hint;
  if (std::optional<std::string> hint = wkt_hint(text)) return *hint;
  if (std::optional<std::string> hint = authority_code_hint(text)) return *hint;
  std::string hint =
      "a CRS is given as \"EPSG:NNNN\", as WKT (beginning with a keyword such as GEOGCRS, PROJCRS, GEOGCS or "
      "PROJCS) or as a PROJ string (\"+proj=...\")";
  // A bare word ("WGS84", "ETRS89 / UTM 32N") is most likely a CRS's name.
  if (text.find_first_of("+=") == std::string_view::npos) hint += "; CRS names are not looked up";
  return hint;
}

}  // namespace

std::string shown_text(std::string_view text) {
  if (text.size() <= kShownBytes) return common::quoted(text);
  std::size_t cut = kShownBytes;
  // Cut at a character boundary: never inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return common::quoted(text.substr(0, cut)) + "...";
}

engine::OpError proj_string_without_method(std::string_view text) {
  text = common::trim_unicode_whitespace(text);
  return engine::OpError(engine::OpErrorKind::MissingParam,
                         shown_text(text) + " is read as a PROJ string and has no \"+proj=\": " + hint_for(text));
}

engine::OpError proj_string_with_empty_method(std::string_view text, std::string_view value) {
  text = common::trim_unicode_whitespace(text);
  std::string message = shown_text(text) + " is read as a PROJ string, and its \"+proj=\" names no method";
  // "+proj= +ellps=GRS80": the blank after "=" joins the next parameter to it.
  if (!value.empty()) message += " (" + common::quoted(value) + " is the next parameter)";
  return engine::OpError(engine::OpErrorKind::MissingParam, std::move(message));
}

}  // namespace meridra::crs
