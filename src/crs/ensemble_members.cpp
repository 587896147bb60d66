#include "crs/ensemble_members.hpp"

#include <utility>

namespace meridra::crs {

EnsembleMembers::EnsembleMembers(std::initializer_list<EnsembleMember> members) {
  if (members.size() != 0) members_ = std::make_shared<std::vector<EnsembleMember>>(members);
}

const std::vector<EnsembleMember>& EnsembleMembers::list() const noexcept {
  static const std::vector<EnsembleMember> kNone;
  return members_ != nullptr ? *members_ : kNone;
}

std::vector<EnsembleMember>& EnsembleMembers::own() {
  // Only this object changes its list, and a copy of it made meanwhile would need this object read while
  // it changes: a count of one means that no other list holds the storage.
  if (members_ == nullptr) {
    members_ = std::make_shared<std::vector<EnsembleMember>>();
  } else if (members_.use_count() > 1) {
    members_ = std::make_shared<std::vector<EnsembleMember>>(*members_);
  }
  return *members_;
}

void EnsembleMembers::push_back(EnsembleMember member) { own().push_back(std::move(member)); }

bool EnsembleMembers::operator==(const EnsembleMembers& other) const noexcept {
  return members_ == other.members_ || list() == other.list();
}

}  // namespace meridra::crs
