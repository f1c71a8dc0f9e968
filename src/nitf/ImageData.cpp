// Image pixels: whole images and chips of uncompressed (IMODE "B", "P",
// "R", "S"; 1, 8, 12 and 16-bit samples), JPEG, JPEG 2000, bi-level and
// vector-quantised segments, masked or not; the un-blocking of IMODE "B" and "P" data; 16-bit to 8-bit conversion.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "../io/BufferSize.h"
#include "BlockDecoder.h"
#include "ImageHeader.h"
#include "ImageLayout.h"
#include "ImageMask.h"
#include "Jpeg2000.h"
#include "JpegBlocks.h"
#include "SampleScale.h"

using vuziza_nitf::BlockDecoder;
using vuziza_nitf::ImageLayout;
using vuziza_nitf::ImageMask;
using vuziza_nitf::Jpeg2000;
using vuziza_nitf::SampleScale;
using vuziza_nitf::SegmentReader;
using zel::internal::checkedBufferSize;

namespace {

// 8-bit samples of some rows of one block, as the data lay them out.
// IMODE "B": plane b (band b) starts at data + b x planeStride; IMODE "P":
// pixels of `bands` samples. In both, rows are rowStride samples apart and
// the wanted columns start at firstColumn.
struct BlockSamples {
  const unsigned char* data = nullptr;
  char mode = 'B';
  long long bands = 1;
  long long planeStride = 0;
  long long rowStride = 0;
  long long firstColumn = 0;
  // A look-up table mapping the first band to bpp samples (see ImageLayout).
  const unsigned char* lut = nullptr;
  long long lutEntries = 0;
};

// The look-up table of `l` carried into `s`.
BlockSamples withLut(BlockSamples s, const ImageLayout& l) {
  s.lut = l.lut;
  s.lutEntries = l.lutEntries;
  return s;
}

// Maps `columns` values of the first band (every `step`-th byte of `p`)
// through the look-up table to bpp samples each.
void placeThroughLut(const BlockSamples& s, const unsigned char* p, long long step, int bpp,
                     long long columns, unsigned char* d) {
  for (long long l = 0; l < columns; ++l) {
    const long long v = p[l * step];
    for (int b = 0; b < bpp; ++b)
      d[l * bpp + b] = v < s.lutEntries ? s.lut[b * s.lutEntries + v] : 0;
  }
}

// Copies rows x columns pixels of `s` into a picture of `bpp` samples per
// pixel (the first bpp bands), rows dstStride bytes apart.
void place(const BlockSamples& s, int bpp, long long rows, long long columns, unsigned char* dst,
           long long dstStride) {
  for (long long r = 0; r < rows; ++r) {
    unsigned char* d = dst + r * dstStride;
    if (s.lut != nullptr) {
      const long long step = s.mode == 'B' ? 1 : s.bands;
      placeThroughLut(s, s.data + r * s.rowStride + s.firstColumn * step, step, bpp, columns, d);
      continue;
    }
    if (s.mode == 'B') {
      const unsigned char* p0 = s.data + r * s.rowStride + s.firstColumn;
      if (bpp == 1) {
        std::memcpy(d, p0, static_cast<size_t>(columns));
        continue;
      }
      const unsigned char* p1 = p0 + s.planeStride;
      const unsigned char* p2 = p1 + s.planeStride;
      for (long long l = 0; l < columns; ++l) {
        d[3 * l] = p0[l];
        d[3 * l + 1] = p1[l];
        d[3 * l + 2] = p2[l];
      }
    } else {
      const unsigned char* p = s.data + r * s.rowStride + s.firstColumn * s.bands;
      if (s.bands == bpp) {
        std::memcpy(d, p, static_cast<size_t>(columns * bpp));
        continue;
      }
      for (long long l = 0; l < columns; ++l) {
        for (int b = 0; b < bpp; ++b) d[l * bpp + b] = p[l * s.bands + b];
      }
    }
  }
}

// Converts `count` big-endian 16-bit samples at `in` to 8 bits at `out`
// (`out` may be `in`: each sample is read before its byte is written).
void convert16(const unsigned char* in, unsigned char* out, long long count,
               const SampleScale& scale) {
  for (long long i = 0; i < count; ++i) {
    out[i] = scale(static_cast<unsigned>(in[2 * i]) << 8 | in[2 * i + 1]);
  }
}

// Converts `count` signed 8-bit samples in place.
void convertSigned8(unsigned char* samples, long long count, const SampleScale& scale) {
  for (long long i = 0; i < count; ++i) samples[i] = scale(samples[i]);
}

// Unpacks `count` samples of 1 or 12 bits into one byte each: 1-bit
// samples (from the most significant bit of in[0] on) as 0 or 1, 12-bit
// ones scaled by ABPP. 12-bit samples are taken in pairs from three bytes
// b0 b1 b2 as GDAL reads them: the first is b0 with the high half of b1
// above it, the second the low half of b2, the low half of b1 and the high
// half of b2, from the most significant end.
void unpack(const unsigned char* in, long long count, int bits, const SampleScale& scale,
            unsigned char* out) {
  if (bits == 1) {
    for (long long k = 0; k < count; ++k) out[k] = (in[k >> 3] >> (7 - (k & 7))) & 1;
    return;
  }
  for (long long k = 0; k < count; ++k) {
    const unsigned char* p = in + 3 * (k >> 1);
    const unsigned v = (k & 1) == 0 ? ((static_cast<unsigned>(p[1]) >> 4) << 8 | p[0])
                                    : ((static_cast<unsigned>(p[2]) & 0x0F) << 8 |
                                       (static_cast<unsigned>(p[1]) & 0x0F) << 4 | p[2] >> 4);
    out[k] = scale(v);
  }
}

// Where the stored units (see ImageLayout::unitBytes) of an uncompressed
// segment are: in block order after the mask table, or where the mask
// table puts them.
struct StoredUnits {
  const ImageLayout& l;
  const ImageMask& mask;
  // Offset of band `b`'s unit of block (row i, column j) from the start of
  // the segment's data (band 0's for IMODE other than "S"); -1 when the
  // block is not recorded.
  long long start(long long i, long long j, long long b) const {
    const long long block = i * l.blockColumns + j;
    const long long index = l.mode == 'S' ? b * l.blockColumns * l.blockRows + block : block;
    return mask.blockStart(index, l.unitBytes());
  }
};

// Reads rows [r0, r1) of block (row i, column j), at full block width, as
// 8-bit samples into `work` and describes them in `s`. A block that is not
// recorded reads as the pad value. False when the file does not hold the
// bytes the rows need (whole units of packed samples).
bool readBlockRows(SegmentReader& in, const ImageLayout& l, const ImageMask& mask,
                   const SampleScale& scale,
                   long long i, long long j, long long r0, long long r1,
                   std::vector<unsigned char>& work, BlockSamples& s) {
  const long long rows = r1 - r0;
  const long long bw = l.blockWidth;
  const StoredUnits stored{l, mask};
  const long long units = l.mode == 'S' ? l.planes() : 1;
  const long long sb = l.sampleBytes;
  // The end of the bytes each unit must supply for rows [r0, r1): whole
  // units of packed samples, else up to row r1 of the last plane read.
  long long needed = l.unitBytes();
  if (!l.packed()) {
    needed = l.mode == 'B'   ? ((l.planes() - 1) * bw * l.blockHeight + r1 * bw) * sb
             : l.mode == 'S' ? r1 * bw * sb
                             : r1 * bw * l.bands * sb;
  }
  // The largest work buffer below (a whole unit, unpacked, per plane; or
  // the rows of every band), checked before anything is sized by it.
  long long workBytes = 0;
  if (!checkedBufferSize({l.blockWidth, l.blockHeight, std::max<long long>(l.bands, 3), sb},
                         "a block", workBytes)) {
    return false;
  }
  long long starts[3] = {0, 0, 0};
  bool missing = false;
  for (long long u = 0; u < units; ++u) {
    starts[u] = stored.start(i, j, u);
    if (starts[u] < 0) {
      missing = true;
    } else if (starts[u] > in.available() - needed) {
      return false;  // checked before anything is sized by the block
    }
  }
  s = BlockSamples();
  if (missing) {
    const unsigned char pad = mask.hasPad ? scale(mask.padValue) : 0;
    work.assign(static_cast<size_t>(rows * bw * l.planes()), pad);
    s.data = work.data();
    s.mode = 'P';
    s.bands = l.planes();
    s.rowStride = bw * l.planes();
    s = withLut(s, l);
    return true;
  }
  // How the 8-bit block (rows from r0) is laid out, by IMODE.
  const auto describe = [&](const unsigned char* rowsStart, long long planeStride) {
    s.mode = l.mode == 'P' ? 'P' : 'B';
    s.bands = l.bands;
    s.planeStride = l.mode == 'R' ? bw : planeStride;
    s.rowStride = l.mode == 'B' || l.mode == 'S' ? bw : bw * l.bands;
    s.data = rowsStart;
    s = withLut(s, l);
  };
  if (l.packed()) {
    // Whole units, unpacked.
    const long long samples = l.unitSamples();
    std::vector<unsigned char> raw(static_cast<size_t>(l.unitBytes()));
    work.resize(static_cast<size_t>(units * samples));
    for (long long u = 0; u < units; ++u) {
      if (!in.readAt(starts[u], raw.data(), l.unitBytes())) return false;
      unpack(raw.data(), samples, l.sampleBits, scale, work.data() + u * samples);
    }
    const long long rowSamples = l.mode == 'B' || l.mode == 'S' ? bw : bw * l.bands;
    describe(work.data() + r0 * rowSamples, bw * l.blockHeight);
    return true;
  }
  if (l.mode == 'B' || l.mode == 'S') {
    const long long planeSamples = rows * bw;
    work.resize(static_cast<size_t>(planeSamples * sb * l.planes()));
    for (int b = 0; b < l.planes(); ++b) {
      unsigned char* plane = work.data() + b * planeSamples * sb;
      const long long at = l.mode == 'S' ? starts[b] + r0 * bw * sb
                                         : starts[0] + (b * bw * l.blockHeight + r0 * bw) * sb;
      if (!in.readAt(at, plane, planeSamples * sb)) return false;
      if (sb == 2) convert16(plane, plane, planeSamples, scale);
      if (sb == 1 && scale.isSigned()) convertSigned8(plane, planeSamples, scale);
    }
    describe(work.data(), planeSamples * sb);
  } else {
    const long long samples = rows * bw * l.bands;
    work.resize(static_cast<size_t>(samples * sb));
    if (!in.readAt(starts[0] + r0 * bw * l.bands * sb, work.data(), samples * sb)) return false;
    if (sb == 2) convert16(work.data(), work.data(), samples, scale);
    if (sb == 1 && scale.isSigned()) convertSigned8(work.data(), samples, scale);
    describe(work.data(), 0);
  }
  return true;
}

// The codings read: uncompressed ("NC", masked "NM"), JPEG blocks ("C3",
// "M3"), JPEG 2000 ("C8", "M8"), and those a BlockDecoder decodes block by
// block (bi-level "C1", "M1"; vector quantisation "C4", "M4"). Other codes
// are not decoded.
enum class Coding { UNCOMPRESSED, JPEG, JPEG2000, BLOCKS, OTHER };

Coding codingOf(const std::string& ic) {
  if (ic == "NC" || ic == "NM") return Coding::UNCOMPRESSED;
  if (ic == "C3" || ic == "M3") return Coding::JPEG;
  if (ic == "C8" || ic == "M8") return Coding::JPEG2000;
  if (ic == "C1" || ic == "M1" || ic == "C4" || ic == "M4") return Coding::BLOCKS;
  return Coding::OTHER;
}

// Mask table entries of a segment: one per block, per band block with
// IMODE "S".
long long maskEntries(const ImageLayout& l) {
  return l.blockColumns * l.blockRows * (l.mode == 'S' ? l.bands : 1);
}

long long floorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Un-blocks the blocks of the given range of 8-bit data holding all
// NBPR x NBPC blocks into the whole-image picture `pixels`.
void unblock(ImageHeader& h, unsigned char* blocked, unsigned char* pixels, char mode,
             long long firstColumn, long long firstRow, long long columns, long long rows) {
  ImageLayout l;
  if (blocked == nullptr || pixels == nullptr || !ImageLayout::uncompressed(h, l)) return;
  l.mode = mode;
  const long long blockSamples = l.blockSamples();
  const long long lastRow = std::min(firstRow + rows, l.usedBlockRows());
  const long long lastColumn = std::min(firstColumn + columns, l.usedBlockColumns());
  for (long long i = std::max(0LL, firstRow); i < lastRow; ++i) {
    for (long long j = std::max(0LL, firstColumn); j < lastColumn; ++j) {
      BlockSamples s;
      s.data = blocked + (i * l.blockColumns + j) * blockSamples;
      s.mode = mode;
      s.bands = l.bands;
      s.planeStride = l.blockWidth * l.blockHeight;
      s.rowStride = mode == 'B' ? l.blockWidth : l.blockWidth * l.bands;
      s = withLut(s, l);
      unsigned char* dst = pixels + (i * l.blockHeight * l.cols + j * l.blockWidth) * l.bpp;
      place(s, l.bpp, l.validRows(i), l.validColumns(j), dst, l.cols * l.bpp);
    }
  }
}

// The valid part of one 8-bit block as a compact picture.
void blockToPicture(ImageHeader& h, unsigned char* block, unsigned char* out, char mode,
                    long long j, long long i) {
  ImageLayout l;
  if (block == nullptr || out == nullptr || !ImageLayout::uncompressed(h, l)) return;
  if (i < 0 || j < 0 || i >= l.usedBlockRows() || j >= l.usedBlockColumns()) return;
  BlockSamples s;
  s.data = block;
  s.mode = mode;
  s.bands = l.bands;
  s.planeStride = l.blockWidth * l.blockHeight;
  s.rowStride = mode == 'B' ? l.blockWidth : l.blockWidth * l.bands;
  s = withLut(s, l);
  const long long columns = l.validColumns(j);
  place(s, l.bpp, l.validRows(i), columns, out, columns * l.bpp);
}

}  // namespace

// ---- Whole images and chips ----

namespace {

// The part of the image a read fills: width x height pixels at column x,
// row y (inside the image), whose upper left pixel is at `dst` in the
// buffer, buffer rows `stride` bytes apart, `bpp` samples per pixel.
struct Window {
  long long x, y, width, height;
  unsigned char* dst;
  long long stride;
  int bpp;
};

// Calls fn(block row, block column, r0, r1, c0, c1, destination) for each
// block the window touches, with the rows [r0, r1) and columns [c0, c1) of
// the block inside the window and the buffer address of pixel (r0, c0).
// True when every call returned true (all blocks are visited regardless).
template <typename Fn>
bool forEachBlock(const ImageLayout& l, const Window& w, Fn fn) {
  const long long firstColumn = std::max(0LL, floorDiv(w.x, l.blockWidth));
  const long long lastColumn =
      std::min(l.usedBlockColumns() - 1, floorDiv(w.x + w.width - 1, l.blockWidth));
  const long long firstRow = std::max(0LL, floorDiv(w.y, l.blockHeight));
  const long long lastRow =
      std::min(l.usedBlockRows() - 1, floorDiv(w.y + w.height - 1, l.blockHeight));
  bool ok = true;
  for (long long by = firstRow; by <= lastRow; ++by) {
    for (long long bx = firstColumn; bx <= lastColumn; ++bx) {
      const long long top = by * l.blockHeight;
      const long long left = bx * l.blockWidth;
      const long long r0 = std::max(0LL, w.y - top);
      const long long r1 = std::min(l.validRows(by), w.y + w.height - top);
      const long long c0 = std::max(0LL, w.x - left);
      const long long c1 = std::min(l.validColumns(bx), w.x + w.width - left);
      if (r0 >= r1 || c0 >= c1) continue;
      unsigned char* dst = w.dst + (top + r0 - w.y) * w.stride + (left + c0 - w.x) * w.bpp;
      if (!fn(by, bx, r0, r1, c0, c1, dst)) ok = false;
    }
  }
  return ok;
}

// Fills rows x columns pixels at `dst` with the pad value of a block that
// is not recorded (0 without a pad value), through the look-up table when
// the band has one.
void placePad(const ImageLayout& l, const ImageMask& mask, const SampleScale& scale,
              long long rows, long long columns, unsigned char* dst, long long stride,
              std::vector<unsigned char>& work) {
  const unsigned char pad = mask.hasPad ? scale(mask.padValue) : 0;
  work.assign(static_cast<size_t>(columns * l.planes()), pad);
  BlockSamples s;
  s.data = work.data();
  s.mode = 'P';
  s.bands = l.planes();
  s.rowStride = 0;  // every row the same
  s = withLut(s, l);
  place(s, l.bpp, rows, columns, dst, stride);
}

bool readUncompressedWindow(ImageHeader& h, SegmentReader& in, const ImageLayout& l,
                            const ImageMask& mask, const Window& w) {
  std::vector<unsigned char> work;
  const SampleScale scale = SampleScale::of(h);
  return forEachBlock(l, w,
                      [&](long long by, long long bx, long long r0, long long r1, long long c0,
                          long long c1, unsigned char* dst) {
                        BlockSamples s;
                        if (!readBlockRows(in, l, mask, scale, by, bx, r0, r1, work, s)) {
                          return false;
                        }
                        s.firstColumn = c0;
                        place(s, l.bpp, r1 - r0, c1 - c0, dst, w.stride);
                        return true;
                      });
}

bool readJpegWindow(ImageHeader& h, SegmentReader& in, const ImageLayout& l,
                    const ImageMask& mask, const Window& w) {
  std::vector<unsigned char> work;
  return forEachBlock(
      l, w,
      [&](long long by, long long bx, long long r0, long long r1, long long c0, long long c1,
          unsigned char* dst) {
        const long long block = by * l.blockColumns + bx;
        if (mask.missing(block)) {
          // 0 whatever the pad value, as GDAL reads masked JPEG blocks.
          placePad(l, ImageMask(), SampleScale::of(h), r1 - r0, c1 - c0, dst, w.stride, work);
          return true;
        }
        // Lines r0 to r1 of the block's picture (the decoder skips what it
        // can of those above); its columns c0 to c1.
        const long long columns = l.validColumns(bx);
        long long workBytes = 0;
        // Every line down to r1 is decoded: the picture the data must hold.
        if (!checkedBufferSize({columns, r1 - r0, l.bpp}, "a JPEG block", workBytes,
                               &h.readFailure) ||
            !JpegCodec::plausible(columns * r1 * l.bpp, in.available())) {
          return false;
        }
        work.assign(static_cast<size_t>(workBytes), 255);
        const bool decoded =
            h.copyJPEGBlock(work.data(), static_cast<long long>(work.size()),
                            static_cast<int>(columns), 0, -static_cast<int>(r0),
                            static_cast<int>(block));
        BlockSamples s;
        s.data = work.data();
        s.mode = 'P';
        s.bands = l.bpp;
        s.rowStride = columns * l.bpp;
        s.firstColumn = c0;
        place(s, l.bpp, r1 - r0, c1 - c0, dst, w.stride);
        return decoded;
      });
}

bool readJpeg2000Window(ImageHeader& h, SegmentReader& in, const ImageLayout& l,
                        const ImageMask& mask, const Window& w) {
  Jpeg2000::Expected expected;
  expected.cols = l.cols;
  expected.rows = l.rows;
  expected.bands = l.bands;
  expected.nbpp = h.nbpp;
  expected.abpp = h.abpp;
  expected.signedSamples = SampleScale::of(h).isSigned();
  const long long start = mask.masked ? mask.dataStart : 0;
  const bool ok = Jpeg2000::decode(
      in, start, h.segmentLength - start, expected, w.x, w.y, w.width, w.height,
      [&](const Jpeg2000::Piece& piece) {
        BlockSamples s;
        s.data = piece.samples;
        s.mode = 'P';
        s.bands = l.bands;
        s.rowStride = piece.width * l.bands;
        s = withLut(s, l);
        place(s, l.bpp, piece.height, piece.width,
              w.dst + (piece.y - w.y) * w.stride + (piece.x - w.x) * l.bpp, w.stride);
      });
  if (!ok || mask.blockOffsets.empty()) return ok;
  std::vector<unsigned char> work;
  forEachBlock(l, w,
               [&](long long by, long long bx, long long r0, long long r1, long long c0,
                   long long c1, unsigned char* dst) {
                 if (mask.missing(by * l.blockColumns + bx)) {
                   placePad(l, mask, SampleScale::of(h), r1 - r0, c1 - c0, dst, w.stride, work);
                 }
                 return true;
               });
  return true;
}

// One band decoded block by block into 8-bit samples, a few rows at a time
// (a multiple of the 4-row kernels) so that the rows in hand stay small.
bool readDecodedBlocksWindow(BlockDecoder& decoder, const ImageLayout& l, const Window& w) {
  const long long ROWS_AT_ONCE = 64;
  std::vector<unsigned char> work;
  return forEachBlock(
      l, w,
      [&](long long by, long long bx, long long r0, long long r1, long long c0, long long c1,
          unsigned char* dst) {
        for (long long top = r0; top < r1;) {
          const long long bottom = std::min(r1, (top / ROWS_AT_ONCE + 1) * ROWS_AT_ONCE);
          if (!decoder.rows(by, bx, top, bottom, c0, c1, work)) return false;
          BlockSamples s;
          s.data = work.data();
          s.mode = 'P';
          s.rowStride = c1 - c0;
          s = withLut(s, l);
          place(s, l.bpp, bottom - top, c1 - c0, dst + (top - r0) * w.stride, w.stride);
          top = bottom;
        }
        return true;
      });
}

// The window read by the reader of the segment's coding (not JPEG).
bool readWindow(ImageHeader& h, Coding coding, SegmentReader& in, const ImageLayout& l,
                const ImageMask& mask, const Window& w) {
  if (coding == Coding::UNCOMPRESSED) return readUncompressedWindow(h, in, l, mask, w);
  if (coding == Coding::JPEG2000) return readJpeg2000Window(h, in, l, mask, w);
  const std::unique_ptr<BlockDecoder> decoder = BlockDecoder::open(h, in, l, mask);
  return decoder != nullptr && readDecodedBlocksWindow(*decoder, l, w);
}

// The layout and mask table of a segment read uncompressed, as JPEG 2000
// or block by block.
bool layoutAndMask(ImageHeader& h, Coding coding, SegmentReader& in, ImageLayout& l,
                   ImageMask& mask) {
  if (coding == Coding::UNCOMPRESSED) {
    if (!ImageLayout::uncompressed(h, l)) return false;
  } else if (coding == Coding::JPEG2000) {
    if (!ImageLayout::banded(h, l) || h.nbpp < 1 || h.nbpp > 16) return false;
  } else if (coding == Coding::BLOCKS) {
    if (!ImageLayout::banded(h, l) || l.bands != 1) return false;
  } else {
    return false;
  }
  return ImageMask::read(h.ic, in, maskEntries(l), mask);
}

// The message of a segment whose data the file holds only in part.
std::string shorterThanDeclared(SegmentReader& in, long long segmentLength) {
  return "the file is shorter than its header says: it holds " + std::to_string(in.available()) +
         " of the image's " + std::to_string(segmentLength) + " bytes of data";
}

// True when an unmasked uncompressed segment's data, as the file holds
// them, include every block with image pixels.
bool holdsEveryBlock(const ImageLayout& l, const ImageMask& mask, SegmentReader& in) {
  if (mask.masked) return true;  // each recorded block is checked as it is read
  const StoredUnits stored{l, mask};
  const long long last =
      stored.start(l.usedBlockRows() - 1, l.usedBlockColumns() - 1, l.mode == 'S' ? l.planes() - 1 : 0);
  return last >= 0 && last <= in.available() - l.unitBytes();
}

}  // namespace

bool ImageHeader::readImage() try {
  bufferWidth = ncols;
  bufferHeight = nrows;
  setWidthStep();
  delete[] imageData;
  imageData = nullptr;
  imageDataSize = 0;
  readFailure.clear();
  if (path.empty()) return false;
  SegmentReader in(*this);

  const Coding coding = codingOf(ic);
  bool ok = false;
  if (coding == Coding::JPEG) {
    if (ic == "C3" && format == JPEG && nbpr == 1 && nbpc == 1) {
      // The file's own stream, when the file holds all of it.
      long long length = in.available();
      if (length < segmentLength) readFailure = shorterThanDeclared(in, segmentLength);
      if (length <= 0 || length < segmentLength ||
          !checkedBufferSize({length}, "the image's JPEG stream", length, &readFailure)) {
        return false;
      }
      imageData = new (std::nothrow) unsigned char[static_cast<size_t>(length)];
      if (imageData == nullptr) return false;
      in.readAt(0, imageData, length);
      imageDataSize = length;
      if (JpegCodec::precision(imageData, static_cast<size_t>(length)) <= 8) return true;
      // A stream of 12-bit samples, which few JPEG decoders take: decoded
      // and coded again with 8-bit samples below.
      delete[] imageData;
      imageData = nullptr;
      imageDataSize = 0;
    }
    ok = readAllJPEGBlocksRGB();
  } else {
    ImageLayout l;
    ImageMask mask;
    if (!layoutAndMask(*this, coding, in, l, mask)) return false;
    if (coding == Coding::UNCOMPRESSED && !holdsEveryBlock(l, mask, in)) {
      readFailure = shorterThanDeclared(in, segmentLength);
      return false;
    }
    if (coding == Coding::BLOCKS && !BlockDecoder::plausible(l.pixelBytes(), in.available())) {
      readFailure = "the whole image needs " + std::to_string(l.pixelBytes()) +
                    " bytes, more than its coded data could hold";
      return false;
    }
    long long bytes = 0;
    if (!checkedBufferSize({l.rows, l.cols, l.bpp}, "the whole image", bytes, &readFailure)) {
      return false;
    }
    imageData = new (std::nothrow) unsigned char[static_cast<size_t>(bytes)];
    if (imageData == nullptr) {
      readFailure = "the whole image: " + std::to_string(bytes) + " bytes could not be allocated";
      return false;
    }
    imageDataSize = bytes;
    const Window w{0, 0, l.cols, l.rows, imageData, l.cols * l.bpp, l.bpp};
    ok = readWindow(*this, coding, in, l, mask, w);
  }
  if (imageData != nullptr) {
    if (format == JPEG) {
      compressBufferInPlace(bufferWidth, bufferHeight, imageData, &imageDataSize);
    } else if (format == OPENCV) {
      imageDataToOpenCV();
    }
  }
  if (!ok && readFailure.empty() && in.available() < segmentLength) {
    readFailure = shorterThanDeclared(in, segmentLength);
  }
  return ok;
} catch (const std::bad_alloc&) {
  // A work buffer the checked sizes allow that memory cannot give (a
  // 32-bit process holds little beside them).
  readFailure = "out of memory while reading the image";
  return false;
}

bool ImageHeader::readImageChip(int x, int y, int width, int height) try {
  bufferWidth = width;
  bufferHeight = height;
  setWidthStep();
  delete[] imageData;
  imageData = nullptr;
  imageDataSize = 0;
  readFailure.clear();
  const int bpp = getBPP();
  if (width < 1 || height < 1) return false;
  long long size = 0;
  if (!checkedBufferSize({width, height, bpp}, "the chip", size, &readFailure)) return false;
  imageData = new (std::nothrow) unsigned char[static_cast<size_t>(size)];
  if (imageData == nullptr) {
    readFailure = "the chip: " + std::to_string(size) + " bytes could not be allocated";
    return false;
  }
  imageDataSize = size;
  std::memset(imageData, 255, static_cast<size_t>(size));
  if (path.empty()) return false;
  SegmentReader in(*this);

  const Coding coding = codingOf(ic);
  ImageLayout l;
  ImageMask mask;
  bool ok = coding == Coding::JPEG
                ? ImageLayout::grid(*this, l) &&
                      ImageMask::read(ic, in, l.blockColumns * l.blockRows, mask) &&
                      parseJPEGHeaders()
                : layoutAndMask(*this, coding, in, l, mask);
  // The part of the chip inside the image.
  const long long stride = static_cast<long long>(width) * bpp;
  const long long x0 = std::max<long long>(0, x);
  const long long y0 = std::max<long long>(0, y);
  const long long x1 = std::min<long long>(static_cast<long long>(x) + width, l.cols);
  const long long y1 = std::min<long long>(static_cast<long long>(y) + height, l.rows);
  if (ok && x0 < x1 && y0 < y1) {
    const Window w{x0, y0, x1 - x0, y1 - y0, imageData + (y0 - y) * stride + (x0 - x) * bpp,
                   stride, bpp};
    ok = coding == Coding::JPEG ? readJpegWindow(*this, in, l, mask, w)
                                : readWindow(*this, coding, in, l, mask, w);
  }
  if (format == JPEG) {
    compressBufferInPlace(width, height, imageData, &imageDataSize);
  } else if (format == OPENCV) {
    imageDataToOpenCV();
  }
  if (!ok && readFailure.empty() && in.available() < segmentLength) {
    readFailure = shorterThanDeclared(in, segmentLength);
  }
  return ok;
} catch (const std::bad_alloc&) {
  // A work buffer the checked sizes allow that memory cannot give (a
  // 32-bit process holds little beside them).
  readFailure = "out of memory while reading the chip";
  return false;
}

// ---- Un-blocking of data in memory ----

void ImageHeader::copyImageDataToBuffer(unsigned char* blocked, unsigned char* pixels) {
  if (imode == 'B') {
    readInterleavedByBlock(blocked, pixels);
  } else if (imode == 'P') {
    readInterleavedByPixel(blocked, pixels);
  }
}

void ImageHeader::readInterleavedByBlock(unsigned char* blocked, unsigned char* pixels) {
  readInterleavedByBlock(blocked, pixels, 0, 0, nbpr, nbpc);
}

void ImageHeader::readInterleavedByPixel(unsigned char* blocked, unsigned char* pixels) {
  readInterleavedByPixel(blocked, pixels, 0, 0, nbpr, nbpc);
}

void ImageHeader::readInterleavedByBlock(unsigned char* blocked, unsigned char* pixels,
                                         int firstColumn, int firstRow, int columns, int rows) {
  unblock(*this, blocked, pixels, 'B', firstColumn, firstRow, columns, rows);
}

void ImageHeader::readInterleavedByPixel(unsigned char* blocked, unsigned char* pixels,
                                         int firstColumn, int firstRow, int columns, int rows) {
  unblock(*this, blocked, pixels, 'P', firstColumn, firstRow, columns, rows);
}

void ImageHeader::IBB2RGB(unsigned char* block, unsigned char* out, int blockColumn, int blockRow) {
  blockToPicture(*this, block, out, 'B', blockColumn, blockRow);
}

void ImageHeader::IBP2RGB(unsigned char* block, unsigned char* out, int blockColumn, int blockRow) {
  blockToPicture(*this, block, out, 'P', blockColumn, blockRow);
}

// ---- 16-bit samples ----

void ImageHeader::readAndConvert16BitData(DataReader* source, unsigned char* out, long long count) {
  if (out == nullptr || count <= 0) return;
  const long long CHUNK = 32768;
  std::vector<unsigned char> raw(static_cast<size_t>(2 * std::min(count, CHUNK)));
  // 16-bit samples whatever NBPP says; signed as PVTYPE says.
  const SampleScale scale(16, abpp, SampleScale::of(*this).isSigned());
  for (long long done = 0; done < count;) {
    const long long n = std::min(count - done, CHUNK);
    long long got = 0;
    if (source != nullptr) {
      source->read(raw.data(), 2 * n);
      got = std::max(0LL, std::min(2 * n, source->count()));
    }
    std::fill(raw.begin() + got, raw.begin() + 2 * n, static_cast<unsigned char>(0));
    convert16(raw.data(), out + done, n, scale);
    done += n;
  }
}

void ImageHeader::readAndConvert16BitData(unsigned char* out) {
  readAndConvert16BitData(reader, out, imageDataSize);
}
