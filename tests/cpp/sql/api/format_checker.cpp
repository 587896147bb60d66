/*
 * Walks the raw bytes of a database file and gathers what it finds, and the rules broken, in a
 * FileCheck. One run reads the header, reserves the pointer-map and lock-byte pages, walks the
 * schema tree from page 1, then the trees whose roots that walk found, then the free list. Pages
 * reached over links go through claim, which refuses a page already taken, so double use is
 * reported and cyclic links end. Only after these walks can leftover pages be called unused and
 * the map entries be compared with the recorded roles and parents.
 */
#include "format_checker.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace quorl::testing {

namespace {

std::uint32_t be16(const std::uint8_t* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A varint of the format: up to 8 bytes of 7 bits with the high bit set, then a byte of 8 bits.
std::uint64_t varint(const std::uint8_t*& p) {
  // Leaves p just past the varint, which callers rely on to read the next field. The bytes 0x81
  // 0x00 give 1 << 7 | 0 = 128.
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t b = *p++;
    v = v << 7 | (b & 0x7f);
    if (!(b & 0x80)) return v;
  }
  return v << 8 | *p++;
}

// The values 1 to 5 are the type bytes of pointer-map entries, so map_entries compares them with
// the file directly; kMap is the checker's own mark and is never expected in an entry.
enum Role : std::uint8_t { kRoot = 1, kFree = 2, kOverflow1 = 3, kOverflow2 = 4, kNode = 5, kMap = 6 };

struct Use {
  Role role;
  // The page number a map entry must hold beside the role: the b-tree page above a node or holding
  // an overflowing cell, the previous page in an overflow chain, 0 for roots and free pages.
  std::uint32_t parent;
};

class Checker {
 public:
  explicit Checker(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  FileCheck run() {
    const std::string magic("SQLite format 3\0", 16);
    if (bytes_.size() < 512 || std::string(bytes_.begin(), bytes_.begin() + 16) != magic) {
      problem("not a database file");
      return out_;
    }
    const std::uint8_t* h = bytes_.data();
    // A page size of 65536 does not fit the two-byte field, so the format stores it as 1.
    ps_ = be16(h + 16) == 1 ? 65536 : be16(h + 16);
    u_ = ps_ - h[20];
    out_.page_size = ps_;
    n_ = be32(h + 28);
    out_.page_count = n_;
    if (std::uint64_t{n_} * ps_ != bytes_.size()) {
      problem("header size " + std::to_string(n_) + " pages, file " + std::to_string(bytes_.size() / ps_));
    }
    if (h[21] != 64 || h[22] != 32 || h[23] != 32) problem("payload fractions are not 64, 32, 32");
    // The page count at offset 28 is current only while the version-valid-for number (offset 92) equals
    // the change counter (offset 24); otherwise a reader takes it as stale and goes by the file's length.
    if (be32(h + 92) != be32(h + 24)) {
      problem("version-valid-for " + std::to_string(be32(h + 92)) + " differs from the change counter " +
              std::to_string(be32(h + 24)));
    }
    out_.largest_root_field = be32(h + 52);
    out_.incremental_field = be32(h + 64);
    // Indexed by page number, which starts at 1, so slot 0 stays unused. An empty slot means that
    // nothing has claimed the page yet.
    use_.assign(n_ + 1, std::nullopt);
    if (out_.largest_root_field != 0) {
      for (std::uint32_t p = 2; p <= n_; ++p) {
        if (is_map(p)) {
          use_[p] = Use{kMap, 0};
          ++out_.map_pages;
        }
      }
    } else if (out_.incremental_field != 0) {
      problem("incremental vacuum without auto-vacuum");
    }
    // Marked kMap so that a link to it is reported as double use, while the unused-page loop and
    // map_entries pass over it. With pages of 4096 bytes it is page 262145.
    if (lock_page() <= n_) use_[lock_page()] = Use{kMap, 0};  // never used for content either
    // Must run before the loop below: the walk from page 1 fills out_.roots through schema_row.
    tree(1, std::nullopt);
    std::uint32_t largest = 1;
    for (const auto& [name, root] : out_.roots) {
      if (root > largest) largest = root;
      tree(root, Use{kRoot, 0});
    }
    free_list();
    for (std::uint32_t p = 2; p <= n_; ++p) {
      if (!use_[p]) problem("page " + std::to_string(p) + " is never used");
    }
    if (out_.largest_root_field != 0) map_entries(largest);
    return out_;
  }

 private:
  const std::uint8_t* page(std::uint32_t p) const { return bytes_.data() + std::size_t{p - 1} * ps_; }
  void problem(std::string text) { out_.problems.push_back(std::move(text)); }
  std::uint32_t lock_page() const { return static_cast<std::uint32_t>(1073741824 / ps_ + 1); }
  // Map pages: 2, then every (U/5 + 1)-th page, moved one on where it falls on the lock-byte page.
  bool is_map(std::uint32_t p) const {
    // An entry takes 5 bytes, so a map page describes the U/5 pages after it. With U = 4096 the
    // group is 819 + 1 = 820 pages, and the map pages are 2, 822, 1642 and so on.
    const std::uint32_t group = u_ / 5 + 1;
    std::uint32_t m = (p - 2) / group * group + 2;
    if (m == lock_page()) ++m;
    return p == m;
  }
  std::uint32_t map_of(std::uint32_t p) const {
    const std::uint32_t group = u_ / 5 + 1;
    std::uint32_t m = (p - 2) / group * group + 2;
    if (m == lock_page()) ++m;
    return m;
  }

  // Claims page p for a role; false (and a problem) when it is out of range or taken.
  bool claim(std::uint32_t p, Use use) {
    // Page 1 is refused too: it is the schema root, which tree marks without a claim, and no link
    // may lead to it.
    if (p < 2 || p > n_) {
      problem("reference to page " + std::to_string(p) + " outside the database");
      return false;
    }
    if (use_[p]) {
      problem("page " + std::to_string(p) + " is used twice (role " + std::to_string(use_[p]->role) + " and " +
              std::to_string(use.role) + ")");
      return false;
    }
    use_[p] = use;
    return true;
  }

  // The local part of a payload of size P on a page of this kind, by the format's rule.
  std::uint64_t local_size(std::uint64_t payload, bool table_leaf) const {
    // x is the most a cell keeps on its page, m the least once it overflows. For a table leaf with
    // U = 4096, x = 4061 and m = 489: a payload of 5000 gives k = 489 + 4511 % 4092 = 908, leaving
    // exactly one full overflow page of 4092 bytes. A payload of 4100 gives k = 4100, more than x,
    // so only 489 bytes stay.
    const std::uint64_t x = table_leaf ? u_ - 35 : (u_ - 12) * 64 / 255 - 23;
    const std::uint64_t m = (u_ - 12) * 32 / 255 - 23;
    if (payload <= x) return payload;
    const std::uint64_t k = m + (payload - m) % (u_ - 4);
    return k <= x ? k : m;
  }

  // Follows the overflow chain of a payload, returning the whole payload.
  std::vector<std::uint8_t> payload(const std::uint8_t* cell, std::uint64_t size, bool table_leaf,
                                    std::uint32_t holder) {
    const std::uint64_t local = local_size(size, table_leaf);
    std::vector<std::uint8_t> out(cell, cell + local);
    if (local == size) return out;
    std::uint32_t next = be32(cell + local);
    Use use{kOverflow1, holder};
    while (out.size() < size) {
      // A failed claim cuts the chain, and the caller gets the bytes gathered so far.
      if (!claim(next, use)) return out;
      ++out_.overflow_pages;
      const std::uint8_t* p = page(next);
      const std::uint64_t take = std::min<std::uint64_t>(size - out.size(), u_ - 4);
      out.insert(out.end(), p + 4, p + 4 + take);
      use = Use{kOverflow2, next};
      next = be32(p);
    }
    if (next != 0) problem("overflow chain ends with a link to page " + std::to_string(next));
    return out;
  }

  // The schema table's rows: type, name and root page of every object with one.
  void schema_row(const std::vector<std::uint8_t>& record) {
    const std::uint8_t* p = record.data();
    const std::uint64_t header_size = varint(p);
    // The header size counts its own varint, so the column values start this far from the record's
    // first byte.
    const std::uint8_t* body = record.data() + header_size;
    std::vector<std::string> texts;
    std::optional<std::int64_t> rootpage;
    for (int column = 0; p < record.data() + header_size; ++column) {
      const std::uint64_t t = varint(p);
      // Types 0 to 9 have fixed lengths; from 12 on, even types are blobs and odd ones texts, so
      // type 19 is a text of (19 - 12) / 2 = 3 bytes.
      std::uint64_t len = t >= 12 ? (t - 12) / 2 : std::vector<std::uint64_t>{0, 1, 2, 3, 4, 6, 8, 8, 0, 0}.at(t);
      std::int64_t v = 0;
      if (t >= 1 && t <= 6) {
        for (std::uint64_t i = 0; i < len; ++i) v = v << 8 | body[i];
        // Extends the sign of a short integer: the single byte 0xFF reads as 255, less 256 gives
        // -1.
        if (len < 8 && (body[0] & 0x80)) v -= std::int64_t{1} << (8 * len);
      }
      if (t == 9) v = 1;
      if (column == 3 && t >= 1 && t <= 9 && t != 7) rootpage = v;
      if (column < 3) texts.emplace_back(reinterpret_cast<const char*>(body), t >= 13 ? len : 0);
      body += len;
    }
    // Views and triggers have no b-tree and a root page of 0 or NULL, so they are left out.
    if (texts.size() == 3 && rootpage && *rootpage > 0) out_.roots[texts[1]] = static_cast<std::uint32_t>(*rootpage);
  }

  void tree(std::uint32_t root, std::optional<Use> use) {
    if (use && !claim(root, *use)) return;
    if (!use) use_[1] = Use{kRoot, 0};
    // Pages are claimed before they are pushed, so none is visited twice.
    std::vector<std::uint32_t> pending{root};
    while (!pending.empty()) {
      const std::uint32_t id = pending.back();
      pending.pop_back();
      const std::uint8_t* pg = page(id);
      // Page 1 starts with the 100-byte file header. Only the b-tree header moves for it: cell
      // offsets still count from the start of the page, hence pg below.
      const std::uint8_t* hdr = pg + (id == 1 ? 100 : 0);
      const std::uint8_t type = hdr[0];
      if (type != 2 && type != 5 && type != 10 && type != 13) {
        problem("page " + std::to_string(id) + " has b-tree page type " + std::to_string(type));
        continue;
      }
      const bool leaf = type == 10 || type == 13;
      if (!leaf) ++out_.interior_pages;
      const std::uint32_t cells = be16(hdr + 3);
      const std::uint8_t* pointers = hdr + (leaf ? 8 : 12);
      for (std::uint32_t i = 0; i < cells; ++i) {
        const std::uint8_t* c = pg + be16(pointers + 2 * i);
        if (!leaf) {
          const std::uint32_t child = be32(c);
          c += 4;
          if (claim(child, Use{kNode, id})) pending.push_back(child);
        }
        // Interior cells of a table hold just a child and a rowid, with no payload to follow.
        if (type == 5) continue;
        const std::uint64_t size = varint(c);
        // Steps over the rowid, which only table leaves have between the size and the payload.
        if (type == 13) varint(c);
        std::vector<std::uint8_t> record = payload(c, size, type == 13, id);
        if (root == 1 && type == 13) schema_row(record);
      }
      if (!leaf) {
        // The rightmost child has no cell; its number is in the last 4 bytes of the 12-byte
        // interior header.
        const std::uint32_t right = be32(hdr + 8);
        if (claim(right, Use{kNode, id})) pending.push_back(right);
      }
    }
  }

  void free_list() {
    const std::uint8_t* h = bytes_.data();
    std::uint32_t trunk = be32(h + 32);
    std::uint32_t count = 0;
    while (trunk != 0) {
      if (!claim(trunk, Use{kFree, 0})) return;
      ++count;
      out_.free_list.push_back(trunk);
      const std::uint8_t* t = page(trunk);
      const std::uint32_t leaves = be32(t + 4);
      // The next-trunk link and the leaf count take two of the U/4 slots, so a trunk with U = 4096
      // holds at most 1022 leaves. The test keeps the loop below within the page.
      if (leaves > u_ / 4 - 2) {
        problem("free-list trunk " + std::to_string(trunk) + " claims " + std::to_string(leaves) + " leaves");
        return;
      }
      for (std::uint32_t j = 0; j < leaves; ++j) {
        if (claim(be32(t + 8 + 4 * j), Use{kFree, 0})) {
          ++count;
          out_.free_list.push_back(be32(t + 8 + 4 * j));
        }
      }
      trunk = be32(t);
    }
    out_.free_pages = count;
    if (count != be32(h + 36)) {
      problem("free list holds " + std::to_string(count) + " pages, header says " + std::to_string(be32(h + 36)));
    }
  }

  void map_entries(std::uint32_t largest) {
    if (largest != out_.largest_root_field) {
      problem("largest root is page " + std::to_string(largest) + ", header says " +
              std::to_string(out_.largest_root_field));
    }
    // Page 1 has no map entry and page 2 is the first map page.
    for (std::uint32_t p = 3; p <= n_; ++p) {
      if (!use_[p] || use_[p]->role == kMap) continue;
      if (use_[p]->role != kRoot && p < largest) {
        problem("page " + std::to_string(p) + " (role " + std::to_string(use_[p]->role) + ") lies before root page " +
                std::to_string(largest));
      }
      const std::uint32_t m = map_of(p);
      // The first entry belongs to the page right after the map page: page 824 under map page 822
      // is at offset 5.
      const std::uint8_t* entry = page(m) + std::size_t{p - m - 1} * 5;
      if (entry[0] != use_[p]->role || be32(entry + 1) != use_[p]->parent) {
        problem("map entry of page " + std::to_string(p) + " is (" + std::to_string(entry[0]) + "," +
                std::to_string(be32(entry + 1)) + "), the page is (" + std::to_string(use_[p]->role) + "," +
                std::to_string(use_[p]->parent) + ")");
      }
    }
  }

  const std::vector<std::uint8_t>& bytes_;
  FileCheck out_;
  std::uint32_t ps_ = 0;
  std::uint32_t u_ = 0;
  std::uint32_t n_ = 0;
  std::vector<std::optional<Use>> use_;
};

}  // namespace

FileCheck check_database_file(const std::vector<std::uint8_t>& bytes) { return Checker(bytes).run(); }

FileCheck check_database_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields no bytes, which run reports as not a database file.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return check_database_file(bytes);
}

std::string problems_text(const FileCheck& check) {
  std::string out;
  for (const std::string& p : check.problems) out += p + "\n";
  return out;
}

}  // namespace quorl::testing
