#include "crs/factory/compiled_operation.hpp"

#include <array>
#include <string_view>

#include "compiler/compile.hpp"

namespace meridra::crs {

using namespace std::string_view_literals;

namespace {

constexpr bool is_blank(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A text copied into a step must stay one token of that step: white space would split it into further
// tokens (and "+step" among them into further steps), and a quote would change how the tokenizer groups
// the following text.
bool single_token(std::string_view text) noexcept {
  // A byte at a time by a table: every name and value of a CRS read is asked for.
  static constexpr std::array<bool, 256> kSplits = [] {
    std::array<bool, 256> splits{};
    for (int b = 0; b < 256; ++b) splits[b] = is_blank(static_cast<char>(b)) || b == '"';
    return splits;
  }();
  for (char c : text) {
    if (kSplits[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// Of a datum only the ellipsoid keyword is copied into text; the datum keyword and the prime-meridian name
// are written only when they name a row of the engine's tables.
bool datum_texts_safe(const GeodeticDatum& d) noexcept {
  return !d.ellipsoid_keyword.has_value() || single_token(*d.ellipsoid_keyword);
}

bool conversion_safe(const Conversion& c) noexcept {
  if (!single_token(c.method) || c.method.find('=') != std::string::npos) return false;
  for (const ProjParam& p : c.proj_params) {
    if (p.key.empty() || !single_token(p.key) || p.key.find('=') != std::string::npos) return false;
    // A parameter keyed "step" would open a step of its own.
    if (p.key == "step"sv || p.key == "+step"sv) return false;
    if (p.value.has_value() && !single_token(*p.value)) return false;
  }
  return true;
}

bool texts_safe(const Crs& crs) noexcept {
  switch (crs.kind()) {
    case CrsKind::Geographic:
    case CrsKind::Geocentric:
      return datum_texts_safe(crs.as_geodetic()->datum);
    case CrsKind::Projected: {
      const ProjectedCrs* p = crs.as_projected();
      return datum_texts_safe(p->base.datum) && conversion_safe(p->conversion);
    }
    case CrsKind::DerivedProjected: {
      const DerivedProjectedCrs* d = crs.as_derived_projected();
      return datum_texts_safe(d->base.base.datum) && conversion_safe(d->base.conversion) &&
             conversion_safe(d->conversion);
    }
    case CrsKind::Compound:
      for (const Crs& c : crs.as_compound()->components) {
        if (!texts_safe(c)) return false;
      }
      return true;
    case CrsKind::Bound:
      return texts_safe(*crs.as_bound()->source) && texts_safe(*crs.as_bound()->target);
    default:
      return true;
  }
}

}  // namespace

engine::OpResult<CompiledOperation> instantiate_operation(Crs source, Crs target, std::string text) {
  if (!texts_safe(source) || !texts_safe(target)) {
    return engine::illegal_value();
  }
  MERIDRA_TRY(engine::Pj pj, engine::operation_from_proj_string(text));
  return CompiledOperation{std::move(pj), std::move(source), std::move(target), std::move(text)};
}

engine::OpStatus check_crs_texts(const Crs& crs) {
  if (!texts_safe(crs)) return engine::illegal_value();
  return common::Unit{};
}

engine::OpStatus check_operation_text(const Crs& crs, std::string_view text) {
  MERIDRA_CHECK(check_crs_texts(crs));
  engine::OpResult<engine::Pj> pj = engine::operation_from_proj_string(text);
  if (!pj.ok()) return common::Err{std::move(pj).error()};
  return common::Unit{};
}

engine::OpResult<CompiledOperation> prepare_operation(Crs source, Crs target, std::string text) {
  if (!texts_safe(source) || !texts_safe(target)) {
    return engine::illegal_value();
  }
  return CompiledOperation{engine::Pj{}, std::move(source), std::move(target), std::move(text)};
}

engine::OpStatus compile_prepared(CompiledOperation& op) {
  if (is_compiled(op)) return common::Unit{};
  MERIDRA_TRY(engine::Pj pj, engine::operation_from_proj_string(op.text));
  op.operation = std::move(pj);
  return common::Unit{};
}

namespace {

// A prepared record runs by compiling its text for the call: slow, but the same result.
engine::OpResult<engine::Coord4> apply(const CompiledOperation& op, engine::Direction direction,
                                       engine::Coord4 c) {
  if (is_compiled(op)) return engine::apply_operation(op.operation, direction, c);
  MERIDRA_TRY(engine::Pj pj, engine::operation_from_proj_string(op.text));
  return engine::apply_operation(pj, direction, c);
}

}  // namespace

engine::OpResult<engine::Coord4> apply_forward(const CompiledOperation& op, engine::Coord4 c) {
  return apply(op, engine::Direction::Forward, c);
}

engine::OpResult<engine::Coord4> apply_inverse(const CompiledOperation& op, engine::Coord4 c) {
  return apply(op, engine::Direction::Inverse, c);
}

}  // namespace meridra::crs
