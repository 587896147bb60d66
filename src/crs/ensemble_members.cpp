#include "crs/ensemble_members.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace meridra::crs {

EnsembleMembers::Builder::Builder(std::size_t expected_members) {
  // Names of realizations run to some forty bytes.
  names_.reserve(expected_members * 40);
  entries_.reserve(expected_members);
}

void EnsembleMembers::Builder::add(std::string_view name, std::optional<Identifier> identifier) {
  add(name);
  entries_.back().identifier = std::move(identifier);
}

void EnsembleMembers::Builder::add(std::string_view name) {
  if (name.size() > names_.capacity() - names_.size()) {
    // The buffer moves: the views made so far follow it.
    std::string larger;
    larger.reserve(std::max(2 * names_.capacity(), names_.size() + name.size()));
    larger.append(names_);
    move_views(names_.data(), larger.data());
    names_.swap(larger);
  }
  const std::size_t at = names_.size();
  names_.append(name);
  // Made in place (no identifier), then pointed at its name.
  entries_.emplace_back().name = std::string_view(names_.data() + at, name.size());
}

void EnsembleMembers::Builder::move_views(const char* from, const char* to) {
  if (from == to) return;
  for (Entry& e : entries_) e.name = std::string_view(to + (e.name.data() - from), e.name.size());
}

EnsembleMembers EnsembleMembers::Builder::finish() && {
  EnsembleMembers out;
  if (entries_.empty()) return out;
  auto storage = std::make_shared<Storage>();
  // A buffer in the string's own room (a short one) is copied by the move, not handed over: the views
  // follow it.
  const char* from = names_.data();
  storage->names = std::move(names_);
  move_views(from, storage->names.data());
  storage->entries = std::move(entries_);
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
