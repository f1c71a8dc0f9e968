// Decoding of elevation payloads in one pass: the gzip stream is inflated in
// pieces and the post records are decoded as zlib produces them, straight
// into the segment's posts.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "../io/BufferSize.h"
#include "ElevationSegmentData.h"
#include "GzipPieces.h"

namespace {

constexpr size_t FORM2_SUBHEADER_LENGTH = 81;
constexpr int FORM2_RECORD_SIZE = 9;
constexpr int FORM1_RECORD_SIZE = 8;
constexpr int FORM1_HEADER_SIZE = 7;
constexpr size_t PIECE_SIZE = 64 * 1024;
// A deflate stream inflates to at most about 1032 times its size.
constexpr long long MAX_DEFLATE_RATIO = 1032;

int uint16At(const unsigned char* r, int i) { return (r[i] << 8) | r[i + 1]; }
int firstTwelveBits(const unsigned char* r, int i) { return (r[i] << 4) | (r[i + 1] >> 4); }

// Eight bytes at `r` read as a big-endian number.
uint64_t bigEndian64(const unsigned char* r) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t v;
  std::memcpy(&v, r, sizeof v);
  return __builtin_bswap64(v);
#else
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | r[i];
  return v;
#endif
}

// The inflated size a gzip stream declares in its trailer (modulo 2^32).
long long declaredInflatedSize(const char* data, int length) {
  if (length < 18) return 0;
  const auto* t = reinterpret_cast<const unsigned char*>(data + length - 4);
  return static_cast<long long>(t[0]) | static_cast<long long>(t[1]) << 8 |
         static_cast<long long>(t[2]) << 16 | static_cast<long long>(t[3]) << 24;
}

// Reserves room for `count` posts. No huge-page hint: with the kernel's
// usual setting it makes the first writing wait on memory compaction, and
// the first build in a process took 2 to 4 times longer in 3 runs of 6 at
// 10 M posts (steadier builds were faster, but one build per process is the
// tool's case).
void reservePosts(std::vector<ElevationPoint>& points, long long count) {
  if (count <= 0) return;
  try {
    points.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    // Only a hint: the posts, if they come, grow the vector as they arrive.
  }
}

}  // namespace

// Turns a byte stream, fed in pieces of any size, into posts: the form 1
// header first, then whole records; a record may straddle two pieces.
class PayloadDecoder {
 public:
  // `withHeader`: a form 1 stream that starts with its 7-byte header.
  PayloadDecoder(ElevationSegmentData& segment, bool form2, bool withHeader, long long maxPosts)
      : segment(segment),
        recordSize(form2 ? FORM2_RECORD_SIZE : FORM1_RECORD_SIZE),
        headerMissing(!form2 && withHeader ? FORM1_HEADER_SIZE : 0),
        maxPosts(maxPosts) {}

  // False once the posts would pass maxPosts.
  bool feed(const unsigned char* bytes, size_t count) {
    if (headerMissing > 0) {
      const size_t take = std::min(count, headerMissing);
      std::memcpy(header + (FORM1_HEADER_SIZE - headerMissing), bytes, take);
      headerMissing -= take;
      bytes += take;
      count -= take;
      if (headerMissing > 0) return true;
      segment.readForm1Header(reinterpret_cast<const char*>(header), FORM1_HEADER_SIZE);
    }
    if (carried > 0) {
      const size_t take = std::min(count, static_cast<size_t>(recordSize) - carried);
      std::memcpy(carry + carried, bytes, take);
      carried += take;
      bytes += take;
      count -= take;
      if (carried < static_cast<size_t>(recordSize)) return true;
      carried = 0;
      if (!decode(carry, 1)) return false;
    }
    const size_t whole = count / static_cast<size_t>(recordSize);
    if (!decode(bytes, whole)) return false;
    carried = count - whole * static_cast<size_t>(recordSize);
    std::memcpy(carry, bytes + whole * static_cast<size_t>(recordSize), carried);
    return true;
  }

 private:
  ElevationSegmentData& segment;
  const int recordSize;
  size_t headerMissing;
  const long long maxPosts;
  unsigned char header[FORM1_HEADER_SIZE] = {};
  unsigned char carry[FORM2_RECORD_SIZE] = {};
  size_t carried = 0;
  long long rowSum = 0;
  int columnSum = 0;
  bool rowsEnded = false;  // a row passed INT_MAX: later records are ignored

  bool decode(const unsigned char* r, size_t records) {
    if (rowsEnded) return true;
    std::vector<ElevationPoint>& points = segment.points;
    const long long room = maxPosts - static_cast<long long>(points.size());
    const bool over = static_cast<long long>(records) > room;
    if (over) records = room > 0 ? static_cast<size_t>(room) : 0;
    const size_t done = recordSize == FORM2_RECORD_SIZE ? decodeForm2(r, records, points)
                                                        : decodeForm1(r, records, points);
    if (done < records) {
      rowsEnded = true;  // the row of record `done` passed INT_MAX
      return true;
    }
    if (over) {
      // One post more than allowed, unless its row ends the decoding anyway.
      r += records * static_cast<size_t>(recordSize);
      const int rowStep = recordSize == FORM2_RECORD_SIZE ? uint16At(r, 0) : firstTwelveBits(r, 0);
      rowsEnded = rowSum + rowStep > INT_MAX;
      return rowsEnded;
    }
    return true;
  }

  // The two record layouts, each in a loop of its own with the running sums
  // in locals; each returns how many records it decoded (fewer than
  // `records` when a row passed INT_MAX).
  size_t decodeForm2(const unsigned char* r, size_t records, std::vector<ElevationPoint>& points) {
    const int mask = segment.columnMask;
    const double base = segment.baseElevation;
    long long rows = rowSum;
    int columns = columnSum;
    size_t k = 0;
    for (; k < records; ++k, r += FORM2_RECORD_SIZE) {
      // Bytes 0-7 of the record, big-endian, in one load.
      const uint64_t v = bigEndian64(r);
      const long long nextRow = rows + static_cast<long long>(v >> 48);
      if (nextRow > INT_MAX) break;
      rows = nextRow;
      columns = (columns + static_cast<int>((v >> 32) & 0xFFFF)) & mask;
      // Written in place (a copy through the stack costs a stalled load).
      ElevationPoint& post = points.emplace_back();
      post.row = static_cast<int>(rows);
      post.column = columns;
      post.elevation = static_cast<int>((v >> 16) & 0xFFFF) + base;
      post.accuracy = static_cast<int>((v >> 4) & 0xFFF);
      post.verticalAccuracy = static_cast<int>((v & 0xF) << 8 | r[8]);
    }
    rowSum = rows;
    columnSum = columns;
    return k;
  }

  size_t decodeForm1(const unsigned char* r, size_t records, std::vector<ElevationPoint>& points) {
    const int mask = segment.columnMask;
    const double base = 10.0 * segment.baseElevation;
    long long rows = rowSum;
    int columns = columnSum;
    size_t k = 0;
    for (; k < records; ++k, r += FORM1_RECORD_SIZE) {
      const uint64_t v = bigEndian64(r);  // the whole record
      const long long nextRow = rows + static_cast<long long>(v >> 52);
      if (nextRow > INT_MAX) break;
      rows = nextRow;
      columns = (columns + static_cast<int>((v >> 40) & 0xFFF)) & mask;
      ElevationPoint& post = points.emplace_back();
      post.row = static_cast<int>(rows);
      post.column = columns;
      post.elevation = static_cast<int>((v >> 24) & 0xFFFF) + base;
      post.accuracy = static_cast<int>((v >> 12) & 0xFFF);
      post.verticalAccuracy = static_cast<int>(v & 0xFFF);
    }
    rowSum = rows;
    columnSum = columns;
    return k;
  }
};

void ElevationSegmentData::decodeRecords(const char* data, int length, int offset, int recordSize) {
  if (data == nullptr || length <= offset) return;
  const size_t records = static_cast<size_t>((length - offset) / recordSize);
  points.reserve(records);
  PayloadDecoder decoder(*this, recordSize == FORM2_RECORD_SIZE, false, LLONG_MAX);
  decoder.feed(reinterpret_cast<const unsigned char*>(data + offset),
               records * static_cast<size_t>(recordSize));
}

long long maxHeldPosts(long long payloadBytes) {
  if (payloadBytes < 0) payloadBytes = 0;
  const long long perByte =
      POST_MEMORY_PER_PAYLOAD_BYTE / static_cast<long long>(sizeof(ElevationPoint));
  const long long allowance =
      POST_MEMORY_ALLOWANCE / static_cast<long long>(sizeof(ElevationPoint));
  // Never more than a quarter of what one buffer can address here: on a
  // 32-bit target the bound itself (96 MiB plus 512 bytes a payload byte)
  // passes the address space from 4 MB of payload on.
  const long long addressable =
      zel::internal::addressableBytes() / 4 / static_cast<long long>(sizeof(ElevationPoint));
  if (payloadBytes > (addressable - allowance) / perByte) return addressable;
  return allowance + perByte * payloadBytes;
}

ElevationSegmentData::PayloadStatus ElevationSegmentData::decodePayload(const std::string& desshf,
                                                                        const char* data,
                                                                        int length,
                                                                        long long maxPosts,
                                                                        ElevationSegmentData& out) {
  out = ElevationSegmentData(desshf, nullptr, 0);
  const bool form2 = desshf.size() == FORM2_SUBHEADER_LENGTH;
  const auto fail = [&out, &desshf](PayloadStatus status) {
    out = ElevationSegmentData(desshf, nullptr, 0);
    return status;
  };
  PayloadDecoder decoder(out, form2, true, maxPosts);

  if (form2 && desshf.compare(53, 2, "NC") == 0) {
    if (data == nullptr || length <= 0) return PayloadStatus::DECODED;
    reservePosts(out.points, std::min<long long>(length / FORM2_RECORD_SIZE, maxPosts));
    const size_t whole = static_cast<size_t>(length / FORM2_RECORD_SIZE) * FORM2_RECORD_SIZE;
    if (!decoder.feed(reinterpret_cast<const unsigned char*>(data), whole))
      return fail(PayloadStatus::OVER_BOUND);
    return PayloadStatus::DECODED;
  }

  if (data == nullptr || length <= 0) return fail(PayloadStatus::NOT_INFLATABLE);
  // Reserve what the trailer declares (a hint only: bounded by what the
  // stream could inflate to and by maxPosts).
  const int recordSize = form2 ? FORM2_RECORD_SIZE : FORM1_RECORD_SIZE;
  const long long declared = std::min(declaredInflatedSize(data, length),
                                      MAX_DEFLATE_RATIO * static_cast<long long>(length));
  const long long expected = (declared - (form2 ? 0 : FORM1_HEADER_SIZE)) / recordSize;
  reservePosts(out.points, std::min(expected, maxPosts));

  const auto feed = [](void* context, const unsigned char* bytes, size_t count) {
    return static_cast<PayloadDecoder*>(context)->feed(bytes, count);
  };
  switch (inflateGzipPieces(data, length, PIECE_SIZE, feed, &decoder)) {
    case GzipOutcome::INFLATED: break;
    case GzipOutcome::STOPPED: return fail(PayloadStatus::OVER_BOUND);
    case GzipOutcome::FAILED: return fail(PayloadStatus::NOT_INFLATABLE);
  }
  return PayloadStatus::DECODED;
}
