// JPEG-compressed image segments (IC "C3", masked "M3"): the block tables, block
// decoding, and JPEG compression of a pixel buffer.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "../io/BufferSize.h"
#include "ImageHeader.h"
#include "ImageLayout.h"
#include "ImageMask.h"

using vuziza_nitf::ImageLayout;
using vuziza_nitf::ImageMask;
using vuziza_nitf::SegmentReader;
using zel::internal::checkedBufferSize;
#include "JpegBlocks.h"

namespace {

const unsigned char EOI = 0xD9;
const unsigned char SOI = 0xD8;
const unsigned char MARKER = 0xFF;

// Block separators: EOI, 0, 2, 4, 6 or 8 zero bytes, SOI.
const int MAX_SEPARATOR_ZEROS = 8;
const int LONGEST_SEPARATOR = 2 + MAX_SEPARATOR_ZEROS + 2;

// Bytes read at a time by the block scan.
const int SCAN_CHUNK = 2048;
// The tail of a segment searched for the final EOI.
const int TAIL = 10;

// Quality of the JPEG streams the library writes.
const int JPEG_QUALITY = 75;

// What follows an FF D9 at p[0..avail): the number of zeros before an
// FF D8 when they form a separator, -1 when they do not, -2 when the bytes
// end before that is known.
int separatorAt(const unsigned char* p, long long avail) {
  int z = 0;
  while (z <= MAX_SEPARATOR_ZEROS && 2 + z < avail && p[2 + z] == 0) ++z;
  if (2 + z >= avail) return -2;
  if (z > MAX_SEPARATOR_ZEROS || z % 2 != 0 || p[2 + z] != MARKER) return -1;
  if (3 + z >= avail) return -2;
  return p[3 + z] == SOI ? z : -1;
}

}  // namespace

bool ImageHeader::findNext(const unsigned char* data, int count, int& position, int& zeros) {
  static const unsigned char patterns[5][LONGEST_SEPARATOR] = {
      {MARKER, EOI, MARKER, SOI},
      {MARKER, EOI, 0, 0, MARKER, SOI},
      {MARKER, EOI, 0, 0, 0, 0, MARKER, SOI},
      {MARKER, EOI, 0, 0, 0, 0, 0, 0, MARKER, SOI},
      {MARKER, EOI, 0, 0, 0, 0, 0, 0, 0, 0, MARKER, SOI},
  };
  for (int k = 0; k < 5; ++k) {
    const int found = search(data, count, patterns[k], 4 + 2 * k);
    if (found >= 0) {
      position = found;
      zeros = 2 * k;
      return true;
    }
  }
  position = -1;
  zeros = 0;
  return false;
}

namespace {

// The block tables of a masked JPEG segment (IC "M3") from its mask table:
// each recorded block runs to the start of the next one in the data (or to
// the end of the data, `length` bytes); blocks not recorded keep -1.
bool tablesFromMask(const ImageMask& mask, long long length, std::vector<long long>& starts,
                    std::vector<long long>& ends) {
  std::vector<long long> sorted;
  for (size_t k = 0; k < starts.size(); ++k) {
    const long long start = mask.blockStart(static_cast<long long>(k), 0);
    if (start < 0) continue;
    if (start >= length) return false;
    starts[k] = start;
    sorted.push_back(start);
  }
  std::sort(sorted.begin(), sorted.end());
  for (size_t k = 0; k < starts.size(); ++k) {
    if (starts[k] < 0) continue;
    const auto next = std::upper_bound(sorted.begin(), sorted.end(), starts[k]);
    ends[k] = (next == sorted.end() ? length : *next) - 2;
  }
  return true;
}

}  // namespace

bool ImageHeader::parseJPEGHeaders() {
  if (ic != "C3" && ic != "M3") return false;
  if (!blockStarts.empty() && blockStarts.size() == blockEnds.size()) return true;
  ImageLayout grid;
  if (!ImageLayout::grid(*this, grid)) return false;
  SegmentReader in(*this);
  const long long blocks = grid.blockColumns * grid.blockRows;
  long long tableBytes = 0;
  if (!checkedBufferSize({blocks, 2 * static_cast<long long>(sizeof(long long))},
                         "the JPEG block tables", tableBytes, &readFailure)) {
    return false;
  }
  std::vector<long long> starts;
  std::vector<long long> ends;
  if (ic == "M3") {
    ImageMask mask;
    // Every recorded block has 4 bytes in the mask table.
    if (blocks > in.available() / 4 || !ImageMask::read(ic, in, blocks, mask) ||
        mask.blockOffsets.empty()) {
      return false;
    }
    starts.assign(static_cast<size_t>(blocks), -1);
    ends.assign(static_cast<size_t>(blocks), -1);
    if (!tablesFromMask(mask, segmentLength, starts, ends)) return false;
    blockStarts.swap(starts);
    blockEnds.swap(ends);
    return true;
  }
  const long long length = in.available();
  // Every block is a stream of at least SOI and EOI.
  if (length < TAIL || blocks > length / 4) return false;
  starts.assign(static_cast<size_t>(blocks), -1);
  ends.assign(static_cast<size_t>(blocks), -1);
  starts[0] = 0;

  // The separators in order of position. The window keeps the last
  // LONGEST_SEPARATOR - 1 bytes of the previous chunk, so a separator that
  // straddles two chunks is seen whole.
  const int carry = LONGEST_SEPARATOR - 1;
  std::vector<unsigned char> window(static_cast<size_t>(carry + SCAN_CHUNK));
  long long windowStart = 0;  // data offset of window[0]
  long long held = 0;         // bytes in the window
  long long next = 0;         // data offset of the next byte to read
  long long searchFrom = 0;   // data offset where the next separator may begin
  long long block = 0;
  while (block < blocks - 1 && next < length) {
    if (held > carry) {
      std::memmove(window.data(), window.data() + (held - carry), static_cast<size_t>(carry));
      windowStart += held - carry;
      held = carry;
    }
    const long long n = std::min<long long>(SCAN_CHUNK, length - next);
    in.readAt(next, window.data() + held, n);
    held += n;
    next += n;
    const bool atEnd = next >= length;
    const unsigned char* w = window.data();
    for (long long k = std::max(0LL, searchFrom - windowStart); k + 1 < held && block < blocks - 1;
         ++k) {
      const void* hit = std::memchr(w + k, MARKER, static_cast<size_t>(held - k - 1));
      if (hit == nullptr) break;
      k = static_cast<const unsigned char*>(hit) - w;
      if (w[k + 1] != EOI) continue;
      const int zeros = separatorAt(w + k, held - k);
      if (zeros == -2 && !atEnd) break;  // seen again with the next chunk
      if (zeros < 0) continue;
      const long long at = windowStart + k;
      ends[static_cast<size_t>(block)] = at;
      starts[static_cast<size_t>(block + 1)] = at + 2 + zeros;
      ++block;
      searchFrom = at + 2;
    }
  }

  // The last block ends at the last FF of the segment's final bytes; in a
  // file cut short it has no end.
  if (in.available() >= segmentLength) {
    unsigned char tail[TAIL];
    in.readAt(length - TAIL, tail, TAIL);
    long long end = length - TAIL;
    for (int k = TAIL - 1; k >= 1; --k) {
      if (tail[k] == MARKER) {
        end = length - TAIL + k;
        break;
      }
    }
    ends[static_cast<size_t>(blocks - 1)] = end;
  }
  blockStarts.swap(starts);
  blockEnds.swap(ends);
  return true;
}

bool ImageHeader::copyJPEGBlock(unsigned char* out, long long outSize, int width, int x, int y,
                                int block) {
  ImageLayout grid;
  if (!ImageLayout::grid(*this, grid) || !parseJPEGHeaders()) return false;
  if (block < 0 || block >= static_cast<long long>(blockStarts.size())) return false;
  const long long start = blockStarts[static_cast<size_t>(block)];
  const long long end = blockEnds[static_cast<size_t>(block)];
  if (start < 0 || end < start) return false;
  SegmentReader in(*this);
  long long length = 0;
  // A masked block runs to the next block's start, which may be far beyond
  // its stream: it is read no further than its picture can need. A C3
  // block's end is its own EOI marker.
  const long long most = ic == "M3"
                             ? JpegCodec::maxStreamBytes(grid.blockWidth * grid.blockHeight * 3)
                             : end - start + 2;
  if (!checkedBufferSize({std::min({end - start + 2, in.available() - start, most})},
                         "a JPEG block's stream", length, &readFailure) ||
      length <= 0) {
    return false;
  }
  std::vector<unsigned char> stream(static_cast<size_t>(length));
  in.readAt(start, stream.data(), length);
  JpegCodec::Placement placement;
  placement.out = out;
  placement.outSize = outSize;
  placement.width = width;
  placement.x = x;
  placement.y = y;
  return JpegCodec::decode(stream.data(), stream.size(), getBPP(), placement, grid.blockWidth,
                           grid.blockHeight, abpp);
}

bool ImageHeader::readAllJPEGBlocksRGB() {
  SegmentReader in(*this);
  ImageLayout l;
  if (!ImageLayout::grid(*this, l) || !parseJPEGHeaders()) return false;
  // Bounded by the data the file holds (the picture may be larger than one
  // stream's MAX_SAMPLES: it is decoded block by block).
  long long bytes = 0;
  if (!checkedBufferSize({l.rows, l.cols, l.bpp}, "the whole image", bytes, &readFailure) ||
      bytes / 1024 > in.available()) {
    return false;
  }
  delete[] imageData;
  imageDataSize = 0;
  imageData = new (std::nothrow) unsigned char[static_cast<size_t>(bytes)]();
  if (imageData == nullptr) {
    readFailure = "the whole image: " + std::to_string(bytes) + " bytes could not be allocated";
    return false;
  }
  imageDataSize = bytes;
  ImageMask mask;
  if (!ImageMask::read(ic, in, l.blockColumns * l.blockRows, mask)) return false;
  bool ok = true;
  for (long long i = 0; i < l.usedBlockRows(); ++i) {
    for (long long j = 0; j < l.usedBlockColumns(); ++j) {
      // A block not recorded reads as 0 (the buffer's value), as GDAL
      // reads masked JPEG blocks whatever the pad value.
      if (mask.missing(i * l.blockColumns + j)) continue;
      if (!copyJPEGBlock(imageData, imageDataSize, ncols, static_cast<int>(j * l.blockWidth),
                         static_cast<int>(i * l.blockHeight),
                         static_cast<int>(i * l.blockColumns + j))) {
        ok = false;
      }
    }
  }
  return ok;
}

bool ImageHeader::compressBufferInPlace(int width, int height, unsigned char*& buffer,
                                        long long* size) {
  const int bpp = getBPP();
  if ((bpp != 1 && bpp != 3) || buffer == nullptr || size == nullptr || width < 1 || height < 1) {
    return false;
  }
  long long pictureBytes = 0;
  if (!checkedBufferSize({width, height, bpp}, "the picture to compress", pictureBytes) ||
      *size < pictureBytes) {
    return false;
  }
  std::vector<unsigned char> stream;
  if (!JpegCodec::encode(buffer, width, height, bpp, JPEG_QUALITY, stream)) return false;
  unsigned char* exact = new (std::nothrow) unsigned char[stream.size()];
  if (exact == nullptr) return false;
  std::memcpy(exact, stream.data(), stream.size());
  delete[] buffer;
  buffer = exact;
  *size = static_cast<long long>(stream.size());
  return true;
}

void ImageHeader::compressAndStoreRGBImageFromDisk() {
  ImageLayout l;
  if (imageData == nullptr || !ImageLayout::uncompressed(*this, l)) return;
  // The buffer must hold all NBPR x NBPC blocks of 8-bit samples.
  const long long blockSamples = l.blockSamples();
  if (l.blockColumns * l.blockRows > imageDataSize / blockSamples) return;
  long long pictureBytes = 0;
  if (!checkedBufferSize({l.rows, l.cols, l.bpp}, "the picture to compress", pictureBytes)) return;
  std::vector<unsigned char> pixels(static_cast<size_t>(pictureBytes));
  copyImageDataToBuffer(imageData, pixels.data());
  std::vector<unsigned char> stream;
  if (!JpegCodec::encode(pixels.data(), ncols, nrows, l.bpp, JPEG_QUALITY, stream)) return;
  unsigned char* exact = new (std::nothrow) unsigned char[stream.size()];
  if (exact == nullptr) return;
  std::memcpy(exact, stream.data(), stream.size());
  delete[] imageData;
  imageData = exact;
  imageDataSize = static_cast<long long>(stream.size());
}
