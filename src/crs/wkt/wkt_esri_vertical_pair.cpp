/*
 * Reads the VERTCS that may follow a finished PROJCS or GEOGCS, and refuses other trailing text.
 * It looks ahead in the token list without moving the parser, and steps on only once the whole
 * opening pattern matches.
 */
#include "crs/wkt/wkt_esri_vertical_pair.hpp"

#include <string>

#include "common/ascii_case.hpp"

namespace meridra::crs {

using engine::OpResult;

namespace {

// An index past the last token gives false, so looking ahead needs no length check of its own.
bool token_is(const WktParser& p, std::size_t at, WktToken::Kind kind) {
  return at < p.tokens.size() && p.tokens[at].kind == kind;
}

// "," then "VERTCS[" right after a WKT1 horizontal CRS.
bool esri_vertical_follows(const WktNode& root, const WktParser& p) {
  const std::string k = common::to_ascii_upper(root.keyword);
  if (k != "PROJCS" && k != "GEOGCS") return false;
  // The Word test must come before the keyword comparison, which indexes the token list directly.
  return token_is(p, p.position, WktToken::Kind::Comma) && token_is(p, p.position + 1, WktToken::Kind::Word) &&
         wkt_keyword_eq(wkt_token_text(p.text, p.tokens[p.position + 1]), "VERTCS") &&
         token_is(p, p.position + 2, WktToken::Kind::Open);
}

common::Err<engine::OpError> text_after(const WktNode& crs, const WktParser& p) {
  return wkt_structure_error("the text goes on after the CRS " + std::string(crs.keyword) + "[...] is complete: " +
                             wkt_found_at(p, p.position) +
                             "; a text holds one CRS (ESRI's \"PROJCS[...],VERTCS[...]\" and "
                             "\"GEOGCS[...],VERTCS[...]\" are read as the compound CRS of the two)");
}

}  // namespace

OpResult<WktNode> wkt_esri_vertical_after(const WktNode& root, WktParser& parser) {
  if (!esri_vertical_follows(root, parser)) return text_after(root, parser);
  ++parser.position;
  MERIDRA_TRY(WktNode vertical, parse_wkt_node(parser));
  // A third CRS or a stray bracket ends here, with the message naming VERTCS as the CRS it
  // follows.
  if (parser.position != parser.tokens.size()) return text_after(vertical, parser);
  return vertical;
}

}  // namespace meridra::crs
