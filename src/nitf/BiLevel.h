#pragma once
// Bi-level image data (IC "C1", and "M1" after its mask table): each block
// coded with ITU-T T.4 (Group 3 fax), one-dimensional (COMRAT "1D") or
// two-dimensional (COMRAT "2DS", "2DH"), decoded with libtiff's fax decoder
// through a TIFF held in memory. Internal to the library: without libtiff at
// build time available() is false and every decode fails.
//
// libtiff's messages are not printed (handlers of the one TIFF handle, no
// process-wide state is changed); its errors fail the decode.
#include <vector>

namespace vuziza_nitf {

class BiLevel {
 public:
  // Most bytes of code of one block (a TIFF strip's count is 32-bit).
  static constexpr long long MAX_CODED_BYTES = (1LL << 31) - 2048;

  // True when the library was built with libtiff.
  static bool available();

  // Largest packed picture (bytes) decoded from `codedBytes` bytes of code:
  // a T.4 row costs at least one bit (a two-dimensional row with no change),
  // 13 with the end-of-line code every row carries, so honest data never
  // expand by more than a width's worth per bit. Bounded here at 1 MiB plus
  // 1,024 bytes per coded byte, enough for rows up to 8,192 pixels wide.
  static long long maxPackedBytes(long long codedBytes);

  // Decodes `length` bytes of T.4 code at `coded` into width x height
  // pixels, packed eight to a byte from the most significant bit, rows
  // (width + 7) / 8 bytes apart, a set bit black (as GDAL reads it: 1).
  // False for sizes outside 1 .. MAX_CODED_BYTES, a picture above
  // maxPackedBytes(length), code libtiff rejects, or without libtiff.
  static bool decode(const unsigned char* coded, long long length, long long width,
                     long long height, bool twoDimensional, std::vector<unsigned char>& packed);
};

}  // namespace vuziza_nitf
