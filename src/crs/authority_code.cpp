#include "crs/authority_code.hpp"

#include <mutex>
#include <shared_mutex>
#include <string>

#include "common/ascii_case.hpp"
#include "crs/proj_string_reader.hpp"

namespace meridra::crs {

namespace {

struct ResolverSlot {
  std::shared_mutex lock;
  CrsResolver resolver;
};

ResolverSlot& resolver_slot() {
  static ResolverSlot slot;
  return slot;
}

struct BuiltinCrs {
  std::string_view code;
  std::string_view proj_string;
  bool three_dimensional;
};

constexpr BuiltinCrs kBuiltins[] = {
    {"4326", "+proj=longlat +datum=WGS84 +no_defs +type=crs", false},
    {"4979", "+proj=longlat +datum=WGS84 +no_defs +type=crs", true},
    {"4978", "+proj=geocent +datum=WGS84 +units=m +no_defs +type=crs", false},
    {"3857",
     "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +no_defs +type=crs",
     false},
};

}  // namespace

void set_crs_resolver(CrsResolver resolver) {
  ResolverSlot& slot = resolver_slot();
  std::unique_lock guard(slot.lock);
  slot.resolver = std::move(resolver);
}

engine::OpResult<Crs> crs_from_authority_code(std::string_view authority, std::string_view code) {
  {
    ResolverSlot& slot = resolver_slot();
    std::shared_lock guard(slot.lock);
    if (slot.resolver) return slot.resolver(authority, code);
  }
  if (common::equals_ignore_ascii_case(authority, "epsg")) {
    for (const BuiltinCrs& builtin : kBuiltins) {
      if (builtin.code != code) continue;
      MERIDRA_TRY(Crs crs, parse_proj_string(builtin.proj_string));
      crs = std::move(crs).with_identifier(Identifier{std::string(authority), std::string(code)});
      if (builtin.three_dimensional) return promote_to_3d(crs);
      return crs;
    }
  }
  return common::Err{engine::OpError(engine::OpErrorKind::FileNotFoundOrInvalid)};
}

}  // namespace meridra::crs
