// crsdb_builder SOURCE OUTPUT: reads the EPSG dataset (EPSG's own schema) with our SQL engine and writes
// the CRS database image the module embeds. The same source always gives the same bytes.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "epsg_dataset.hpp"
#include "image_file.hpp"
#include "image_rows.hpp"

namespace meridra::crsdb_builder {
namespace {

// Each step returns early with its error text. The output file is opened only after the image has
// been built and has passed check_image, so an unreadable source or a rejected image leaves an
// existing output file as it was.
BuildStatus build(const char* source_path, const char* output_path) {
  std::ifstream in(source_path, std::ios::binary);
  if (!in) return common::Err{std::string("cannot read ") + source_path};
  const std::vector<std::uint8_t> source_bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto source = quorl::Database::open_from_memory(source_bytes);
  if (!source.ok()) return common::Err{std::string(source_path) + ": " + source.error().to_string()};
  MERIDRA_TRY(SqlSession session, SqlSession::open(*source));
  MERIDRA_TRY(EpsgDataset dataset, read_epsg_dataset(session));
  const ImageRows rows = make_image_rows(dataset);
  std::printf("CRS database from EPSG %s (%s)\n", dataset.version.c_str(), dataset.version_date.c_str());
  for (const auto& [table, table_rows] : rows.tables)
    std::printf("  %-36s %8zu rows\n", table.c_str(), table_rows.size());
  for (const std::string& note : rows.notes) std::printf("  note: %s\n", note.c_str());
  MERIDRA_TRY(std::vector<std::uint8_t> image, write_image(rows));
  MERIDRA_CHECK(check_image(image));
  // Truncation discards the former content, so a shorter image leaves no old bytes at its end;
  // binary mode keeps newline translation away from the bytes.
  std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!out) return common::Err{std::string("cannot write ") + output_path};
  // Integer division counts whole pages of 4096 bytes: an image of 40960 bytes is reported as 10
  // pages.
  std::printf("  %zu bytes, %zu pages\n", image.size(), image.size() / 4096);
  return common::Unit{};
}

}  // namespace
}  // namespace meridra::crsdb_builder

int main(int argc, char** argv) {
  // The program name counts too, so two arguments make 3. Exit status 2 means wrong usage, 1 a
  // failed build.
  if (argc != 3) {
    std::fprintf(stderr, "usage: crsdb_builder SOURCE OUTPUT\n");
    return 2;
  }
  // Expected failures come back as a status; a standard exception is reported separately as a
  // broken invariant.
  try {
    meridra::common::Status<std::string> done = meridra::crsdb_builder::build(argv[1], argv[2]);
    if (!done.ok()) {
      std::fprintf(stderr, "crsdb_builder: %s\n", done.error().c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crsdb_builder: broken invariant: %s\n", e.what());
    return 1;
  }
  return 0;
}
