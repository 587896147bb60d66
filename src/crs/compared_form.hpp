// What comparing a CRS reads of it, made once per CRS object and kept with it: the readings of a projected
// CRS's map (a UTM zone's as its transverse Mercator's) and the dataset datums of its geodetic parts. A CRS
// is compared with many (every `==` of a shared object, identification's candidates), and these readings
// cost far more than comparing them. Kept forms are immutable once published and any thread reads them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/projected_equivalence.hpp"

namespace meridra::crs {

// The dataset datums of a CRS's geodetic parts, in the order on_same_datums lists them, as a database of
// one constant contents answers (its number; see on_same_datums); those of contents read before are kept
// behind.
struct DatumAnswers {
  std::uint64_t contents = 0;
  std::vector<std::optional<std::string>> codes;
  std::unique_ptr<const DatumAnswers> older;
};

class ComparedForm {
 public:
  explicit ComparedForm(const Crs& crs);
  ComparedForm(const ComparedForm&) = delete;
  ComparedForm& operator=(const ComparedForm&) = delete;
  ~ComparedForm();

  // The map of a projected CRS, or of a derived projected CRS's base; null for other kinds.
  const ComparedMap* map() const noexcept { return map_.get(); }

  // The datum answers for the contents, made by make() (the codes) where none are kept for them yet.
  // Any thread; make() may run on several at once, one answer is kept.
  template <class Make>
  const std::vector<std::optional<std::string>>& datum_codes(std::uint64_t contents, Make&& make) const {
    const DatumAnswers* head = datums_.load(std::memory_order_acquire);
    if (const DatumAnswers* kept = answers_for(head, contents)) return kept->codes;
    auto made = std::make_unique<DatumAnswers>(DatumAnswers{contents, make(), nullptr});
    for (;;) {
      if (const DatumAnswers* kept = answers_for(head, contents)) return kept->codes;
      made->older.reset(head);
      if (datums_.compare_exchange_weak(head, made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
        return made.release()->codes;
      }
      // `head` now holds the answers another thread published; they stay theirs.
      static_cast<void>(made->older.release());
    }
  }

 private:
  static const DatumAnswers* answers_for(const DatumAnswers* head, std::uint64_t contents) noexcept {
    for (; head != nullptr; head = head->older.get()) {
      if (head->contents == contents) return head;
    }
    return nullptr;
  }

  // Shared with the forms of CRSs of the same conversion and unit (kept_compared_maps.hpp).
  std::shared_ptr<const ComparedMap> map_;
  mutable std::atomic<const DatumAnswers*> datums_{nullptr};
};

// Crs::is_equivalent with every form made for the comparison alone, none read from the CRSs or kept with
// them: the plain computation that the kept forms stand for.
bool equivalent_as_made(const Crs& a, const Crs& b, Crs::KeywordNullShifts shifts);

}  // namespace meridra::crs
