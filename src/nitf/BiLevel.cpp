// Bi-level (ITU-T T.4) blocks through libtiff: the coded block becomes the
// one strip of a little-endian TIFF built in memory (CCITT Group 3, the
// two-dimensional option when asked, one bit per sample, black 1), which
// libtiff opens through client callbacks and decodes into the caller's
// buffer.
#include "BiLevel.h"

#include <algorithm>
#include <cstdint>
#include <cstdarg>
#include <cstring>
#include <memory>

#ifdef VUZIZA_HAVE_LIBTIFF
#include <tiffio.h>
#endif

namespace vuziza_nitf {

namespace {

constexpr long long MAX_TIFF_LENGTH = (1LL << 31) - 1;

}  // namespace

long long BiLevel::maxPackedBytes(long long codedBytes) {
  const long long BASE = 1LL << 20;
  const long long PER_CODED_BYTE = 1024;
  if (codedBytes <= 0) return BASE;
  if (codedBytes > (MAX_TIFF_LENGTH - BASE) / PER_CODED_BYTE) return MAX_TIFF_LENGTH;
  return BASE + PER_CODED_BYTE * codedBytes;
}

#ifdef VUZIZA_HAVE_LIBTIFF

namespace {

// Widest row decoded: libtiff's fax decoder keeps two run tables of about
// four bytes per pixel of a row.
constexpr long long MAX_WIDTH = 1LL << 20;

// The in-memory TIFF libtiff reads: its bytes and the read position.
struct MemoryTiff {
  std::vector<unsigned char> bytes;
  toff_t position = 0;
};

MemoryTiff& fileOf(thandle_t handle) { return *static_cast<MemoryTiff*>(handle); }

tmsize_t readProc(thandle_t handle, void* out, tmsize_t size) {
  MemoryTiff& f = fileOf(handle);
  if (size <= 0 || f.position >= f.bytes.size()) return 0;
  const toff_t n = std::min<toff_t>(static_cast<toff_t>(size), f.bytes.size() - f.position);
  std::memcpy(out, f.bytes.data() + f.position, static_cast<size_t>(n));
  f.position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t) { return 0; }

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
  MemoryTiff& f = fileOf(handle);
  const toff_t base = whence == SEEK_CUR ? f.position : whence == SEEK_END ? f.bytes.size() : 0;
  if (offset > MAX_TIFF_LENGTH || base + offset > f.bytes.size()) return static_cast<toff_t>(-1);
  f.position = base + offset;
  return f.position;
}

int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t handle) { return fileOf(handle).bytes.size(); }

int mapProc(thandle_t handle, void** base, toff_t* size) {
  MemoryTiff& f = fileOf(handle);
  *base = f.bytes.data();
  *size = f.bytes.size();
  return 1;
}
void unmapProc(thandle_t, void*, toff_t) {}

// libtiff's errors and warnings, swallowed (1: handled, nothing printed).
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

void put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& b, unsigned long v) {
  put16(b, static_cast<unsigned>(v & 0xFFFF));
  put16(b, static_cast<unsigned>(v >> 16));
}

// A little-endian TIFF of one strip holding `coded`: the header, one IFD
// (tags in ascending order) and the code.
std::vector<unsigned char> faxTiff(const unsigned char* coded, long long length, long long width,
                                   long long height, bool twoDimensional) {
  struct Entry {
    unsigned tag, type;  // type 3 SHORT, 4 LONG
    unsigned long value;
  };
  const unsigned SHORT = 3, LONG = 4;
  const unsigned long entries = 13;
  const unsigned long dataOffset = 8 + 2 + entries * 12 + 4;
  const Entry ifd[entries] = {
      {256, LONG, static_cast<unsigned long>(width)},   // ImageWidth
      {257, LONG, static_cast<unsigned long>(height)},  // ImageLength
      {258, SHORT, 1},                                  // BitsPerSample
      {259, SHORT, 3},                                  // Compression: CCITT T.4
      {262, SHORT, 1},                                  // Photometric: min-is-black
      {266, SHORT, 1},                                  // FillOrder: MSB first
      {273, LONG, dataOffset},                          // StripOffsets
      {277, SHORT, 1},                                  // SamplesPerPixel
      {278, LONG, static_cast<unsigned long>(height)},  // RowsPerStrip
      {279, LONG, static_cast<unsigned long>(length)},  // StripByteCounts
      {284, SHORT, 1},                                  // PlanarConfiguration
      {292, LONG, twoDimensional ? 1UL : 0UL},          // T4Options
      {339, SHORT, 1},                                  // SampleFormat: unsigned
  };
  std::vector<unsigned char> b;
  b.reserve(static_cast<size_t>(dataOffset + length));
  b.insert(b.end(), {'I', 'I', 42, 0});
  put32(b, 8);
  put16(b, entries);
  for (const Entry& e : ifd) {
    put16(b, e.tag);
    put16(b, e.type);
    put32(b, 1);
    if (e.type == SHORT) {
      put16(b, static_cast<unsigned>(e.value));
      put16(b, 0);
    } else {
      put32(b, e.value);
    }
  }
  put32(b, 0);  // no next IFD
  b.insert(b.end(), coded, coded + length);
  return b;
}

// The handle of one decode, closed when it goes.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsDeleter {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

}  // namespace

bool BiLevel::available() { return true; }

bool BiLevel::decode(const unsigned char* coded, long long length, long long width,
                     long long height, bool twoDimensional, std::vector<unsigned char>& packed) {
  packed.clear();
  if (coded == nullptr || length < 1 || width < 1 || height < 1 || width > MAX_WIDTH ||
      height > MAX_TIFF_LENGTH || length > MAX_CODED_BYTES) {
    return false;
  }
  const long long rowBytes = (width + 7) / 8;
  if (height > maxPackedBytes(length) / rowBytes) return false;
  const long long size = rowBytes * height;

  MemoryTiff file;
  file.bytes = faxTiff(coded, length, width, height, twoDimensional);
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quietHandler, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(64LL << 20));
  std::unique_ptr<TIFF, TiffCloser> tiff(
      TIFFClientOpenExt("bilevel", "r", &file, readProc, writeProc, seekProc, closeProc, sizeProc,
                        mapProc, unmapProc, options.get()));
  if (!tiff) return false;
  packed.assign(static_cast<size_t>(size), 0);
  if (TIFFReadEncodedStrip(tiff.get(), 0, packed.data(), static_cast<tmsize_t>(size)) < 0) {
    packed.clear();
    return false;
  }
  return true;
}

#else

bool BiLevel::available() { return false; }

bool BiLevel::decode(const unsigned char*, long long, long long, long long, bool,
                     std::vector<unsigned char>& packed) {
  packed.clear();
  return false;
}

#endif

}  // namespace vuziza_nitf
