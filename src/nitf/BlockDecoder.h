#pragma once
// Decoders of image data coded one block at a time into one band of 8-bit
// samples (bi-level "C1"/"M1", vector-quantised "C4"/"M4"). The pixel
// readers (ImageData.cpp) visit the blocks a window touches and place the
// rows each decoder hands back. Internal to the library.
#include <memory>
#include <vector>

#include "ImageLayout.h"
#include "ImageMask.h"

namespace vuziza_nitf {

class BlockDecoder {
 public:
  virtual ~BlockDecoder() = default;

  // The part of block (block row i, block column j) in rows [r0, r1) and
  // columns [c0, c1) as 8-bit samples into `out`, resized to
  // (r1 - r0) x (c1 - c0), rows c1 - c0 apart. The block lies in the grid,
  // 0 <= r0 < r1 <= blockHeight and 0 <= c0 < c1 <= blockWidth. False when
  // the data of the block are missing from the file or do not decode.
  virtual bool rows(long long i, long long j, long long r0, long long r1, long long c0,
                    long long c1, std::vector<unsigned char>& out) = 0;

  // The decoder of segment `h` (IC "C1", "M1", "C4" or "M4") whose layout
  // and mask table are `l` and `mask` (both outlive the decoder, as does
  // `in`); null when the segment's coding is another, its parameters or
  // tables cannot be decoded, or the library was built without the codec.
  static std::unique_ptr<BlockDecoder> open(ImageHeader& h, SegmentReader& in,
                                            const ImageLayout& l, const ImageMask& mask);

  // True when a picture of `pictureBytes` can honestly come from
  // `dataBytes` bytes of block-coded data: at most 1 MiB plus 8,192 pixels
  // (of up to three samples) per byte, the most T.4 code expands (see
  // BiLevel::maxPackedBytes); vector-quantised data expand 10.7 times.
  static bool plausible(long long pictureBytes, long long dataBytes);
};

}  // namespace vuziza_nitf
