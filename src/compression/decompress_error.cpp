/*
 * Turns a DecompressError into text in two forms, one to display and one for debugging. Both
 * switch on the kind, which decides what the two shared numbers and the text stand for, so a case
 * must read them in the order its factory stored them. The display form falls back on the debug
 * form, never the reverse, so the two cannot recurse.
 */
#include "compression/decompress_error.hpp"

namespace dunmarch {

namespace {
std::string num(std::uint64_t v) { return std::to_string(v); }
std::string quoted(const std::string& s) { return "\"" + s + "\""; }
}  // namespace

std::string DecompressError::message() const {
  switch (kind_) {
    case Kind::InvalidHeader:
    case Kind::CorruptedData:
    case Kind::UnsupportedMethod:
      // The text stands alone here; the offset of CorruptedData shows only in debug().
      return text_;
    case Kind::Io: return "I/O error: " + text_;
    case Kind::CrcMismatch: return "checksum mismatch: expected " + num(first_) + ", computed " + num(second_);
    case Kind::InvalidHuffmanCode: return "invalid Huffman code at bit " + num(first_);
    // The count is in whole bytes, rounded up by BitReader::bits: 16 bits wanted with 3 held gives
    // (16 - 3 + 7) / 8 = 2.
    case Kind::UnexpectedEof: return "unexpected end of input: " + num(first_) + " more bytes expected";
    case Kind::InvalidDistance: return "invalid distance " + num(first_) + " with history " + num(second_);
    case Kind::MemoryBudgetExceeded: return "memory budget " + num(first_) + " exceeded by request " + num(second_);
    // Kinds without a wording of their own, such as ZipBomb or BufferTooSmall, show their debug
    // text.
    default: return debug();
  }
}

std::string DecompressError::debug() const {
  switch (kind_) {
    case Kind::Io: return "Io(" + text_ + ")";
    case Kind::InvalidMagic: return "InvalidMagic";
    case Kind::UnsupportedMethod: return "UnsupportedMethod { method: " + quoted(text_) + " }";
    case Kind::CrcMismatch: return "CrcMismatch { expected: " + num(first_) + ", computed: " + num(second_) + " }";
    case Kind::InvalidHuffmanCode: return "InvalidHuffmanCode { bit_position: " + num(first_) + " }";
    case Kind::CorruptedData: return "CorruptedData { offset: " + num(first_) + ", message: " + quoted(text_) + " }";
    case Kind::InvalidHeader: return "InvalidHeader { message: " + quoted(text_) + " }";
    case Kind::UnexpectedEof: return "UnexpectedEof { expected: " + num(first_) + " }";
    case Kind::BufferTooSmall: return "BufferTooSmall { needed: " + num(first_) + ", available: " + num(second_) + " }";
    case Kind::InvalidDistance:
      return "InvalidDistance { distance: " + num(first_) + ", history_size: " + num(second_) + " }";
    case Kind::PathTraversal: return "PathTraversal { path: " + quoted(text_) + " }";
    case Kind::ZipBomb: return "ZipBomb";
    case Kind::EntryNotFound: return "EntryNotFound { name: " + quoted(text_) + " }";
    case Kind::EncodingError: return "EncodingError { message: " + quoted(text_) + " }";
    case Kind::Cancelled: return "Cancelled";
    case Kind::MemoryBudgetExceeded:
      return "MemoryBudgetExceeded { budget: " + num(first_) + ", requested: " + num(second_) + " }";
  }
  // Reached only when kind_ holds no listed value, since each case returns. Without a default
  // label, compilers can warn of a newly added kind left out above.
  return "Unknown";
}

}  // namespace dunmarch
