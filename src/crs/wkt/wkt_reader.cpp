#include "crs/wkt/wkt_reader.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/ascii_case.hpp"
#include "common/saturating_cast.hpp"
#include "common/unicode.hpp"
#include "crs/angle_range.hpp"
#include "crs/wkt/wkt_abridged_transformation.hpp"
#include "crs/wkt/wkt_axes.hpp"
#include "crs/wkt/wkt_elements.hpp"
#include "crs/wkt/wkt_engineering_axes.hpp"
#include "crs/wkt/wkt_ellipsoidal_heights.hpp"
#include "crs/wkt/wkt_esri_vertical_pair.hpp"
#include "crs/wkt/wkt_kinds.hpp"
#include "crs/wkt/wkt_projected.hpp"
#include "crs/wkt/wkt_tree_at_once.hpp"

namespace meridra::crs {

using engine::OpError;
using engine::OpErrorKind;
using engine::OpResult;
using engine::OpStatus;

namespace {

bool is_one_of(std::string_view keyword, std::initializer_list<std::string_view> keywords) {
  for (std::string_view k : keywords) {
    if (keyword == k) return true;
  }
  return false;
}

bool is_component_keyword(std::string_view upper) {
  return is_one_of(upper, {"ENGCRS", "GEOGCS", "GEOCCS", "PROJCS", "VERTCS", "GEOGCRS", "GEODCRS", "PROJCRS",
                           "VERTCRS", "TIMECRS", "VERT_CS", "BOUNDCRS", "COMPD_CS", "LOCAL_CS", "GEODETICCRS",
                           "COMPOUNDCRS", "GEOGRAPHICCRS", "DERIVEDPROJCRS", "ENGINEERINGCRS"});
}

// Keywords of CRS elements end in "CRS" or "CS"; the other children of a compound CRS (identifiers,
// usages, remarks) never do.
bool names_a_crs(std::string_view upper) {
  return upper.ends_with("CRS") || upper.ends_with("CS");
}

OpResult<Crs> geodetic_crs(std::string_view keyword, const WktChildren& children) {
  GeodeticCrs crs;
  crs.name = wkt_name_or(children, "unknown");
  MERIDRA_CHECK(wkt2_read_geodetic_datum(children, crs.datum));
  crs.identifier = wkt_identifier(children);
  crs.usage = wkt_usage(children);
  std::string type = "ellipsoidal";
  std::int64_t dimension = 2;
  if (const WktNode* cs = wkt_find_child(children, {"CS"})) {
    auto word = wkt_first_word(cs->children);
    auto number = wkt_first_number(cs->children);
    if (word.has_value() && number.has_value()) {
      type = common::to_ascii_lower(*word);
      dimension = common::saturating_cast<std::int64_t>(std::trunc(*number));
    }
  }
  if (type == "cartesian" && dimension == 3) {
    crs.coordinate_system = wkt_geocentric_axes(children);
    return Crs::geocentric(std::move(crs));
  }
  MERIDRA_TRY(crs.coordinate_system, wkt_geographic_axes(children, keyword, type == "ellipsoidal" && dimension == 3));
  return Crs::geographic(std::move(crs));
}

// WKT1's LOCAL_CS is the engineering CRS of WKT2, its LOCAL_DATUM the engineering datum.
OpResult<Crs> engineering_crs(const WktChildren& children) {
  EngineeringCrs crs;
  crs.name = wkt_name_or(children, "unknown");
  const WktNode* datum = wkt_find_child(children, {"EDATUM", "ENGINEERINGDATUM", "LOCAL_DATUM"});
  crs.datum_name = datum == nullptr ? "unknown" : wkt_name_or(datum->children, "unknown");
  crs.identifier = wkt_identifier(children);
  MERIDRA_CHECK(wkt_read_engineering_axes(children, crs));
  return Crs(std::move(crs));
}

// ESRI's VERTCS says which way its values count by PARAMETER["Direction",1] (up: heights) or -1 (down:
// depths), and moves its datum by PARAMETER["Vertical_Shift"]. A depth read as a height would turn every
// value's sign, and an offset dropped would move every value by it: neither is passed over.
OpResult<bool> esri_vertical_counts_down(const WktChildren& children) {
  bool down = false;
  for (const WktNode* node : wkt_children_named(children, "PARAMETER")) {
    const std::string name = wkt_name_or(node->children, "");
    const std::optional<double> value = wkt_first_number(node->children);
    if (common::equals_ignore_ascii_case(name, "Direction")) {
      if (value != 1.0 && value != -1.0) {
        return wkt_structure_error("VERTCS's PARAMETER[\"Direction\"] is neither 1 (heights, counted up) nor -1 "
                                   "(depths, counted down)");
      }
      down = value == -1.0;
    } else if (common::equals_ignore_ascii_case(name, "Vertical_Shift") && value != 0.0) {
      return common::Err{OpError(OpErrorKind::NotSupported,
                                 "WKT: VERTCS's PARAMETER[\"Vertical_Shift\"] is not 0: a vertical CRS offset from "
                                 "its datum is not supported")};
    }
  }
  return down;
}

OpResult<Crs> wkt1_vertical_crs(const WktChildren& children) {
  if (wkt1_states_ellipsoidal_heights(children)) {
    return common::Err{
        wkt1_ellipsoidal_heights_refused(children, "and stands outside a COMPD_CS of one GEOGCS or PROJCS and it")};
  }
  VerticalCrs crs;
  crs.name = wkt_name_or(children, "unknown");
  const WktNode* datum = wkt_find_child(children, {"VERT_DATUM", "VERTICALDATUM", "VDATUM"});
  crs.datum.name = datum == nullptr ? crs.name : wkt_name_or(datum->children, crs.name);
  if (datum != nullptr) crs.datum.identifier = wkt_identifier(datum->children);
  crs.coordinate_system = wkt_vertical_axes(children);
  MERIDRA_TRY(const bool down, esri_vertical_counts_down(children));
  if (down) crs.coordinate_system = depth_axis_list(crs.coordinate_system.axes.front().unit);
  crs.identifier = wkt_identifier(children);
  return Crs(std::move(crs));
}

OpResult<Crs> bound_crs(const WktChildren& children) {
  const WktNode* source = wkt_find_child(children, {"SOURCECRS"});
  const WktNode* target = wkt_find_child(children, {"TARGETCRS"});
  if (source == nullptr) return wkt_missing("BOUNDCRS", "SOURCECRS");
  if (target == nullptr) return wkt_missing("BOUNDCRS", "TARGETCRS");
  const std::vector<const WktNode*> source_nodes = wkt_child_nodes(source->children);
  const std::vector<const WktNode*> target_nodes = wkt_child_nodes(target->children);
  if (source_nodes.empty()) return wkt_missing("SOURCECRS", "CRS");
  if (target_nodes.empty()) return wkt_missing("TARGETCRS", "CRS");
  MERIDRA_TRY(Crs source_crs, wkt_node_to_crs(*source_nodes.front()));
  MERIDRA_TRY(Crs target_crs, wkt_node_to_crs(*target_nodes.front()));
  std::string name = source_crs.name();
  std::optional<Towgs84> transformation;
  if (const WktNode* abridged = wkt_find_child(children, {"ABRIDGEDTRANSFORMATION"})) {
    MERIDRA_TRY(transformation, wkt_abridged_transformation(abridged->children, name));
  }
  return Crs(BoundCrs{std::move(name), wkt_identifier(children), transformation, std::move(source_crs),
                      std::move(target_crs)});
}

// The axis order reversal, by its EPSG name or code: the values of the base in the other order.
bool is_axis_order_reversal(const WktNode& deriving) {
  const WktNode* method = wkt_find_child(deriving.children, {"METHOD"});
  if (method == nullptr) return false;
  if (common::equals_ignore_ascii_case(wkt_first_text(method->children).value_or(""), "Axis Order Reversal (2D)")) {
    return true;
  }
  const WktNode* id = wkt_find_child(method->children, {"ID", "AUTHORITY"});
  return id != nullptr && common::equals_ignore_ascii_case(wkt_first_text(id->children).value_or(""), "EPSG") &&
         wkt_first_number(id->children) == 9843.0;
}

OpResult<Crs> derived_projected_crs(const WktChildren& children) {
  DerivedProjectedCrs crs;
  crs.name = wkt_name_or(children, "unknown");
  const WktNode* base = wkt_find_child(children, {"BASEPROJCRS"});
  if (base == nullptr) return wkt_missing("DERIVEDPROJCRS", "BASEPROJCRS");
  const WktNode* deriving = wkt_find_child(children, {"DERIVINGCONVERSION"});
  if (deriving == nullptr) return wkt_missing("DERIVEDPROJCRS", "DERIVINGCONVERSION");
  if (is_axis_order_reversal(*deriving)) {
    MERIDRA_TRY(ProjectedCrs reversed, wkt_axis_reversed_projcrs(base->children, children));
    return Crs(std::move(reversed));
  }
  MERIDRA_TRY(crs.base, wkt_projcrs(base->children));
  MERIDRA_TRY(crs.conversion, wkt_conversion(deriving->children, crs.base.base.datum.ellipsoid));
  crs.identifier = wkt_identifier(children);
  crs.usage = wkt_usage(children);
  crs.coordinate_system = easting_northing_metre_axes();
  return Crs(std::move(crs));
}

// The token list of a reading and the room for its tree's values: each thread keeps one of each for its
// readings, so that reading a text takes no fresh room of some ten kilobytes for its tokens and values (a
// large allocation, which the allocator pays for by tidying its small free blocks first). A reading inside
// another, or one of a text of more tokens than are kept, takes its own. The list is emptied when the
// reading is done; the values must be gone by then.
class ReadingRoom {
 public:
  ReadingRoom() : reused_(!busy_), tokens_(reused_ ? kept_ : own_) { busy_ = busy_ || reused_; }
  ReadingRoom(const ReadingRoom&) = delete;
  ReadingRoom& operator=(const ReadingRoom&) = delete;
  ~ReadingRoom() {
    arena_.reset();
    tokens_.clear();
    if (!reused_) return;
    if (tokens_.capacity() > kKeptTokens) std::vector<WktToken>().swap(tokens_);
    busy_ = false;
  }
  std::vector<WktToken>& tokens() { return tokens_; }
  // The arena of a tree read from so many tokens (any tree read before from this room must be gone).
  std::pmr::memory_resource& values(std::size_t tokens) {
    const std::size_t bytes = wkt_value_room(tokens);
    if (reused_ && bytes <= wkt_value_room(kKeptTokens)) {
      if (kept_room_size_ < bytes) {
        kept_room_ = std::make_unique_for_overwrite<std::byte[]>(bytes);
        kept_room_size_ = bytes;
      }
      arena_.emplace(kept_room_.get(), kept_room_size_);
    } else {
      arena_.emplace(bytes);
    }
    return *arena_;
  }

 private:
  // Room for a text of about 64 KiB.
  static constexpr std::size_t kKeptTokens = 16 * 1024;
  static thread_local std::vector<WktToken> kept_;
  static thread_local std::unique_ptr<std::byte[]> kept_room_;
  static thread_local std::size_t kept_room_size_;
  static thread_local bool busy_;
  bool reused_;
  std::vector<WktToken> own_;
  std::vector<WktToken>& tokens_;
  std::optional<std::pmr::monotonic_buffer_resource> arena_;
};

thread_local std::vector<WktToken> ReadingRoom::kept_;
thread_local std::unique_ptr<std::byte[]> ReadingRoom::kept_room_;
thread_local std::size_t ReadingRoom::kept_room_size_ = 0;
thread_local bool ReadingRoom::busy_ = false;

// wkt_root_to_crs for a root the parser read, whose numbers it has checked node by node as it read them:
// only where one breaks a rule does the check walk the tree, to name the first in the order it walks.
OpResult<Crs> read_root(const WktNode& root, const WktParser& parser) {
  return parser.numbers_in_doubt ? wkt_root_to_crs(root) : wkt_node_to_crs(root);
}

// ESRI's "PROJCS[...],VERTCS[...]" (or GEOGCS): the compound CRS of the two, "{horizontal} + {vertical}".
OpResult<Crs> esri_vertical_pair(const WktNode& root, WktParser& parser) {
  MERIDRA_TRY(WktNode vertical, wkt_esri_vertical_after(root, parser));
  MERIDRA_TRY(Crs horizontal_crs, read_root(root, parser));
  MERIDRA_TRY(Crs vertical_crs, read_root(vertical, parser));
  CompoundCrs compound;
  compound.name = horizontal_crs.name() + " + " + vertical_crs.name();
  compound.components.push_back(std::move(horizontal_crs));
  compound.components.push_back(std::move(vertical_crs));
  return Crs(std::move(compound));
}

// A PROJCRS or PROJCS (by `read_into`, wkt_read_projcrs or wkt_read_projcs), read where the CRS returned holds
// it: a projected CRS is large, and each move of it costs.
OpResult<Crs> projected_crs(const WktChildren& children, OpStatus (*read_into)(const WktChildren&, ProjectedCrs&)) {
  OpResult<Crs> out{std::in_place_type<ProjectedCrs>};
  OpStatus read = read_into(children, std::get<ProjectedCrs>(out->payload()));
  if (!read.ok()) out = common::Err{std::move(read).error()};
  return out;
}

// The CRS of the text, before its angles are checked.
OpResult<Crs> read_text(std::string_view text) {
  text = common::skip_byte_order_mark(text);
  // A PROJ string given where WKT is read (CRS.from_wkt) would fail on its first "+".
  if (common::trim_unicode_whitespace(text).starts_with('+')) {
    return wkt_structure_error("the text begins with \"+\", as a PROJ string does, not with a CRS keyword");
  }
  ReadingRoom room;
  std::vector<WktToken>& tokens = room.tokens();
  // A text of one CRS and no fault is read straight into its tree; any other is cut into tokens first, and
  // read from them or refused naming its fault.
  std::optional<WktParser> parser;
  parser.emplace(tokens, text, room.values(wkt_tokens_about(text)));
  std::optional<WktNode> root = read_wkt_tree_at_once(*parser);
  if (!root.has_value()) {
    MERIDRA_CHECK(tokenize_wkt_into(text, tokens));
    if (tokens.empty()) return wkt_structure_error("the text is empty");
    parser.emplace(tokens, text, room.values(tokens.size()));
    MERIDRA_TRY(root, parse_wkt_node(*parser));
  }
  return parser->position != tokens.size() ? esri_vertical_pair(*root, *parser) : read_root(*root, *parser);
}

}  // namespace

OpResult<Crs> parse_wkt(std::string_view text) {
  // One CRS, returned where it was made.
  OpResult<Crs> crs = read_text(text);
  if (crs.ok()) {
    if (std::optional<std::string> angle = angle_beyond_range(*crs)) {
      crs = common::Err{OpError::invalid_crs("WKT: " + *angle + " " + kBeyondAngles)};
    }
  }
  return crs;
}

OpResult<Crs> wkt_root_to_crs(const WktNode& root) {
  MERIDRA_CHECK(wkt_check_numbers(root));
  return wkt_node_to_crs(root);
}

OpResult<Crs> wkt_node_to_crs(const WktNode& node) {
  const std::string k = common::to_ascii_upper(node.keyword);
  if (k.empty()) return wkt_structure_error("a node without a keyword where a CRS belongs");
  const WktChildren& c = node.children;
  if (k == "PROJCRS") return projected_crs(c, wkt_read_projcrs);
  if (is_one_of(k, {"GEOGCRS", "GEODCRS", "GEODETICCRS", "GEOGRAPHICCRS", "BASEGEOGCRS", "BASEGEODCRS"})) {
    return geodetic_crs(node.keyword, c);
  }
  if (k == "GEOGCS") return wkt_geogcs_to_crs(c);
  if (k == "GEOCCS") return wkt_geoccs_to_crs(c);
  if (k == "PROJCS") return projected_crs(c, wkt_read_projcs);
  if (k == "DERIVEDPROJCRS") return derived_projected_crs(c);
  if (k == "VERTCRS") return wkt_vertcrs_to_crs(c);
  if (k == "VERT_CS" || k == "VERTCS") return wkt1_vertical_crs(c);
  if (k == "TIMECRS") return wkt_timecrs_to_crs(c);
  if (k == "ENGCRS" || k == "ENGINEERINGCRS" || k == "LOCAL_CS") return engineering_crs(c);
  if (k == "BOUNDCRS") return bound_crs(c);
  if (k == "COMPD_CS" || k == "COMPOUNDCRS") return wkt_compound_to_crs(node);
  return wkt_structure_error(std::string(node.keyword) +
                             "[ stands where a CRS belongs, and is no CRS keyword the reader knows");
}

namespace {

// A COMPD_CS of a horizontal CRS and a VERT_CS of ellipsoidal heights (wkt_ellipsoidal_heights.hpp): the
// one 3D CRS it states, or none for any other compound CRS.
std::optional<OpResult<Crs>> ellipsoidal_heights_compound(const WktNode& node) {
  std::vector<const WktNode*> parts;
  for (const WktNode* child : wkt_child_nodes(node.children)) {
    if (is_component_keyword(common::to_ascii_upper(child->keyword))) parts.push_back(child);
  }
  if (parts.size() != 2 || !wkt_keyword_eq(parts[1]->keyword, "VERT_CS") ||
      !wkt1_states_ellipsoidal_heights(parts[1]->children)) {
    return std::nullopt;
  }
  OpResult<Crs> horizontal = wkt_node_to_crs(*parts[0]);
  if (!horizontal.ok()) return horizontal;
  return wkt1_with_ellipsoidal_heights(*horizontal, parts[1]->children);
}

}  // namespace

OpResult<Crs> wkt_compound_to_crs(const WktNode& node) {
  if (std::optional<OpResult<Crs>> three_d = ellipsoidal_heights_compound(node)) return std::move(*three_d);
  CompoundCrs crs;
  crs.name = wkt_name_or(node.children, "unknown");
  for (const WktNode* child : wkt_child_nodes(node.children)) {
    const std::string k = common::to_ascii_upper(child->keyword);
    if (!is_component_keyword(k)) {
      // Dropping a CRS we cannot read would silently change the meaning of the coordinates.
      if (names_a_crs(k)) {
        return wkt_structure_error(std::string(node.keyword) + " holds " + std::string(child->keyword) +
                                   "[, which is no CRS the reader knows");
      }
      continue;
    }
    MERIDRA_TRY(Crs component, wkt_node_to_crs(*child));
    crs.components.push_back(std::move(component));
  }
  crs.identifier = wkt_identifier(node.children);
  crs.usage = wkt_usage(node.children);
  return Crs(std::move(crs));
}

}  // namespace meridra::crs
