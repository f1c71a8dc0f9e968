#pragma once
// One-image NITF files of block-coded image data for tests, fuzzing and
// benchmarks, written with the library's own header writers: bi-level T.4
// code (IC "C1", or "M1" in two blocks) and vector-quantised blocks (IC
// "C4", or "M4" with blocks left out) whose compression section, image
// display parameters and look-up tables an RPFIMG location section in the
// subheader points to (offsets from the start of the file).
#include <memory>
#include <string>
#include <vector>

class ImageHeader;

namespace testsupport {

struct BiLevelImage {
  long long rows = 1;
  long long columns = 1;
  bool twoDimensional = false;  // COMRAT "2DS", else "1D"
  std::string code;             // T.4 code of the block(s)
  // Masked (M1) in two blocks side by side when >= 0: the second block's
  // code starts there (not recorded when secondMissing).
  long long splitAt = -1;
  bool secondMissing = false;
};

struct VectorQuantisedImage {
  long long rows = 4;
  long long columns = 4;
  long long blockEdge = 4;  // NPPBH = NPPBV, in pixels (a multiple of 4 when honest)
  long long blocksAcross = 1;
  long long blocksDown = 1;
  long long records = 1;    // look-up records per table
  std::string tables;       // four tables of `records` x 4 bytes, one after the other
  std::string codes;        // the blocks' 12-bit kernel codes, in block order
  // Masked (M4) when not empty: one flag per block, true for a block left out.
  std::vector<bool> missing;
  // XOR `garbleWith` into byte `garbleAt` of the fixed part (compression
  // section, display parameters, look-up subsection) when >= 0.
  long long garbleAt = -1;
  unsigned char garbleWith = 0;
};

// The bytes of a NITF file holding one image: subheader `image`, data `data`.
std::string singleImageFile(ImageHeader& image, const std::string& data);

// Image segment `index` of the NITF file at `path`: its subheader read, its
// pixels not.
std::unique_ptr<ImageHeader> imageSegment(const std::string& path, int index = 0);

std::string biLevelFile(const BiLevelImage& image);
std::string vectorQuantisedFile(const VectorQuantisedImage& image);

}  // namespace testsupport
