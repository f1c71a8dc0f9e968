#pragma once
// The image data mask table of a masked segment (IC "NM", "M3", "M8"; NITF
// MIL-STD-2500C): where each block's data begin, which blocks are not
// recorded, and the pad pixel value. Used by the image-data readers only.
#include <vector>

#include "ImageLayout.h"

namespace vuziza_nitf {

struct ImageMask {
  // Size of IMDATOFF, BMRLNTH, TMRLNTH and TPXCDLNTH.
  static constexpr long long FIXED_BYTES = 10;
  static constexpr unsigned long long NOT_RECORDED = 0xFFFFFFFFULL;

  bool masked = false;       // IC "NM" or beginning with "M"
  long long dataStart = 0;   // IMDATOFF: the blocks' data from the start of the segment's data
  bool hasPad = false;       // TPXCDLNTH is not 0
  unsigned padValue = 0;     // TPXCD
  // Per block (per band block with IMODE "S"), in block order: the offset of
  // its data from dataStart, or -1 when not recorded. Empty when the table
  // has no block mask (BMRLNTH 0): the blocks are then stored in order.
  std::vector<long long> blockOffsets;

  // True when `ic` names a masked coding.
  static bool isMasked(const std::string& ic) {
    return ic == "NM" || (ic.size() == 2 && ic[0] == 'M');
  }

  // Reads the table at the start of the segment's data for `entries`
  // blocks. Without a mask (IC not masked) leaves `mask` unmasked and
  // returns true. False for a table the data cannot hold or that points
  // outside them.
  static bool read(const std::string& ic, SegmentReader& in, long long entries, ImageMask& mask) {
    mask = ImageMask();
    if (!isMasked(ic)) return true;
    mask.masked = true;
    const long long available = in.available();
    unsigned char fixed[FIXED_BYTES];
    if (entries < 1 || !in.readAt(0, fixed, FIXED_BYTES)) return false;
    const long long imdatoff = static_cast<long long>(be32(fixed));
    const unsigned bmrlnth = be16(fixed + 4);
    const unsigned tmrlnth = be16(fixed + 6);
    const unsigned tpxcdlnth = be16(fixed + 8);
    if ((bmrlnth != 0 && bmrlnth != 4) || (tmrlnth != 0 && tmrlnth != 4) || tpxcdlnth > 16) {
      return false;
    }
    long long at = FIXED_BYTES;
    if (tpxcdlnth > 0) {
      // The pad value in whole bytes (MIL-STD-2500C: TPXCDLNTH bits,
      // stored in (TPXCDLNTH + 7) / 8 bytes).
      const long long padBytes = (tpxcdlnth + 7) / 8;
      unsigned char pad[2] = {0, 0};
      if (!in.readAt(at, pad, padBytes)) return false;
      mask.hasPad = true;
      mask.padValue = padBytes == 2 ? be16(pad) : pad[0];
      at += padBytes;
    }
    if (imdatoff < at || imdatoff > available) return false;
    mask.dataStart = imdatoff;
    if (bmrlnth == 4) {
      if (entries > (available - at) / 4) return false;
      std::vector<unsigned char> table(static_cast<size_t>(4 * entries));
      if (!in.readAt(at, table.data(), 4 * entries)) return false;
      mask.blockOffsets.resize(static_cast<size_t>(entries));
      for (long long k = 0; k < entries; ++k) {
        const unsigned long long v = be32(table.data() + 4 * k);
        mask.blockOffsets[static_cast<size_t>(k)] =
            v == NOT_RECORDED ? -1 : static_cast<long long>(v);
      }
    }
    return true;
  }

  // The offset of block `index` from the start of the segment's data, given
  // the bytes of one block stored in order; -1 when it is not recorded.
  long long blockStart(long long index, long long blockBytes) const {
    if (blockOffsets.empty()) return dataStart + index * blockBytes;
    if (index < 0 || index >= static_cast<long long>(blockOffsets.size())) return -1;
    const long long offset = blockOffsets[static_cast<size_t>(index)];
    return offset < 0 ? -1 : dataStart + offset;
  }

  // True when block `index` is not recorded.
  bool missing(long long index) const {
    return !blockOffsets.empty() && index >= 0 &&
           index < static_cast<long long>(blockOffsets.size()) &&
           blockOffsets[static_cast<size_t>(index)] < 0;
  }

 private:
  static unsigned be16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
  static unsigned long long be32(const unsigned char* p) {
    return static_cast<unsigned long long>(be16(p)) << 16 | be16(p + 2);
  }
};

}  // namespace vuziza_nitf
