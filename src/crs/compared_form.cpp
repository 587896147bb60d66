/*
 * Makes a CRS's compared form through a factory passed to the CRS's shared state, taking the map
 * from the kept maps, for a derived projected CRS by its base.
 */
#include "crs/compared_form.hpp"

#include "crs/kept_compared_maps.hpp"

namespace meridra::crs {

namespace {

std::shared_ptr<const ComparedMap> map_of(const Crs& crs) {
  if (const ProjectedCrs* projected = crs.as_projected()) return kept_compared_map(*projected);
  if (const DerivedProjectedCrs* derived = crs.as_derived_projected()) return kept_compared_map(derived->base);
  return nullptr;
}

}  // namespace

ComparedForm::ComparedForm(const Crs& crs) : map_(map_of(crs)) {}

// Each answer owns the one before it through `older`, so deleting the head frees the whole chain.
ComparedForm::~ComparedForm() { delete datums_.load(std::memory_order_acquire); }

void DropComparedForm::operator()(const ComparedForm* form) const noexcept { delete form; }

const ComparedForm& Crs::compared_form() const {
  return shared_.get().compared.get(
      [this] { return std::unique_ptr<const ComparedForm, DropComparedForm>(new ComparedForm(*this)); });
}

}  // namespace meridra::crs
