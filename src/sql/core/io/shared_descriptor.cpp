#include "sql/core/io/shared_descriptor.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "sql/core/io/system.hpp"

namespace quorl::core {

using meridra::common::Err;

// The descriptors of one file in the process that opened them, each with whether it was opened for
// writing, and how many SharedDescriptors use them.
struct SharedDescriptor::File {
  FileIdentity identity;
  std::uint64_t process = 0;
  std::vector<std::pair<int, bool>> descriptors;
  // Descriptors a child made by fork inherited on this file, kept open until this one closes.
  std::vector<int> inherited;
  std::size_t users = 0;
};

namespace {

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The open files of this process by identity. The mutex is held across fork (taken before, given back in
// both processes after), so a child never finds the table in the middle of a change; a child then forgets
// the parent's files, which stay with the descriptors that use them.
struct OpenFiles {
  std::mutex mutex;
  std::map<FileIdentity, SharedDescriptor::File*> files;
  std::uint64_t process = system_process_id();

  static OpenFiles& get() {
    static OpenFiles* table = [] {
      auto* t = new OpenFiles();  // never destroyed: files may close at exit
      ::pthread_atfork([] { OpenFiles::get().mutex.lock(); }, [] { OpenFiles::get().mutex.unlock(); },
                       [] { OpenFiles::get().mutex.unlock(); });
      return t;
    }();
    return *table;
  }
  // requires: mutex held.
  void forget_parents() {
    if (process == system_process_id()) return;
    files.clear();
    process = system_process_id();
  }
};

}  // namespace

EngineResult<std::unique_ptr<SharedDescriptor>> SharedDescriptor::open(const std::string& path, int flags) {
  OpenFiles& table = OpenFiles::get();
  std::lock_guard guard(table.mutex);
  table.forget_parents();
  const bool writable = (flags & O_ACCMODE) != O_RDONLY;
  File* file = nullptr;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (auto it = table.files.find(identity_of(st)); it != table.files.end()) file = it->second;
  }
  if (file) {
    for (const auto& [fd, fd_writable] : file->descriptors) {
      if (fd_writable || !writable) {
        ++file->users;
        return std::unique_ptr<SharedDescriptor>(new SharedDescriptor(file, fd));
      }
    }
  }
  // A file the process does not have open, or has open for reading only where writing is asked for (the
  // new descriptor then joins the file's others and closes with them).
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return Err{EngineError(EngineError::Kind::IOError, "open " + path + ": " + std::strerror(errno))};
  if (::fstat(fd, &st) != 0) {
    // Which file it is cannot be told, so it cannot be told whether closing it would drop a lock: it
    // stays open.
    return Err{EngineError(EngineError::Kind::IOError, "stat " + path + ": " + std::strerror(errno))};
  }
  // The path may name another file than a moment ago (or one made meanwhile): that file may be open too.
  const FileIdentity id = identity_of(st);
  if (auto it = table.files.find(id); it != table.files.end()) {
    file = it->second;
  } else {
    file = new File{id, table.process, {}, {}, 0};
    table.files.emplace(id, file);
  }
  file->descriptors.emplace_back(fd, writable);
  ++file->users;
  return std::unique_ptr<SharedDescriptor>(new SharedDescriptor(file, fd));
}

SharedDescriptor::~SharedDescriptor() {
  OpenFiles& table = OpenFiles::get();
  std::lock_guard guard(table.mutex);
  table.forget_parents();
  if (--file_->users > 0) return;
  std::vector<int> closing = std::move(file_->inherited);
  for (const auto& [fd, writable] : file_->descriptors) closing.push_back(fd);
  if (file_->process == table.process) {
    table.files.erase(file_->identity);
  } else if (auto it = table.files.find(file_->identity); it != table.files.end()) {
    // Inherited, in a child that has the file open itself: closing would drop the child's own locks.
    it->second->inherited.insert(it->second->inherited.end(), closing.begin(), closing.end());
    closing.clear();
  }
  for (int fd : closing) ::close(fd);
  delete file_;
}

void set_up_descriptor_table() { (void)OpenFiles::get(); }

const FileIdentity& SharedDescriptor::identity() const { return file_->identity; }

bool SharedDescriptor::inherited() const { return file_->process != system_process_id(); }

bool SharedDescriptor::shared() const {
  std::lock_guard guard(OpenFiles::get().mutex);
  return file_->users > 1;
}

std::optional<FileIdentity> file_identity_at(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return identity_of(st);
}

EngineError inherited_file_error(const std::string& path) {
  return EngineError(EngineError::Kind::LockingError,
                     "file opened by the parent of this process (a child made by fork opens its databases itself): " +
                         path);
}

}  // namespace quorl::core
