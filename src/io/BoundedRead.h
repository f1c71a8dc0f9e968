#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

#include "DataReader.h"

// The one check that a count or a length taken from a file fits what the
// file still holds, before it sizes a buffer or moves a reader. Every reader
// of file bytes (header tables, records, the product scanner, data
// extension data) goes through these, so a reviewer audits one place.
// A reader that does not know its size (remaining() -1) bounds nothing here:
// there the field width bounds the count, and data of unknown extent are
// read in pieces (readUpTo).
namespace zel {
namespace internal {

// Data of unknown extent are read in pieces of this size, so that a length
// field alone never sizes an allocation.
constexpr long long UNSIZED_READ_PIECE = 1 << 20;

// True when `count` bytes can be taken: not negative, and not past the end
// of a reader that knows its size.
inline bool fitsRemaining(DataReader* reader, long long count) {
  const long long left = reader->remaining();
  return count >= 0 && (left < 0 || count <= left);
}

// The number of table entries of `entryWidth` bytes the rest of the data can
// hold: `count` bounded to [0, remaining / entryWidth].
inline int boundedCount(DataReader* reader, long long count, long long entryWidth) {
  if (count <= 0) return 0;
  const long long left = reader->remaining();
  if (left < 0) return static_cast<int>(std::min<long long>(count, 0x7fffffff));
  const long long most = entryWidth > 0 ? left / entryWidth : left;
  return static_cast<int>(std::min({count, most, 0x7fffffffLL}));
}

// A variable field width taken from the data, bounded to [0, remaining].
inline int boundedWidth(DataReader* reader, long long width) {
  if (width <= 0) return 0;
  const long long left = reader->remaining();
  if (left >= 0 && width > left) return static_cast<int>(left);
  return static_cast<int>(std::min<long long>(width, 0x7fffffff));
}

// Steps forward exactly `count` bytes. False, with the reader not moved, for
// a negative count or one past the end of a reader that knows its size.
inline bool skipExactly(DataReader* reader, long long count) {
  if (!fitsRemaining(reader, count)) return false;
  if (count > 0) reader->seek(count, FROM_CURRENT);
  return true;
}

// Up to `length` bytes: as many as the reader holds. A reader that does not
// know its size is read in pieces until it runs dry, so the buffer never
// grows past what arrived; a failed reader gives none.
inline std::vector<char> readUpTo(DataReader* reader, long long length) {
  std::vector<char> bytes;
  const long long left = reader->remaining();
  if (left >= 0) {
    bytes.resize(static_cast<std::size_t>(std::max(0LL, std::min(length, left))));
    if (!bytes.empty()) {
      reader->read(reinterpret_cast<unsigned char*>(bytes.data()),
                   static_cast<long long>(bytes.size()));
      bytes.resize(static_cast<std::size_t>(std::max(0LL, reader->count())));
    }
    return bytes;
  }
  if (reader->tell() < 0) return bytes;
  while (static_cast<long long>(bytes.size()) < length) {
    const std::size_t before = bytes.size();
    const long long want = std::min(UNSIZED_READ_PIECE, length - static_cast<long long>(before));
    bytes.resize(before + static_cast<std::size_t>(want));
    reader->read(reinterpret_cast<unsigned char*>(bytes.data() + before), want);
    const long long got = std::max(0LL, reader->count());
    bytes.resize(before + static_cast<std::size_t>(got));
    if (got < want) break;
  }
  return bytes;
}

}  // namespace internal
}  // namespace zel
