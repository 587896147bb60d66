#include "crs/ensemble_members.hpp"

#include <utility>
#include <vector>

namespace meridra::crs {

EnsembleMembers::EnsembleMembers(std::initializer_list<EnsembleMember> members) {
  if (members.size() != 0) members_ = std::make_shared<const std::vector<EnsembleMember>>(members);
}

EnsembleMembers::EnsembleMembers(std::vector<EnsembleMember> members) {
  if (!members.empty()) members_ = std::make_shared<const std::vector<EnsembleMember>>(std::move(members));
}

const std::vector<EnsembleMember>& EnsembleMembers::list() const noexcept {
  static const std::vector<EnsembleMember> kNone;
  return members_ != nullptr ? *members_ : kNone;
}

void EnsembleMembers::push_back(EnsembleMember member) {
  std::vector<EnsembleMember> grown;
  grown.reserve(size() + 1);
  grown.assign(begin(), end());
  grown.push_back(std::move(member));
  members_ = std::make_shared<const std::vector<EnsembleMember>>(std::move(grown));
}

bool EnsembleMembers::operator==(const EnsembleMembers& other) const noexcept {
  return members_ == other.members_ || list() == other.list();
}

}  // namespace meridra::crs
