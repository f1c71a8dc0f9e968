#pragma once
// Sequential JPEG streams (ITU-T T.81: baseline and extended sequential DCT,
// Huffman coding) of 8- or 12-bit samples, decoded without libjpeg: the
// system's libjpeg decodes 8-bit samples only, and NITF JPEG blocks (IC
// "C3", "M3", MIL-STD-188-198A) may hold 12-bit ones.
//
// The picture is computed as the IJG library computes it (its integer
// inverse DCT, "fancy" upsampling of 2:1 chroma, YCbCr to RGB through its
// fixed-point tables), so that GDAL, which decodes 12-bit streams with the
// IJG code, reads the same samples.
//
// Every length and count in the stream is checked before it is used; memory
// stays within a few rows of blocks for a stream of one scan (MAX_BUFFERED
// bytes for one of several scans), and time within the picture's blocks.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vuziza_nitf {

class SequentialJpeg {
 public:
  // The most a stream of several scans (each holding some components) may
  // buffer: the whole picture's components are kept until the last scan.
  static constexpr long long MAX_BUFFERED = 256LL << 20;

  // The natural (row by row) index of the k-th coefficient in zigzag order
  // (T.81 figure A.6): DQT segments and coded blocks list them in that order.
  static constexpr int ZIGZAG_TO_NATURAL[64] = {
      0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
      41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
      30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

  // The sample precision (bits, from the frame header) of the first frame
  // of data[0, size), or 0 when no frame header comes before the first scan.
  static int precision(const unsigned char* data, std::size_t size);

  // Receives line `line` (0 = top) of the decoded picture: `width` pixels of
  // the requested number of samples each (0 .. 2^precision - 1). Returns
  // false to stop decoding (the decode then counts as complete).
  using LineSink =
      std::function<bool(long long line, const std::uint16_t* samples, long long width)>;

  // Decodes data[0, size), from its SOI marker, into lines of `components`
  // samples a pixel (1: grey, the luminance of a colour picture; 3: RGB, a
  // grey picture's sample repeated). False for a stream this decoder does
  // not take (progressive, lossless or arithmetic coding, a frame of 2 or 4
  // components, fractional sampling), a corrupt one, one cut short before
  // its EOI marker, or a picture wider than maxWidth, higher than maxHeight
  // or of more than maxSamples samples. Lines decoded before a failure have
  // been handed to the sink. Lines above `firstLine` are not handed over,
  // and the blocks only they need are not transformed (a chip's rows).
  static bool decode(const unsigned char* data, std::size_t size, int components,
                     long long maxWidth, long long maxHeight, long long maxSamples,
                     const LineSink& sink, long long firstLine = 0);
};

}  // namespace vuziza_nitf
