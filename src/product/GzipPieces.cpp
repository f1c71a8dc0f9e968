#include "GzipPieces.h"

#include <zlib.h>

#include <initializer_list>
#include <memory>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define VUZIZA_CLMUL_CRC 1
#endif

namespace {

constexpr int RAW_WINDOW_BITS = -15;
constexpr size_t TRAILER_SIZE = 8;
// Header flags.
constexpr unsigned FHCRC = 0x02, FEXTRA = 0x04, FNAME = 0x08, FCOMMENT = 0x10, RESERVED = 0xE0;

uint32_t littleEndian32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The length of the gzip header at the start of `p` (`n` bytes), checked as
// zlib checks it; 0 when it is not a valid header or is cut short.
size_t gzipHeaderLength(const unsigned char* p, size_t n) {
  if (n < 10 || p[0] != 0x1F || p[1] != 0x8B || p[2] != Z_DEFLATED || (p[3] & RESERVED) != 0)
    return 0;
  const unsigned flags = p[3];
  size_t at = 10;  // past MTIME, XFL and OS
  if (flags & FEXTRA) {
    if (n - at < 2) return 0;
    const size_t extra = p[at] | static_cast<size_t>(p[at + 1]) << 8;
    at += 2;
    if (n - at < extra) return 0;
    at += extra;
  }
  for (const unsigned field : {FNAME, FCOMMENT}) {
    if ((flags & field) == 0) continue;
    while (at < n && p[at] != 0) ++at;
    if (at == n) return 0;
    ++at;  // the terminating zero
  }
  if (flags & FHCRC) {
    if (n - at < 2) return 0;
    const uint32_t expected = p[at] | static_cast<uint32_t>(p[at + 1]) << 8;
    if ((gzipCrc32(0, p, at) & 0xFFFF) != expected) return 0;
    at += 2;
  }
  return at;
}

#ifdef VUZIZA_CLMUL_CRC
__attribute__((target("pclmul"))) inline __m128i load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One fold of `x` by the constants `k` onto `next`.
__attribute__((target("pclmul"))) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next),
                       _mm_clmulepi64_si128(x, k, 0x00));
}

// The CRC-32 register (not inverted) after `count` bytes, count >= 64 and a
// multiple of 16: four lanes of 128 bits folded with carry-less
// multiplication, then folded to one and reduced (Barrett), after Gopal et
// al., "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ
// Instruction" (Intel, 2009), with the constants of the bit-reflected gzip
// polynomial.
__attribute__((target("pclmul"))) uint32_t foldCrc32(const unsigned char* p, size_t count,
                                                     uint32_t crc) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  p += 64;
  count -= 64;
  for (; count >= 64; p += 64, count -= 64) {
    x1 = fold(x1, k1k2, load(p));
    x2 = fold(x2, k1k2, load(p + 16));
    x3 = fold(x3, k1k2, load(p + 32));
    x4 = fold(x4, k1k2, load(p + 48));
  }
  x1 = fold(x1, k3k4, x2);
  x1 = fold(x1, k3k4, x3);
  x1 = fold(x1, k3k4, x4);
  for (; count >= 16; p += 16, count -= 16) x1 = fold(x1, k3k4, load(p));
  // 128 bits to 64, then the Barrett reduction to 32.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00),
                     _mm_srli_si128(x1, 4));
  __m128i x2r = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  x2r = _mm_clmulepi64_si128(_mm_and_si128(x2r, low32), poly, 0x00);
  x1 = _mm_xor_si128(x1, x2r);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}
#endif

struct InflateEnd {
  void operator()(z_stream* stream) const { inflateEnd(stream); }
};

}  // namespace

uint32_t gzipCrc32(uint32_t crc, const unsigned char* bytes, size_t count) {
#ifdef VUZIZA_CLMUL_CRC
  if (count >= 64 && __builtin_cpu_supports("pclmul")) {
    const size_t folded = count & ~static_cast<size_t>(15);
    crc = ~foldCrc32(bytes, folded, ~crc);
    bytes += folded;
    count -= folded;
  }
#endif
  // zlib takes at most 4 GiB at a time (uInt lengths).
  while (count > 0) {
    const uInt take = count > 0x40000000u ? 0x40000000u : static_cast<uInt>(count);
    crc = static_cast<uint32_t>(crc32(crc, bytes, take));
    bytes += take;
    count -= take;
  }
  return crc;
}

GzipOutcome inflateGzipPieces(const char* data, int length, size_t pieceSize,
                              GzipPieceConsumer consume, void* context) {
  if (data == nullptr || length <= 0 || pieceSize == 0) return GzipOutcome::FAILED;
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  const auto available = static_cast<size_t>(length);
  const size_t header = gzipHeaderLength(in, available);
  if (header == 0) return GzipOutcome::FAILED;

  z_stream stream{};
  if (inflateInit2(&stream, RAW_WINDOW_BITS) != Z_OK) return GzipOutcome::FAILED;
  const std::unique_ptr<z_stream, InflateEnd> owner(&stream);
  const std::unique_ptr<unsigned char[]> piece(new unsigned char[pieceSize]);
  stream.next_in = const_cast<Bytef*>(in + header);
  stream.avail_in = static_cast<uInt>(available - header);
  uint32_t crc = 0;
  uint64_t total = 0;
  for (;;) {
    stream.next_out = piece.get();
    stream.avail_out = static_cast<uInt>(pieceSize);
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return GzipOutcome::FAILED;
    const size_t produced = pieceSize - stream.avail_out;
    crc = gzipCrc32(crc, piece.get(), produced);
    total += produced;
    if (status == Z_STREAM_END) {
      // The trailer: CRC-32 and length modulo 2^32, both little-endian. The
      // last piece is handed over only once the member checks.
      if (stream.avail_in < TRAILER_SIZE) return GzipOutcome::FAILED;
      const unsigned char* trailer = stream.next_in;
      if (littleEndian32(trailer) != crc ||
          littleEndian32(trailer + 4) != static_cast<uint32_t>(total))
        return GzipOutcome::FAILED;
      return consume(context, piece.get(), produced) ? GzipOutcome::INFLATED
                                                     : GzipOutcome::STOPPED;
    }
    if (!consume(context, piece.get(), produced)) return GzipOutcome::STOPPED;
    // Z_OK without output and without input left: the stream is cut short.
    if (produced == 0 && stream.avail_in == 0) return GzipOutcome::FAILED;
  }
}
