// Block-coded image data over arbitrary bytes: the bytes after an 8-byte
// selector become
// - bi-level data (IC "C1", or "M1" with two blocks), one- or
//   two-dimensional T.4 code for libtiff's fax decoder, of a size the
//   selector gives; or
// - vector-quantised data (IC "C4", or "M4" with blocks left out): the
//   compression section, image display parameters and look-up subsection
//   that an RPFIMG location section in the subheader points to, four
//   look-up tables taken from the bytes, then the kernel codes; a selector
//   bit garbles one byte of the fixed part.
// Each image is read whole and as chips (across the edges too). The corpus
// samples (as files) reach the same decoders through the file readers.
// SEEDS: nitf-corpus
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "nitf/FileHeader.h"
#include "nitf/ImageHeader.h"
#include "support/BlockCodedFiles.h"

namespace {

fuzzsupport::ScratchFile& scratch() {
  static fuzzsupport::ScratchFile file("block-coded");
  return file;
}

void readAll(const std::string& path) {
  FileHeader fileHeader;
  fileHeader.read(path);
  const int images = fileHeader.numi < 2 ? fileHeader.numi : 2;
  for (int i = 0; i < images; ++i) {
    ImageHeader image;
    image.read(path, fileHeader, i);
    if (static_cast<long long>(image.nrows) * image.ncols <= 2048LL * 512) image.readImage();
    image.readImageChip(-3, 5, 40, 30);
    image.readImageChip(image.ncols - 9, image.nrows - 7, 20, 20);
  }
}

void asBiLevel(const uint8_t* s, const std::string& body) {
  testsupport::BiLevelImage image;
  image.columns = 1 + (s[1] | s[2] << 8) % 2048;
  image.rows = 1 + (s[3] | (s[4] & 1) << 8);
  image.twoDimensional = (s[0] & 4) != 0;
  image.code = body;
  if ((s[0] & 2) != 0) {
    image.splitAt = body.empty() ? 0 : s[5] % (body.size() + 1);
    image.secondMissing = (s[6] & 1) != 0;
  }
  scratch().write(testsupport::biLevelFile(image));
  readAll(scratch().path());
}

void asVectorQuantised(const uint8_t* s, const std::string& body) {
  testsupport::VectorQuantisedImage image;
  image.blocksAcross = 1 + (s[1] & 3);
  image.blocksDown = 1 + ((s[1] >> 2) & 3);
  image.blockEdge = 4 * (1 + (s[2] & 15));
  // The last kernels of a block row or column may lie past the image.
  image.columns = image.blocksAcross * image.blockEdge - (s[3] & 3);
  image.rows = image.blocksDown * image.blockEdge - ((s[3] >> 2) & 3);
  image.records = std::max<long long>(1, std::min<long long>(1 + (s[4] | s[5] << 8) % 4096,
                                                             static_cast<long long>(body.size()) / 16));
  const size_t tableBytes = std::min(body.size(), static_cast<size_t>(16 * image.records));
  image.tables = body.substr(0, tableBytes);
  image.codes = body.substr(tableBytes);
  if ((s[0] & 2) != 0) {
    for (long long k = 0; k < image.blocksAcross * image.blocksDown; ++k) {
      image.missing.push_back(((s[6] >> (k % 4)) & 1) != 0);
    }
  }
  if ((s[6] & 0x80) != 0) {
    image.garbleAt = s[7];
    image.garbleWith = s[6];
  }
  scratch().write(testsupport::vectorQuantisedFile(image));
  readAll(scratch().path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  if (size >= 9 && std::string(reinterpret_cast<const char*>(data), 4) != "NITF" &&
      std::string(reinterpret_cast<const char*>(data), 4) != "NSIF") {
    const std::string body(reinterpret_cast<const char*>(data + 8), size - 8);
    if ((data[0] & 1) != 0) {
      asVectorQuantised(data, body);
    } else {
      asBiLevel(data, body);
    }
    return 0;
  }
  scratch().write(data, size);
  readAll(scratch().path());
  return 0;
}
