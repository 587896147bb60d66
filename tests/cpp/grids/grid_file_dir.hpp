// A temporary folder of grid files written by a test, with the modification times a test sets on them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace meridra::test {

class GridFileDir {
 public:
  GridFileDir() {
    char tmpl[] = "/tmp/meridra_gridfiles_XXXXXX";
    if (::mkdtemp(tmpl) != nullptr) dir_ = tmpl;
  }
  ~GridFileDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  GridFileDir(const GridFileDir&) = delete;
  GridFileDir& operator=(const GridFileDir&) = delete;

  std::string path(std::string_view name) const { return (std::filesystem::path(dir_) / name).string(); }

  // Writes the file in place (the same inode when it exists, as a program that rewrites it does) and gives
  // it a modification time `age_s` seconds in the past, beyond the time a file takes to settle.
  std::string write(std::string_view name, const std::vector<std::uint8_t>& bytes, std::int64_t age_s = 3600) const {
    const std::string p = path(name);
    {
      std::ofstream out(p, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (age_s > 0) set_age(name, age_s);
    return p;
  }

  void set_age(std::string_view name, std::int64_t age_s) const {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - age_s;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    EXPECT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
  }

 private:
  std::string dir_;
};

}  // namespace meridra::test
