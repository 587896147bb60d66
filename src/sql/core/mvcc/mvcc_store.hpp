// The multi-version row store: for every row of every table the list of its versions, each stamped
// with the transaction or commit time that created it and the one that ended it. Transaction ids and
// timestamps come from two atomic counters. Thread-safety: all operations may be called from many
// threads; the maps are guarded by one reader-writer lock, each entry's versions by the same lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <variant>
#include <vector>

#include "sql/core/error.hpp"

namespace quorl::core {

struct RowID {
  std::uint64_t table_id;  // the table's root page
  std::int64_t row_id;
  auto operator<=>(const RowID&) const = default;
};

struct Row {
  RowID id;
  std::vector<std::uint8_t> data;  // the record payload
};

struct Timestamp {
  std::uint64_t value;
  bool operator==(const Timestamp&) const = default;
};
struct TxID {
  std::uint64_t value;
  bool operator==(const TxID&) const = default;
};
using TxTimestampOrID = std::variant<Timestamp, TxID>;

struct RowVersion {
  TxTimestampOrID begin;
  std::optional<TxTimestampOrID> end;
  Row row;
};

enum class TransactionStateKind { Active, Preparing, Aborted, Terminated, Committed };

// One word per transaction: 0..3 the plain states, 2^63 + t Committed at timestamp t.
class AtomicTransactionState {
 public:
  static constexpr std::uint64_t kCommittedBit = 0x8000'0000'0000'0000ULL;
  void store_plain(TransactionStateKind k) { state_.store(static_cast<std::uint64_t>(k)); }
  void store_committed(std::uint64_t ts);
  TransactionStateKind kind() const;
  std::uint64_t word() const { return state_.load(); }

 private:
  std::atomic<std::uint64_t> state_{0};
};

struct MvccError {
  enum class Kind { NoSuchTransactionID, TxTerminated, WriteWriteConflict, Io };
  Kind kind;
  std::uint64_t tx_id = 0;
  std::string debug_string() const;
};

class MvccStore {
 public:
  std::uint64_t begin_tx();
  // Adds a version of the row created by the transaction.
  meridra::common::Status<MvccError> insert(std::uint64_t tx_id, Row row);
  // Stamps the transaction's versions with its commit timestamp and forgets the transaction.
  meridra::common::Status<MvccError> commit_tx(std::uint64_t tx_id);
  // Every row id of the table that has any version, ascending; negative row ids are not listed.
  std::vector<RowID> scan_row_ids_for_table(std::uint64_t table_id) const;
  std::vector<RowVersion> versions(const RowID& id) const;
  // The sort key of a version: a timestamp as it is, a transaction id as its transaction's begin
  // timestamp (0 once the store no longer tracks it). Takes the store's lock for reading.
  std::uint64_t get_begin_timestamp(const TxTimestampOrID& t) const;

 private:
  struct Transaction {
    AtomicTransactionState state;
    std::uint64_t tx_id = 0;
    std::uint64_t begin_ts = 0;
    std::set<RowID> write_set;
  };
  // get_begin_timestamp for callers that hold the lock.
  std::uint64_t begin_timestamp_locked(const TxTimestampOrID& t) const;
  void insert_sorted(std::vector<RowVersion>& versions, RowVersion v) const;

  mutable std::shared_mutex mutex_;
  std::map<RowID, std::vector<RowVersion>> rows_;
  std::map<std::uint64_t, std::unique_ptr<Transaction>> txs_;
  std::atomic<std::uint64_t> next_tx_id_{1};
  std::atomic<std::uint64_t> clock_{0};
};

// The row ids of one table as of its construction, walked in order by a b-tree cursor.
class MvccCursor {
 public:
  MvccCursor(std::shared_ptr<MvccStore> store, std::uint64_t tx_id, std::uint64_t table_id)
      : store_(std::move(store)), tx_id_(tx_id), table_id_(table_id),
        row_ids_(store_->scan_row_ids_for_table(table_id)) {}
  // Advances while rows remain; true when the cursor then stands on a row.
  bool forward() {
    if (position_ < row_ids_.size()) ++position_;
    return position_ < row_ids_.size();
  }
  bool rewind() {
    position_ = 0;
    return !row_ids_.empty();
  }
  std::optional<std::int64_t> current_row_id() const {
    if (position_ >= row_ids_.size()) return std::nullopt;
    return row_ids_[position_].row_id;
  }
  meridra::common::Status<MvccError> insert(Row row) { return store_->insert(tx_id_, std::move(row)); }
  std::uint64_t table_id() const { return table_id_; }

 private:
  std::shared_ptr<MvccStore> store_;
  std::uint64_t tx_id_;
  std::uint64_t table_id_;
  std::vector<RowID> row_ids_;
  std::size_t position_ = 0;
};

// The engine error of a store failure.
EngineError to_engine_error(const MvccError& e);

}  // namespace quorl::core
