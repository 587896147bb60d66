// The descriptors this process holds on files, one set per file (device and inode). A POSIX record lock
// belongs to the process and the file, not to a descriptor, and closing any descriptor of the file drops
// every lock the process holds on it. So an open of a file the process has open already, under any name or
// link, shares the descriptor it has (a writable one where writing is asked for), and the descriptors of a
// file are closed only once nothing in the process has it open.
// A child made by fork inherits the parent's descriptors but none of its locks: it opens files anew, and
// closes an inherited descriptor only when it has no open of that file itself (its own locks would go with
// it); otherwise the descriptor stays open until the child's own open of the file closes.
// Thread-safety: open and destruction may come from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sql/core/error.hpp"
#include "sql/core/io/io.hpp"

namespace quorl::core {

class SharedDescriptor {
 public:
  // Opens `path` with the system's open flags `flags` (O_RDONLY or O_RDWR, and O_CREAT), or shares the
  // descriptor of that file when the process has it open. IOError with the system's text when the open
  // fails.
  static EngineResult<std::unique_ptr<SharedDescriptor>> open(const std::string& path, int flags);

  SharedDescriptor(const SharedDescriptor&) = delete;
  SharedDescriptor& operator=(const SharedDescriptor&) = delete;
  ~SharedDescriptor();

  int fd() const { return fd_; }
  const FileIdentity& identity() const;
  // Whether another process opened it: this one is a child made by fork that inherited it, and holds no
  // lock through it. Nothing but reads may go through such a descriptor.
  bool inherited() const;
  // Whether another SharedDescriptor of this process uses the file (it opened the file by any name).
  bool shared() const;

  // The descriptors of one file (opaque outside the implementation).
  struct File;

 private:
  SharedDescriptor(File* file, int fd) : file_(file), fd_(fd) {}

  File* file_;
  int fd_;
};

// Sets up the process's table of descriptors, with its fork handlers, unless it is there already. A table
// whose mutex is held while descriptors are opened calls this before it installs fork handlers of its
// own: fork calls the handlers that take the mutexes in the reverse order of their installation, so it then
// takes that table's mutex first, as the threads that open files do.
void set_up_descriptor_table();

// The identity of the file at `path` (symbolic links followed); none when there is no such file.
std::optional<FileIdentity> file_identity_at(const std::string& path);

// The refusal of a write, sync or lock through a descriptor that a child made by fork inherited.
EngineError inherited_file_error(const std::string& path);

}  // namespace quorl::core
