/*
 * Keeps row versions in memory and moves transactions from begin through insert to commit.
 * begin_tx registers a transaction, insert files versions marked with its id, and commit_tx
 * replaces those marks with a commit timestamp and removes the transaction. Begin and commit draw
 * from the same clock, so no two of these events share a timestamp. Writers take the lock
 * exclusively; readers share it and return copies.
 */
#include "sql/core/mvcc/mvcc_store.hpp"

#include <limits>
#include <mutex>

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

void AtomicTransactionState::store_committed(std::uint64_t ts) {
  // The top bit is the committed flag, so a timestamp using it could not be told apart from the
  // flag.
  MERIDRA_INVARIANT((ts & kCommittedBit) == 0, "commit timestamp must be below 2^63");
  state_.store(kCommittedBit | ts);
}

TransactionStateKind AtomicTransactionState::kind() const {
  // Loaded once, so the flag test and the state value come from the same word even if another
  // thread stores in between.
  std::uint64_t w = state_.load();
  if (w & kCommittedBit) return TransactionStateKind::Committed;
  MERIDRA_INVARIANT(w <= 3, "Invalid transaction state");
  return static_cast<TransactionStateKind>(w);
}

std::string MvccError::debug_string() const {
  switch (kind) {
    case Kind::NoSuchTransactionID: return "NoSuchTransactionID(" + std::to_string(tx_id) + ")";
    case Kind::TxTerminated: return "TxTerminated";
    case Kind::WriteWriteConflict: return "WriteWriteConflict";
    case Kind::Io: return "Io";
  }
  return "?";
}

EngineError to_engine_error(const MvccError& e) { return EngineError(EngineError::Kind::TxError, e.debug_string()); }

std::uint64_t MvccStore::begin_tx() {
  // fetch_add returns the old value: the first transaction gets id 1 and, on a fresh clock,
  // timestamp 0.
  std::uint64_t id = next_tx_id_.fetch_add(1);
  std::uint64_t begin = clock_.fetch_add(1);
  auto tx = std::make_unique<Transaction>();
  tx->tx_id = id;
  tx->begin_ts = begin;
  std::unique_lock lock(mutex_);
  txs_.emplace(id, std::move(tx));
  return id;
}

std::uint64_t MvccStore::get_begin_timestamp(const TxTimestampOrID& t) const {
  std::shared_lock lock(mutex_);
  return begin_timestamp_locked(t);
}

// The caller must already hold the lock. It cannot be taken again here, since std::shared_mutex is
// not recursive.
std::uint64_t MvccStore::begin_timestamp_locked(const TxTimestampOrID& t) const {
  if (auto ts = std::get_if<Timestamp>(&t)) return ts->value;
  auto it = txs_.find(std::get<TxID>(t).value);
  return it == txs_.end() ? 0 : it->second->begin_ts;
}

// Walks back from the end past every version whose key is not below the new one. With keys 2, 5, 5
// a new 5 lands directly after the 2, ahead of its equals. The caller must hold the lock
// exclusively.
void MvccStore::insert_sorted(std::vector<RowVersion>& versions, RowVersion v) const {
  const std::uint64_t key = begin_timestamp_locked(v.begin);
  auto pos = versions.end();
  while (pos != versions.begin() && begin_timestamp_locked(std::prev(pos)->begin) >= key) --pos;
  versions.insert(pos, std::move(v));
}

meridra::common::Status<MvccError> MvccStore::insert(std::uint64_t tx_id, Row row) {
  std::unique_lock lock(mutex_);
  auto it = txs_.find(tx_id);
  if (it == txs_.end()) return Err{MvccError{MvccError::Kind::NoSuchTransactionID, tx_id}};
  MERIDRA_INVARIANT(it->second->state.kind() == TransactionStateKind::Active,
                    "insert into a transaction that is not active");
  it->second->write_set.insert(row.id);
  // Copied before `row` is moved into the version, because the map lookup still needs the id.
  RowID id = row.id;
  insert_sorted(rows_[id], RowVersion{TxID{tx_id}, std::nullopt, std::move(row)});
  return Unit{};
}

meridra::common::Status<MvccError> MvccStore::commit_tx(std::uint64_t tx_id) {
  const std::uint64_t end = clock_.fetch_add(1);
  std::unique_lock lock(mutex_);
  auto it = txs_.find(tx_id);
  // A committed transaction has been erased, so committing the same id twice ends here.
  if (it == txs_.end()) return Err{MvccError{MvccError::Kind::TxTerminated, tx_id}};
  Transaction& tx = *it->second;
  if (tx.state.kind() == TransactionStateKind::Terminated) return Err{MvccError{MvccError::Kind::TxTerminated, tx_id}};
  MERIDRA_INVARIANT(tx.state.kind() == TransactionStateKind::Active, "commit of a transaction that is not active");
  tx.state.store_plain(TransactionStateKind::Preparing);
  tx.state.store_committed(end);
  // Changes only marks carrying this transaction's id; timestamps and the ids of other
  // transactions stay as they are.
  auto stamp = [&](TxTimestampOrID& t) {
    if (auto id = std::get_if<TxID>(&t); id && id->value == tx_id) t = Timestamp{end};
  };
  for (const RowID& id : tx.write_set) {
    auto r = rows_.find(id);
    if (r == rows_.end()) continue;
    for (RowVersion& v : r->second) {
      stamp(v.begin);
      if (v.end) stamp(*v.end);
    }
  }
  // Must come last: `tx` and its write set live in this entry, and a version still marked with the
  // id would from now on sort as 0.
  txs_.erase(it);
  return Unit{};
}

std::vector<RowID> MvccStore::scan_row_ids_for_table(std::uint64_t table_id) const {
  std::shared_lock lock(mutex_);
  std::vector<RowID> out;
  // Keys order by table first and row id second, so the two bounds enclose one table's ids from 0
  // up. A table holding -1, 2 and 7 yields 2 and 7. Rows with only uncommitted versions are
  // included.
  auto it = rows_.lower_bound(RowID{table_id, 0});
  auto end = rows_.upper_bound(RowID{table_id, std::numeric_limits<std::int64_t>::max()});
  for (; it != end; ++it) out.push_back(it->first);
  return out;
}

std::vector<RowVersion> MvccStore::versions(const RowID& id) const {
  std::shared_lock lock(mutex_);
  auto it = rows_.find(id);
  // The list is copied under the lock, so the caller can use it while others insert or commit. An
  // unknown row gives an empty list.
  return it == rows_.end() ? std::vector<RowVersion>{} : it->second;
}

}  // namespace quorl::core
