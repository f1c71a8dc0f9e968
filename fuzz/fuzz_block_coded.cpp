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
#include <sstream>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "nitf/FileHeader.h"
#include "nitf/ImageHeader.h"

namespace {

fuzzsupport::ScratchFile& scratch() {
  static fuzzsupport::ScratchFile file("block-coded");
  return file;
}

void be(std::string& b, unsigned long long v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) b += static_cast<char>((v >> (8 * k)) & 0xFF);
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

// A one-image file of subheader `image` and data `data`.
std::string singleImageFile(ImageHeader& image, const std::string& data) {
  std::ostringstream fields(std::ios::binary);
  image.writeFields(&fields);
  FileHeader fileHeader;
  fileHeader.numi = 1;
  fileHeader.lish = new int[1]{static_cast<int>(fields.str().size())};
  fileHeader.li = new long long[1]{static_cast<long long>(data.size())};
  std::ostringstream header(std::ios::binary);
  fileHeader.write(&header);
  fileHeader.hl = static_cast<int>(header.str().size());
  fileHeader.fl = fileHeader.hl + static_cast<long long>(fields.str().size() + data.size());
  std::ostringstream file(std::ios::binary);
  fileHeader.write(&file);
  file << fields.str() << data;
  return file.str();
}

ImageHeader oneBand(const char* ic, long long rows, long long cols, int nbpp) {
  ImageHeader image;
  image.ic = ic;
  image.nrows = static_cast<int>(rows);
  image.ncols = static_cast<int>(cols);
  image.nbands = 1;
  image.irep = "MONO";
  image.imode = 'B';
  image.nbpp = image.abpp = nbpp;
  return image;
}

// Mask table (IMDATOFF, BMRLNTH 4, no pad) for `starts` (-1: not recorded).
std::string maskTable(const std::vector<long long>& starts, long long extra) {
  std::string t;
  be(t, 10 + 4 * starts.size() + extra, 4);
  be(t, 4, 2);
  be(t, 0, 2);
  be(t, 0, 2);
  for (long long s : starts) be(t, s < 0 ? 0xFFFFFFFFULL : static_cast<unsigned long long>(s), 4);
  return t;
}

void asBiLevel(const uint8_t* s, const std::string& body) {
  const bool masked = (s[0] & 2) != 0;
  const long long cols = 1 + (s[1] | s[2] << 8) % 2048;
  const long long rows = 1 + (s[3] | (s[4] & 1) << 8);
  ImageHeader image = oneBand(masked ? "M1" : "C1", rows, cols, 1);
  image.comrat = (s[0] & 4) != 0 ? "2DS " : "1D  ";
  image.nbpr = image.nbpc = 1;
  std::string data = body;
  if (masked) {
    // Two blocks side by side, the code split where the selector says.
    image.nbpr = 2;
    image.nppbh = static_cast<int>((cols + 1) / 2);
    image.nppbv = static_cast<int>(rows);
    const long long split = body.empty() ? 0 : s[5] % (body.size() + 1);
    data = maskTable({0, (s[6] & 1) != 0 ? -1 : split}, 0) + body;
  }
  scratch().write(singleImageFile(image, data));
  readAll(scratch().path());
}

void asVectorQuantised(const uint8_t* s, const std::string& body) {
  const bool masked = (s[0] & 2) != 0;
  const long long bpr = 1 + (s[1] & 3), bpc = 1 + ((s[1] >> 2) & 3);
  const long long kernels = 1 + (s[2] & 15);  // per block edge
  const long long edge = 4 * kernels;
  ImageHeader image = oneBand(masked ? "M4" : "C4", bpc * edge - ((s[3] >> 2) & 3),
                              bpr * edge - (s[3] & 3), 8);
  image.nbpr = static_cast<int>(bpr);
  image.nbpc = static_cast<int>(bpc);
  image.nppbh = image.nppbv = static_cast<int>(edge);
  const long long records =
      std::max<long long>(1, std::min<long long>(1 + (s[4] | s[5] << 8) % 4096,
                                                 static_cast<long long>(body.size()) / 16));
  const long long blockBytes = (kernels * kernels * 12 + 7) / 8;

  // The fixed part: compression section, display parameters, look-up
  // subsection; offsets relative to the data (made absolute below).
  std::string fixed;
  be(fixed, 1, 2);  // compression section: VQ, 4 look-up tables, no parameters
  be(fixed, 4, 2);
  be(fixed, 0, 2);
  be(fixed, kernels, 4);  // display parameters
  be(fixed, kernels, 4);
  be(fixed, 12, 1);
  const long long lookup = static_cast<long long>(fixed.size());
  be(fixed, 6, 4);
  be(fixed, 14, 2);
  for (int t = 0; t < 4; ++t) {
    be(fixed, t + 1, 2);
    be(fixed, records, 4);
    be(fixed, 4, 2);
    be(fixed, 8, 2);
    be(fixed, 6 + 4 * 14 + t * 4 * records, 4);
  }
  if ((s[6] & 0x80) != 0) {
    fixed[s[7] % fixed.size()] = static_cast<char>(fixed[s[7] % fixed.size()] ^ s[6]);
  }
  std::string data = fixed + body;
  long long start = 0;
  const long long spatial = lookup + 62 + 16 * records;
  if (masked) {
    std::vector<long long> starts;
    for (long long k = 0; k < bpr * bpc; ++k) {
      starts.push_back(((s[6] >> (k % 4)) & 1) != 0 ? -1 : k * blockBytes);
    }
    const std::string table = maskTable(starts, spatial);
    start = static_cast<long long>(table.size());
    data = table + data;
  }

  // The location section (RPFIMG), its offsets patched once the data's
  // place in the file is known.
  std::string location;
  be(location, 54, 2);
  be(location, 14, 4);
  be(location, 4, 2);
  be(location, 10, 2);
  be(location, 0, 4);
  const long long where[4][3] = {{131, 6, 0},
                                 {137, 9, 6},
                                 {132, 62 + 16 * records, lookup},
                                 {140, static_cast<long long>(body.size()), spatial}};
  for (const auto& w : where) {
    be(location, w[0], 2);
    be(location, w[1], 4);
    be(location, start + w[2], 4);
  }
  image.ixshd = "RPFIMG00054" + location;
  image.ixshdl = static_cast<int>(image.ixshd.size()) + 3;
  std::string file = singleImageFile(image, data);
  const long long dataOffset = static_cast<long long>(file.size() - data.size());
  // The record in the subheader (the data may hold the same bytes).
  const size_t at = file.rfind("RPFIMG00054", static_cast<size_t>(dataOffset));
  if (at == std::string::npos || at + 11 + location.size() > static_cast<size_t>(dataOffset)) {
    return;
  }
  for (int k = 0; k < 4; ++k) {
    std::string offset;
    be(offset, static_cast<unsigned long long>(dataOffset + start + where[k][2]), 4);
    file.replace(at + 11 + 14 + 10 * k + 6, 4, offset);
  }
  scratch().write(file);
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
