// The CRS a text reads as, kept under the exact text for the transformers built from it after: a program
// that builds a transformer per file or per request from the same .prj or WKT reads and identifies the
// text twice in the process (the second time keeps it), as one that passes a CRS object does it once. A
// text reads as the same CRS at every read (the reader depends on nothing but the text and the embedded
// dataset), so a kept CRS is what a fresh read gives; what identification found is kept with it
// (crs::KeptDatabaseCodes). Only texts that read are kept: a refusal is made again, with its message, at
// every read. At most kCapacity texts of at most kLongestText bytes are kept, the oldest given up first.
// The kept CRS is shared, never copied: the transformer built from it copies what it holds. Any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "crs/crs.hpp"
#include "crs/factory/kept_database_codes.hpp"

namespace meridra::python {

struct KeptTextCrs {
  std::shared_ptr<const crs::Crs> crs;
  std::shared_ptr<crs::KeptDatabaseCodes> codes;
};

inline constexpr std::size_t kKeptTextCapacity = 64;
inline constexpr std::size_t kKeptTextLongest = 64 * 1024;

// A text with its hash, made once for the look-up and the keep that may follow it: a text of a few
// kilobytes costs as much to hash as a small part of its reading.
struct KeptTextKey {
  std::string_view text;
  std::size_t hash = 0;
};

KeptTextKey kept_text_key(std::string_view text);

// What keep_text_crs kept under exactly this text; none if nothing is.
std::optional<KeptTextCrs> kept_text_crs(const KeptTextKey& key);

// Whether what the text read as is to be kept: from the second time it is given. A text given for the
// first time is noted as given, and takes no other place (its CRS is not shared, nor its text copied).
// Texts longer than kKeptTextLongest are never kept.
bool text_to_keep(const KeptTextKey& key);

// Keeps what the text read as (a further keep of a kept text keeps the first).
void keep_text_crs(const KeptTextKey& key, const KeptTextCrs& kept);

}  // namespace meridra::python
