// Inflation of the gzip-wrapped elevation payloads.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "ElevationSegmentData.h"

namespace {

constexpr int GZIP_WINDOW_BITS = 15 + 16;  // gzip wrapper only

}  // namespace

namespace {

// One inflation attempt; `outputFull` tells whether the output buffer ran
// out (only then can a larger buffer help).
ZlibResult inflateOnce(const char* in, int inLength, char* out, int outSize, bool& outputFull) {
  ZlibResult result;
  z_stream stream{};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
  stream.avail_in = inLength > 0 ? static_cast<uInt>(inLength) : 0;
  stream.next_out = reinterpret_cast<Bytef*>(out);
  stream.avail_out = outSize > 0 ? static_cast<uInt>(outSize) : 0;
  outputFull = false;
  result.status = inflateInit2(&stream, GZIP_WINDOW_BITS);
  if (result.status != Z_OK) return result;
  result.status = inflate(&stream, Z_FINISH);
  if (result.status == Z_STREAM_END) result.length = static_cast<int>(stream.total_out);
  outputFull = stream.avail_out == 0;
  inflateEnd(&stream);
  return result;
}

}  // namespace

ZlibResult zlibDecompress(const char* in, int inLength, char* out, int outSize) {
  bool outputFull = false;
  return inflateOnce(in, inLength, out, outSize, outputFull);
}

// The size a gzip stream inflates to, found in pieces without keeping the
// bytes; -1 when the stream fails or would pass `ceiling`.
long long inflatedSize(const char* data, int length, long long ceiling) {
  z_stream stream{};
  if (inflateInit2(&stream, GZIP_WINDOW_BITS) != Z_OK) return -1;
  const std::unique_ptr<z_stream, int (*)(z_stream*)> owner(&stream, inflateEnd);
  constexpr uInt PIECE = 64 * 1024;
  const std::unique_ptr<Bytef[]> piece(new Bytef[PIECE]);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream.avail_in = static_cast<uInt>(length);
  for (;;) {
    stream.next_out = piece.get();
    stream.avail_out = PIECE;
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return -1;
    if (static_cast<long long>(stream.total_out) > ceiling) return -1;
    if (status == Z_STREAM_END) return static_cast<long long>(stream.total_out);
  }
}

int DecompressDES(const char* data, int length, char*& out) {
  out = nullptr;
  if (data == nullptr || length <= 0) return -1;
  // The size first, so that exactly one array (one byte larger than the
  // result) is allocated, and none for a stream that fails or passes the
  // ceiling; every stream that inflates to at most the ceiling succeeds.
  const long long ceiling = std::min<long long>(INT_MAX - 1, MAX_INFLATED_BYTES);
  const long long size = inflatedSize(data, length, ceiling);
  if (size < 0) return -1;
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size) + 1]);
  bool outputFull = false;
  const ZlibResult result =
      inflateOnce(data, length, buffer.get(), static_cast<int>(size) + 1, outputFull);
  if (result.status != Z_STREAM_END) return -1;
  out = buffer.release();
  return result.length;
}
