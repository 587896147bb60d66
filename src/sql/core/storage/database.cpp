#include "sql/core/storage/database.hpp"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string_view>
#include <vector>

#include "sql/core/io/fault_point.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/io/memory.hpp"
#include "sql/core/io/shared_descriptor.hpp"
#include "sql/core/io/system.hpp"
#include "sql/core/storage/wal/left_log.hpp"
#include "sql/core/storage/wal/log_stamp.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

constexpr char kLogPath[] = ":memory:-wal";

// Page 1 of a new database: the header and an empty table leaf.
EngineStatus write_new_page1(DatabaseStorage& storage, const DatabaseHeader& header) {
  auto page1 = Buffer::allocate(header.page_size_bytes());
  encode_database_header(page1->span(), header);
  PageContent contents(100, page1);
  btree_init_page(contents, PageType::TableLeaf, 100, header.usable_space());
  return storage.write_page(1, page1->span());
}

// The databases of files this process has open, by file identity. An entry whose database is closing
// (its last holder gone, its files not yet closed) is waited for: a new open of the file must not have a
// handle of its own on it while the old one still holds locks. So is a file that another thread is
// opening: the table is not held while an open meets the other processes (which may keep it waiting up
// to the busy limit), so that the opens and closes of other files, and fork, go on meanwhile.
// A child made by fork inherits the entries of its parent but none of its locks: it forgets them (and
// must never use a database its parent had open), and opens the files anew. The mutex is held across fork
// (taken before, given back in both processes after), since another thread may be inside an open or a
// close: the child would find it held by a thread it does not have, and its own opens would wait for ever.
struct OpenFiles {
  std::mutex mutex;
  std::condition_variable closed;
  std::map<FileIdentity, std::weak_ptr<StorageDatabase>> databases;
  // The logs of those databases, by file identity: never opened as a database, by any name.
  std::map<FileIdentity, FileIdentity> logs;
  // The files that a thread is opening now, outside the table's mutex.
  std::set<FileIdentity> opening;
  std::uint64_t process = system_process_id();

  static OpenFiles& get() {
    static OpenFiles* files = [] {
      auto* t = new OpenFiles();  // never destroyed: databases may close at exit
      // An open takes the descriptors' mutex inside this one: fork must take them in that order.
      set_up_descriptor_table();
      ::pthread_atfork([] { OpenFiles::get().mutex.lock(); }, [] { OpenFiles::get().mutex.unlock(); },
                       [] { OpenFiles::get().after_fork_in_child(); });
      return t;
    }();
    return *files;
  }
  // In a child made by fork, the entries are its parent's, and so are the opens under way (by threads the
  // child does not have). requires: `mutex` held.
  void forget_parents() {
    if (process == system_process_id()) return;
    databases.clear();  // the parent's databases stay as they are in this copy of its memory
    logs.clear();
    opening.clear();
    process = system_process_id();
  }
  // The threads that waited for a close are the parent's: the child's condition starts without them (one
  // that counts waiters that never wake could hold a notification up for ever).
  void after_fork_in_child() {
    new (&closed) std::condition_variable();
    mutex.unlock();
  }
  // The open database of that file, waiting for one that is closing or being opened. requires: `lock`
  // holds `mutex`.
  std::shared_ptr<StorageDatabase> find(std::unique_lock<std::mutex>& lock, const FileIdentity& id) {
    forget_parents();
    for (;;) {
      if (opening.count(id)) {
        closed.wait(lock);
        continue;
      }
      auto it = databases.find(id);
      if (it == databases.end()) return nullptr;
      if (auto db = it->second.lock()) return db;
      closed.wait(lock);
    }
  }
};

EngineError log_opened_as_database(const std::string& path) {
  return EngineError(EngineError::Kind::LockingError,
                     "file is the log or the log's index of a database that is open, never a database itself: " +
                         path);
}

// A database's log "<database>-wal" and the log's index "<database>-wal-index", known by their names:
// while a process has that database open they are its. Opened as a database, an empty log (between a
// restart's truncation and its new header) would take a new database's page 1 over the log. The files
// this process holds are known by their identity too (OpenFiles::logs), under any name.
EngineStatus refuse_files_of_open_database(IoBackend& io, const std::string& path, const OpenFiles& files) {
  for (const std::string_view suffix : {std::string_view("-wal"), std::string_view("-wal-index")}) {
    if (path.size() <= suffix.size() || !path.ends_with(suffix)) continue;
    const std::string database = path.substr(0, path.size() - suffix.size());
    const std::optional<FileIdentity> id = io.file_identity(database);
    if (id && (files.databases.count(*id) > 0 || WalIndex::held_elsewhere(io, database))) {
      return Err{log_opened_as_database(path)};
    }
  }
  return Unit{};
}

// A new database file (made by this open, or empty) starts a new log. A log at its path that holds a
// commit was written for another file (moved away or removed while its log stayed): its commits are that
// file's, and a new log would write over them. One that holds none (only a header, or frames no commit
// ended) holds nothing of any file.
EngineStatus refuse_log_of_another_file(IoBackend& io, const std::string& log_path) {
  auto opened = io.open_file(log_path, kOpenReadOnly, false);
  if (!opened.ok()) return Unit{};  // no log there (one that cannot be read is not written over either)
  MERIDRA_TRY(bool holds_commit, log_holds_commit(std::move(*opened)));
  if (!holds_commit) return Unit{};
  return Err{EngineError(EngineError::Kind::LockingError,
                         "a log that holds commits lies beside a new database file: " + log_path +
                             " (its commits are in it alone: move it, with its index, beside the database it was "
                             "written for, named after it, to apply them; to make a new database here, move the "
                             "two away first)")};
}

// The file that an open made and that was refused goes, while its path still names it and no other
// process has marked it open: a refused open leaves nothing behind.
void remove_made_file(IoBackend& io, const std::string& path, IoFile& file) {
  const std::optional<FileIdentity> id = file.identity();
  if (!id || io.file_identity(path) != id) return;
  const bool open_elsewhere = file.mark_open();
  file.release_open_mark();
  if (!open_elsewhere) io.remove_file(path);
}

}  // namespace

EngineStatus StorageDatabase::finish_open(std::uint64_t file_size, const std::string& wal_path, bool fresh,
                                          bool attach) {
  MERIDRA_TRY(auto header, begin_read_database_header(*storage_));
  if (file_size < kDatabaseHeaderSize || header->magic != DatabaseHeaderFields{}.magic)
    return Err{EngineError::not_a_db()};
  MERIDRA_CHECK(validate_database_header(*header));
  header_ = std::move(header);
  // The file's own size decides only where no log commit does: a log may hold pages past the file's end
  // (a checkpoint that copied page 1 and was stopped before the rest), and a joining process takes the size
  // of the last commit from the index.
  EngineResult<std::uint32_t> held = size_held_by_file(*header_, file_size);
  const std::uint64_t pages_in_file = file_size / header_->page_size_bytes();
  header_->database_size =
      held.ok() ? *held : static_cast<std::uint32_t>(std::min<std::uint64_t>(pages_in_file, UINT32_MAX));
  page_size_ = header_->page_size_bytes();
  pool_ = BufferPool::create(page_size_);
  if (attach) {
    MERIDRA_TRY(wal_, attach_wal_file(*io_, wal_path));
  } else {
    MERIDRA_TRY(wal_, open_wal_file(*io_, wal_path, page_size_, fresh));
  }
  wal_->committed_header = header_;
  wal_->database = storage_;
  // A log left by an earlier run may hold committed pages newer than the file's, page 1 among them: the
  // database opens at the header of the log's last commit.
  if (!attach && wal_->commit_frame > 0) MERIDRA_CHECK(load_committed_header(*wal_));
  else if (!attach && !held.ok()) return Err{std::move(held).error()};
  return Unit{};
}

EngineResult<std::shared_ptr<StorageDatabase>> StorageDatabase::open_image_file(std::span<const std::uint8_t> image,
                                                                                 std::shared_ptr<IoFile> file) {
  if (image.size() < kDatabaseHeaderSize) return Err{EngineError::not_a_db()};
  DatabaseHeaderFields fields;
  MERIDRA_CHECK(decode_database_header(image, fields));
  if (fields.magic != DatabaseHeaderFields{}.magic) return Err{EngineError::not_a_db()};
  MERIDRA_CHECK(validate_database_header(fields));
  auto db = std::shared_ptr<StorageDatabase>(new StorageDatabase());
  db->io_ = std::make_shared<MemoryIo>();
  db->file_ = std::move(file);
  db->storage_ = std::make_shared<DatabaseFile>(db->file_);
  MERIDRA_CHECK(db->finish_open(image.size(), kLogPath, false));
  return db;
}

EngineResult<std::shared_ptr<StorageDatabase>> StorageDatabase::open_from_image(std::span<const std::uint8_t> image) {
  if (image.size() < kDatabaseHeaderSize) return Err{EngineError::not_a_db()};
  return open_image_file(image, MemoryFile::from_image(image));
}

EngineResult<std::shared_ptr<StorageDatabase>> StorageDatabase::open_over_image(std::span<const std::uint8_t> image) {
  return open_image_file(image, MemoryFile::over_image(image));
}

EngineResult<std::shared_ptr<StorageDatabase>> StorageDatabase::create_memory(std::uint32_t page_size) {
  auto db = std::shared_ptr<StorageDatabase>(new StorageDatabase());
  db->io_ = std::make_shared<MemoryIo>();
  db->file_ = std::make_shared<MemoryFile>();
  db->storage_ = std::make_shared<DatabaseFile>(db->file_);
  db->header_ = std::make_shared<DatabaseHeader>();
  db->header_->page_size = page_size == 65536 ? 1 : static_cast<std::uint16_t>(page_size);
  MERIDRA_CHECK(validate_database_header(*db->header_));
  db->pool_ = BufferPool::create(page_size);
  MERIDRA_CHECK(write_new_page1(*db->storage_, *db->header_));
  MERIDRA_TRY(auto wal, open_wal_file(*db->io_, kLogPath, page_size, true));
  db->wal_ = std::move(wal);
  db->wal_->committed_header = db->header_;
  db->wal_->database = db->storage_;
  db->page_size_ = page_size;
  return db;
}

EngineResult<std::shared_ptr<StorageDatabase>> StorageDatabase::open_file(std::shared_ptr<IoBackend> io,
                                                                         const std::string& given_path, int flags,
                                                                         bool* initialised) {
  OpenFiles& files = OpenFiles::get();
  std::unique_lock lock(files.mutex);
  fault_point("databases.locked");
  files.forget_parents();
  if (initialised) *initialised = false;
  // Processes meet in the log and the index named after the file itself, never after a link to it: two
  // that reached the file by different links would each keep a log of their own.
  const std::string path = io->resolve_path(given_path);
  MERIDRA_CHECK(refuse_files_of_open_database(*io, path, files));
  // A try ends without a database when the path named another file by the time this process was in the
  // index: the file it opened was removed (by an open that made it and failed) or replaced.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::optional<FileIdentity> before = io->file_identity(path);
    if (before) {
      if (auto open = files.find(lock, *before)) return open;
      if (files.logs.count(*before)) return Err{log_opened_as_database(path)};
    } else if (io->file_identity(path + "-wal")) {
      // No file to open, and a log at its path (a back end whose files have no identity tells neither):
      // when the log holds commits, the open that would make the file is refused before it makes it.
      MERIDRA_CHECK(refuse_log_of_another_file(*io, path + "-wal"));
    }
    MERIDRA_TRY(std::shared_ptr<IoFile> file, io->open_file(path, flags, true));
    const std::optional<FileIdentity> id = file->identity();
    if (id) {
      // The path named another file a moment ago, or none: the file it names now may be open already.
      // The handle shares the open database's descriptor (SharedDescriptor): dropping it closes nothing.
      if (auto open = files.find(lock, *id)) return open;
      if (files.logs.count(*id)) return Err{log_opened_as_database(path)};
      files.opening.insert(*id);
    }
    const bool made = id && !before;
    // The other processes are met without the table: other threads open and close other files, and fork,
    // while this one waits on them. Those that open this file wait for this open (OpenFiles::opening).
    lock.unlock();
    EngineResult<std::shared_ptr<StorageDatabase>> opened = open_new_file(io, path, file, made, initialised);
    if (!opened.ok() && made) remove_made_file(*io, path, *file);
    lock.lock();
    files.forget_parents();
    if (id) {
      files.opening.erase(*id);
      files.closed.notify_all();
    }
    if (!opened.ok()) return Err{std::move(opened).error()};
    std::shared_ptr<StorageDatabase> db = std::move(*opened);
    if (!db) continue;
    if (id) {
      db->identity_ = id;
      files.databases[*id] = db;
      if (const std::optional<FileIdentity> log = db->log_identity()) {
        db->log_identity_ = log;
        files.logs[*log] = *id;
      }
    }
    return db;
  }
  return Err{EngineError(EngineError::Kind::LockingError, "the database file keeps being replaced: " + path)};
}

EngineResult<std::shared_ptr<StorageDatabase>> StorageDatabase::open_new_file(std::shared_ptr<IoBackend> io,
                                                                             const std::string& path,
                                                                             std::shared_ptr<IoFile> file, bool made,
                                                                             bool* initialised) {
  auto db = std::shared_ptr<StorageDatabase>(new StorageDatabase(), &StorageDatabase::close);
  db->io_ = std::move(io);
  db->path_ = path;
  db->log_path_ = path + "-wal";
  db->file_ = std::move(file);
  db->storage_ = std::make_shared<DatabaseFile>(db->file_);
  // The first process to open the database makes page 1 and reads (or makes) the log; the others wait
  // for it and then read the log as far as its index says.
  bool first = true;
  const std::optional<FileIdentity> id = db->file_->identity();
  auto index = WalIndex::open(*db->io_, path, id, made, first);
  if (!index.ok() && index.error().kind() == EngineError::Kind::LockingError && id &&
      db->io_->file_identity(path) != id) {
    return std::shared_ptr<StorageDatabase>();
  }
  MERIDRA_TRY(db->index_, std::move(index));
  // A first process whose open failed removes the file it made, and an index refuses a joiner whose file
  // is not the one its processes have open: this one's handle may be on a file the path names no more.
  if (id && db->io_->file_identity(path) != id) return std::shared_ptr<StorageDatabase>();
  if (EngineStatus set = db->set_up(first, initialised); !set.ok()) {
    // No other process came in: they wait in the index until the first has set the database up. So the
    // file goes too when this open made it, and a failed open leaves nothing behind.
    db->discard_file_ = made && first && db->index_;
    if (initialised) *initialised = false;
    return Err{std::move(set).error()};
  }
  return db;
}

EngineStatus StorageDatabase::set_up(bool first, bool* initialised) {
  if (index_ && first) fault_point("open.first");
  // A hard link is a name of the file that no resolution leads back to: a process that opened the file by
  // another name meets its peers in another index and writes another log. The first process of an index
  // that finds the file open in a process outside it refuses, before it has made or read a log.
  const bool open_elsewhere = file_->mark_open();
  if (index_ && first && open_elsewhere) {
    return Err{EngineError(EngineError::Kind::LockingError,
                           "database file is open in another process under another name (a hard link): " + path_ +
                               " (open it by the name that process uses)")};
  }
  MERIDRA_TRY(std::uint64_t size, file_->size());
  const bool fresh = first && size == 0;
  if (fresh) {
    MERIDRA_CHECK(refuse_log_of_another_file(*io_, log_path_));
    // A new file's stamp is its own: no other file, made by the same statements or not, takes its log.
    DatabaseHeader header;
    if (index_) {
      MERIDRA_TRY(std::uint64_t r, io_->generate_random_number());
      header.change_counter = header.version_valid_for = new_file_stamp(r);
    }
    MERIDRA_CHECK(write_new_page1(*storage_, header));
    MERIDRA_CHECK(file_->sync());
    MERIDRA_TRY(std::uint64_t written, file_->size());
    size = written;
  }
  if (initialised) *initialised = fresh;
  // A first process removes, when refused, a log that it made, never one that it found.
  if (first) made_log_ = !io_->file_identity(log_path_);
  MERIDRA_CHECK(finish_open(size, log_path_, fresh, !first));
  if (!index_) return Unit{};
  wal_->index = index_;
  if (first) {
    MERIDRA_TRY(const std::optional<WalIndex::PagesFound> kept, adopt_left_log());
    WalIndex::Commit commit = wal_->commit_state();
    {
      std::lock_guard guard(header_->lock);
      commit.database_size = header_->database_size;
    }
    return index_->initialise(commit, file_->identity(), kept);
  }
  // The log as far as the last commit, and the header of that commit.
  WalFile reader(io_, page_size_, wal_, pool_);
  MERIDRA_TRY(LockOutcome read, reader.begin_read_tx());
  reader.end_read_tx();
  if (read == LockOutcome::Busy) return Err{EngineError::busy()};
  return Unit{};
}

EngineResult<std::optional<WalIndex::PagesFound>> StorageDatabase::adopt_left_log() {
  WalShared& s = *wal_;
  const std::optional<WalIndex::LeftBehind>& left = index_->left_behind();
  std::optional<std::vector<std::uint32_t>> pages_found;
  if (left && left->pages_found) pages_found = index_->read_pages_found(*left->pages_found);
  if (s.commit_frame == 0) return std::optional<WalIndex::PagesFound>{};
  MERIDRA_TRY(LeftLogFit fit,
              fit_of_left_log(s, left, pages_found ? &*pages_found : nullptr, file_->identity(), page_size_));
  if (fit == LeftLogFit::Other) {
    // Its commits are another file state's: the file they were written against may have been restored
    // over, changed since without them, or moved away and another put here. Both files and the log stay
    // as they are.
    return Err{EngineError(
        EngineError::Kind::LockingError,
        "the log beside the database was written against other contents than the file holds: " + path_ +
            " (its commits are in it alone, for the file it was written against: put that file back under this "
            "name to apply them, or move " + path_ + "-wal and " + WalIndex::path_for(path_) +
            " beside it, under its name; to open this file as it is, move the two away first)")};
  }
  if (fit == LeftLogFit::AllCopied) {
    // Applied again, its pages would go over what the file changed since; it adds nothing either way.
    MERIDRA_CHECK(start_log_again(*io_, s, page_size_));
    MERIDRA_CHECK(load_committed_header(s));
    return std::optional<WalIndex::PagesFound>{};
  }
  // The log is read on: what its generation found stays recorded, where the record reaches its last commit.
  if (!pages_found) return std::optional<WalIndex::PagesFound>{};
  return left->pages_found;
}

std::optional<FileIdentity> StorageDatabase::log_identity() const {
  if (!wal_ || !wal_->file) return std::nullopt;
  return wal_->file->identity();
}

StorageDatabase::LogAtPath StorageDatabase::log_at_path() {
  // An open that stopped before the page size was known never reached the log.
  if (page_size_ == 0) return LogAtPath::Another;
  std::shared_ptr<IoFile> log = wal_ ? wal_->file : nullptr;
  if (log) {
    // A log that another file's open made at the path since (the folder moved away and made anew) is its.
    if (io_->file_identity(log_path_) != log->identity()) return LogAtPath::Another;
  } else {
    // An open that failed while it made the log: the file at the log's path is this database's while the
    // database's path still names this file.
    if (!file_->identity() || io_->file_identity(path_) != file_->identity()) return LogAtPath::Another;
    auto opened = io_->open_file(log_path_, kOpenReadOnly, false);
    if (!opened.ok()) return LogAtPath::Another;
    log = std::move(*opened);
  }
  auto size = log->size();
  if (!size.ok()) return LogAtPath::Another;
  return *size < kWalHeaderSize + kWalFrameHeaderSize + std::uint64_t{page_size_} ? LogAtPath::OwnWithoutFrames
                                                                                   : LogAtPath::OwnWithFrames;
}

void StorageDatabase::empty_log() {
  // Every other process has closed, and none can open the file meanwhile: the log is copied whole and
  // emptied, so that it holds no frame that the file has already (applied later over pages the file
  // changed since, it would take those changes back). A copy that fails leaves the log as it is.
  WalFile log(io_, page_size_, wal_, pool_);
  (void)log.checkpoint(*storage_, CheckpointMode::Truncate, true);
}

void StorageDatabase::close(StorageDatabase* db) {
  OpenFiles& files = OpenFiles::get();
  // A child made by fork that lets go of its parent's database changes nothing that the processes share:
  // WalIndex and the files refuse it, and the parent's open files are no entries of the child's.
  if (db->inherited()) {
    delete db;
    return;
  }
  fault_point("close.begun");
  // The last process to close leaves nothing beside the database but a log that holds commits (one it
  // could not copy into the file), and a failed open nothing at all. No other process can open the
  // database meanwhile: it waits for this one to let go of the index. Nor is the table of open files held
  // here: an open of this file in this process waits for the close to end (OpenFiles::find).
  // Each file goes only while its path still names the one this database holds (WalIndex::remove_file
  // checks its own): a file made at the path since (the folder moved away and made anew, say) is another
  // database's. A log that keeps frames keeps its index, which names the file they were written for: a
  // file that takes the path (renamed over it) must not read them as its own.
  // The mark goes before the index does: a process that then opens the file as the first of a new index
  // must not find this one's mark. So it goes too before a closer that finds another process there lets
  // go of the index (the other may be the last, and take the index apart while this one is held), and
  // comes back when this one turns out the last after all.
  auto letting_go = [db] {
    if (db->file_) db->file_->release_open_mark();
  };
  if (db->index_ && db->index_->member()) {
    if (db->index_->last_to_close(letting_go)) {
      if (db->file_) (void)db->file_->mark_open();
      fault_point("close.last");
      if (db->wal_ && db->page_size_ != 0) db->empty_log();
      const LogAtPath log = db->log_at_path();
      if (log == LogAtPath::OwnWithoutFrames) db->io_->remove_file(db->log_path_);
      if (db->file_) db->file_->release_open_mark();
      if (log != LogAtPath::OwnWithFrames) {
        db->index_->remove_file();
        fault_point("close.index_removed");
      }
    }
  } else if (db->index_) {
    // A first process that was refused (or failed) before it set the index up still holds it alone. It
    // takes no part in who is last, and changes nothing it found: it removes only what this open made.
    if (db->made_log_ && db->log_at_path() == LogAtPath::OwnWithoutFrames) db->io_->remove_file(db->log_path_);
    if (db->discard_file_ && db->file_->identity() && db->io_->file_identity(db->path_) == db->file_->identity()) {
      db->io_->remove_file(db->path_);
    }
    if (!db->index_->found()) db->index_->remove_file();
  }
  if (db->file_) db->file_->release_open_mark();
  const std::optional<FileIdentity> id = db->identity_;
  const std::optional<FileIdentity> log = db->log_identity_;
  delete db;
  if (!id) return;
  std::lock_guard lock(files.mutex);
  if (files.process == system_process_id()) {
    files.databases.erase(*id);
    if (log) files.logs.erase(*log);
    files.closed.notify_all();
  }
}

std::shared_ptr<Pager> StorageDatabase::connect(std::size_t cache_capacity) {
  auto wal = std::make_shared<WalFile>(io_, page_size_, wal_, pool_);
  return std::make_shared<Pager>(header_, storage_, std::move(wal), io_, std::make_shared<PageCache>(cache_capacity),
                                 pool_);
}

}  // namespace quorl::core
