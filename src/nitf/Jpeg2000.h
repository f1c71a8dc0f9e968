#pragma once
// JPEG 2000 image data (IC "C8", and "M8" after its mask table): one
// codestream (ISO/IEC 15444-1), bare or in a JP2 file's codestream box, in
// the segment's data, decoded with OpenJPEG. Internal to the library: no public header includes this one,
// and without OpenJPEG at build time available() is false and every decode
// fails.
//
// The codestream must describe the image the subheader declares (size and
// number of components, no subsampling, at most 16 bits per sample), so
// memory stays bounded by that image. OpenJPEG's messages are not printed;
// its errors fail the decode. It runs on the caller's thread only.
#include <functional>

#include "ImageLayout.h"

namespace vuziza_nitf {

class Jpeg2000 {
 public:
  // True when the library was built with OpenJPEG.
  static bool available();

  // What the subheader declares.
  struct Expected {
    long long cols = 0;   // NCOLS
    long long rows = 0;   // NROWS
    long long bands = 0;  // components of the codestream
    int nbpp = 8;         // samples above 8 bits are scaled by ABPP
    int abpp = 8;
    bool signedSamples = false;  // PVTYPE "SI"
  };

  // A decoded part of the window: `width` x `height` pixels whose upper left
  // pixel is column x, row y of the image; `bands` 8-bit samples per pixel,
  // interleaved, rows width x bands bytes apart.
  struct Piece {
    long long x = 0;
    long long y = 0;
    long long width = 0;
    long long height = 0;
    const unsigned char* samples = nullptr;
  };
  using Sink = std::function<void(const Piece&)>;

  // Decodes the pixels of the window of width x height pixels at column x,
  // row y (inside the image) of the codestream held in bytes [start, start +
  // length) of the segment's data, handing them to `sink` in pieces (rows of
  // tiles, or strips, so that memory stays bounded whatever the window).
  // Samples become 8-bit ones as SampleScale.h says (signed when PVTYPE
  // is "SI" or the component is signed). False for a codestream that does not
  // match `expected`, an OpenJPEG error, or data missing from the file
  // (pieces handed over before the failure stay delivered).
  static bool decode(SegmentReader& in, long long start, long long length,
                     const Expected& expected, long long x, long long y, long long width,
                     long long height, const Sink& sink);

  // Checks the codestream's main header (SIZ) against `expected`: the
  // image size, components, no subsampling, precision up to 16 bits, and a
  // tile count the data can hold.
  static bool matches(SegmentReader& in, long long start, long long length,
                      const Expected& expected);
};

}  // namespace vuziza_nitf
