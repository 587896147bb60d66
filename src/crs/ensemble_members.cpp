#include "crs/ensemble_members.hpp"

#include <utility>
#include <vector>

namespace meridra::crs {

EnsembleMembers::Builder::Builder(std::size_t expected_members) {
  // Names of realizations run to some forty bytes.
  names_.reserve(expected_members * 40);
  ends_.reserve(expected_members);
}

void EnsembleMembers::Builder::add(std::string_view name, std::optional<Identifier> identifier) {
  add(name);
  if (identifier.has_value()) identified_.emplace_back(ends_.size() - 1, std::move(*identifier));
}

void EnsembleMembers::Builder::add(std::string_view name) {
  names_.append(name);
  ends_.push_back(names_.size());
}

EnsembleMembers EnsembleMembers::Builder::finish() && {
  EnsembleMembers out;
  if (ends_.empty()) return out;
  auto storage = std::make_shared<Storage>();
  // The views are made once the buffer is in its place: a short buffer moved is copied, not handed over.
  storage->names = std::move(names_);
  storage->entries.reserve(ends_.size());
  std::size_t begin = 0;
  for (std::size_t i = 0; i < ends_.size(); ++i) {
    const std::string_view name = std::string_view(storage->names).substr(begin, ends_[i] - begin);
    storage->entries.push_back(Entry{name, std::nullopt});
    begin = ends_[i];
  }
  for (auto& [at, identifier] : identified_) storage->entries[at].identifier = std::move(identifier);
  out.members_ = std::move(storage);
  return out;
}

EnsembleMembers::EnsembleMembers(std::initializer_list<EnsembleMember> members) {
  Builder builder(members.size());
  for (const EnsembleMember& m : members) builder.add(m.name, m.identifier);
  *this = std::move(builder).finish();
}

EnsembleMembers::EnsembleMembers(const std::vector<EnsembleMember>& members) {
  Builder builder(members.size());
  for (const EnsembleMember& m : members) builder.add(m.name, m.identifier);
  *this = std::move(builder).finish();
}

const std::vector<EnsembleMembers::Entry>& EnsembleMembers::list() const noexcept {
  static const std::vector<Entry> kNone;
  return members_ != nullptr ? members_->entries : kNone;
}

void EnsembleMembers::push_back(const EnsembleMember& member) {
  Builder builder(size() + 1);
  for (const Entry& e : *this) builder.add(e.name, e.identifier);
  builder.add(member.name, member.identifier);
  *this = std::move(builder).finish();
}

bool EnsembleMembers::operator==(const EnsembleMembers& other) const noexcept {
  return members_ == other.members_ || list() == other.list();
}

}  // namespace meridra::crs
