// The choice of block decoder by IC, and the bi-level blocks: the coded
// bytes of each block found in the data, decoded by BiLevel, expanded to
// one byte (0 or 1) per pixel for the rows asked.
#include "BlockDecoder.h"

#include <algorithm>
#include <cstring>

#include "BiLevel.h"
#include "VectorQuantised.h"

namespace vuziza_nitf {

namespace {

// The eight pixels (0 or 1, most significant bit first) of each byte of
// packed bi-level rows.
struct BitExpansion {
  unsigned char pixels[256][8];
  constexpr BitExpansion() : pixels() {
    for (int v = 0; v < 256; ++v) {
      for (int k = 0; k < 8; ++k) pixels[v][k] = static_cast<unsigned char>((v >> (7 - k)) & 1);
    }
  }
};
constexpr BitExpansion BITS;

// Expands `width` packed pixels from `in` into one byte each at `out`.
void expandRow(const unsigned char* in, long long width, unsigned char* out) {
  const long long whole = width / 8;
  for (long long b = 0; b < whole; ++b) std::memcpy(out + 8 * b, BITS.pixels[in[b]], 8);
  if (width > 8 * whole) {
    std::memcpy(out + 8 * whole, BITS.pixels[in[whole]], static_cast<size_t>(width - 8 * whole));
  }
}

class BiLevelBlocks : public BlockDecoder {
 public:
  BiLevelBlocks(ImageHeader& h, SegmentReader& in, const ImageLayout& l, const ImageMask& mask)
      : in_(in), l_(l), mask_(mask), twoDimensional_(!h.comrat.empty() && h.comrat[0] == '2') {
    // The starts of the recorded blocks, in file order: a block's code runs
    // to the next start (or to the end of the data).
    for (long long offset : mask_.blockOffsets) {
      if (offset >= 0) starts_.push_back(mask_.dataStart + offset);
    }
    std::sort(starts_.begin(), starts_.end());
  }

  bool rows(long long i, long long j, long long r0, long long r1, long long c0, long long c1,
            std::vector<unsigned char>& out) override {
    const long long width = c1 - c0;
    const long long index = i * l_.blockColumns + j;
    if (mask_.missing(index)) {
      out.assign(static_cast<size_t>((r1 - r0) * width),
                 static_cast<unsigned char>(mask_.hasPad ? mask_.padValue & 1 : 0));
      return true;
    }
    if (index != decodedIndex_ && !decode(index)) return false;
    // Whole bytes from the one holding column c0.
    const long long rowBytes = (l_.blockWidth + 7) / 8;
    const long long skip = c0 % 8;
    row_.resize(static_cast<size_t>(width + skip + 8));
    out.resize(static_cast<size_t>((r1 - r0) * width));
    for (long long r = r0; r < r1; ++r) {
      expandRow(packed_.data() + r * rowBytes + c0 / 8, width + skip, row_.data());
      std::memcpy(out.data() + (r - r0) * width, row_.data() + skip, static_cast<size_t>(width));
    }
    return true;
  }

 private:
  // Decodes block `index` into packed_.
  bool decode(long long index) {
    decodedIndex_ = -1;
    long long start = -1;
    long long end = in_.available();
    if (!mask_.blockOffsets.empty()) {
      start = mask_.blockStart(index, 0);
      const auto next = std::upper_bound(starts_.begin(), starts_.end(), start);
      if (next != starts_.end()) end = *next;
    } else if (l_.blockColumns * l_.blockRows == 1) {
      start = mask_.masked ? mask_.dataStart : 0;  // one block: all the data
    }
    if (start < 0 || start >= end || end - start > BiLevel::MAX_CODED_BYTES) return false;
    coded_.resize(static_cast<size_t>(end - start));
    if (!in_.readAt(start, coded_.data(), end - start)) return false;
    if (!BiLevel::decode(coded_.data(), end - start, l_.blockWidth, l_.blockHeight,
                         twoDimensional_, packed_)) {
      return false;
    }
    decodedIndex_ = index;
    return true;
  }

  SegmentReader& in_;
  const ImageLayout& l_;
  const ImageMask& mask_;
  const bool twoDimensional_;
  std::vector<long long> starts_;
  std::vector<unsigned char> coded_;
  std::vector<unsigned char> packed_;
  std::vector<unsigned char> row_;
  long long decodedIndex_ = -1;
};

}  // namespace

std::unique_ptr<BlockDecoder> BlockDecoder::open(ImageHeader& h, SegmentReader& in,
                                                 const ImageLayout& l, const ImageMask& mask) {
  if (l.bands != 1) return nullptr;
  if (h.ic == "C1" || h.ic == "M1") {
    if (!BiLevel::available() || h.nbpp != 1) return nullptr;
    return std::make_unique<BiLevelBlocks>(h, in, l, mask);
  }
  if (h.ic == "C4" || h.ic == "M4") {
    if (h.nbpp != 8) return nullptr;
    return VectorQuantised::open(h, in, l, mask);
  }
  return nullptr;
}

bool BlockDecoder::plausible(long long pictureBytes, long long dataBytes) {
  const long long BASE = 1LL << 20;
  const long long PER_BYTE = 8192 * 3;
  if (pictureBytes <= BASE) return true;
  return dataBytes > 0 && (pictureBytes - BASE) / PER_BYTE < dataBytes;
}

}  // namespace vuziza_nitf
