#pragma once
// Vector-quantised image data (IC "C4", and "M4" after its mask table;
// MIL-STD-188-199, as CADRG frames carry it): each block is a grid of 4 x 4
// pixel kernels, each kernel one 12-bit code, most significant bit first,
// row by row; code c puts row t of its kernel from compression look-up
// table t + 1 (four 8-bit values per record). The tables are found through
// the location section of the segment's RPFIMG extension (offsets from the
// start of the file) and must lie in the segment's data. The samples are
// colour-table indices: through the band's look-up table for IREP
// "RGB/LUT". Internal to the library.
#include <memory>

#include "BlockDecoder.h"

namespace vuziza_nitf {

class VectorQuantised {
 public:
  // Pixels per kernel edge.
  static constexpr long long KERNEL = 4;
  // Bits per kernel code.
  static constexpr long long CODE_BITS = 12;
  // Look-up tables: one per kernel row.
  static constexpr int TABLES = 4;

  // The decoder of a "C4" or "M4" segment (see BlockDecoder::open); null
  // when the tables cannot be found or read, or the block size is not a
  // whole number of kernels.
  static std::unique_ptr<BlockDecoder> open(ImageHeader& h, SegmentReader& in,
                                            const ImageLayout& l, const ImageMask& mask);
};

}  // namespace vuziza_nitf
