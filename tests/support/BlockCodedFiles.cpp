/*
 * Builds whole one-image NITF files in memory from a library ImageHeader and a data string.
 * biLevelFile and vectorQuantisedFile fill a one-band subheader through oneBand, put a block mask
 * table in front of the data when the image is masked, and pass both to singleImageFile.
 * singleImageFile writes the file header twice: first to measure its length, then with HL and FL
 * filled in. vectorQuantisedFile also builds its location section twice, because its offsets count
 * from the start of the file and so depend on the finished subheader. imageSegment reads a
 * subheader back from a file on disk.
 */
#include "BlockCodedFiles.h"

#include <sstream>

#include "nitf/FileHeader.h"
#include "nitf/ImageHeader.h"

namespace testsupport {

namespace {

// Appends the low `bytes` bytes of v, most significant first, and drops any higher bits; v 0x0102
// with bytes 2 appends 0x01 then 0x02.
void be(std::string& b, unsigned long long v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) b += static_cast<char>((v >> (8 * k)) & 0xFF);
}

// Rows and columns are narrowed to int, and NBPR and NBPC start at 1, so the data form one block
// unless the caller changes the blocking.
ImageHeader oneBand(const char* ic, long long rows, long long columns, int nbpp) {
  ImageHeader image;
  image.ic = ic;
  image.nrows = static_cast<int>(rows);
  image.ncols = static_cast<int>(columns);
  image.nbands = 1;
  image.irep = "MONO";
  image.imode = 'B';
  image.nbpp = image.abpp = nbpp;
  image.nbpr = image.nbpc = 1;
  return image;
}

// A block mask table (IMDATOFF, BMRLNTH 4, no pad) for `starts` (-1: not
// recorded), the blocks' data `extra` bytes after it.
std::string maskTable(const std::vector<long long>& starts, long long extra) {
  std::string t;
  // IMDATOFF counts the 10 bytes of fixed fields, 4 bytes per entry, and `extra`. For two starts
  // and extra 0 it is 18, the table's own length, so block data follow the table directly.
  be(t, 10 + 4 * starts.size() + extra, 4);
  be(t, 4, 2);
  be(t, 0, 2);
  be(t, 0, 2);
  // A negative start is written as 0xFFFFFFFF, the not-recorded marker.
  for (long long s : starts) be(t, s < 0 ? 0xFFFFFFFFULL : static_cast<unsigned long long>(s), 4);
  return t;
}

}  // namespace

// The subheader fields are written first so LISH is known. FL is computed from the HL measured on
// the first header write, so the second write must come out the same length.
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

// The file header is read first because the image subheader read takes it to find segment `index`.
std::unique_ptr<ImageHeader> imageSegment(const std::string& path, int index) {
  FileHeader fileHeader;
  fileHeader.read(path);
  auto image = std::make_unique<ImageHeader>();
  image->read(path, fileHeader, index);
  return image;
}

std::string biLevelFile(const BiLevelImage& b) {
  ImageHeader image = oneBand(b.splitAt >= 0 ? "M1" : "C1", b.rows, b.columns, 1);
  image.comrat = b.twoDimensional ? "2DS " : "1D  ";
  std::string data = b.code;
  if (b.splitAt >= 0) {
    image.nbpr = 2;
    // Two blocks side by side, each rounded up to half the width (5 columns gives 3-pixel blocks)
    // and as tall as the image.
    image.nppbh = static_cast<int>((b.columns + 1) / 2);
    image.nppbv = static_cast<int>(b.rows);
    // Block 0 starts at 0, block 1 at splitAt, or it is marked not recorded.
    data = maskTable({0, b.secondMissing ? -1 : b.splitAt}, 0) + b.code;
  }
  return singleImageFile(image, data);
}

std::string vectorQuantisedFile(const VectorQuantisedImage& v) {
  const bool masked = !v.missing.empty();
  ImageHeader image = oneBand(masked ? "M4" : "C4", v.rows, v.columns, 8);
  image.nbpr = static_cast<int>(v.blocksAcross);
  image.nbpc = static_cast<int>(v.blocksDown);
  image.nppbh = image.nppbv = static_cast<int>(v.blockEdge);
  // There is one kernel per 4 pixels of block edge, each 12 bits, rounded up to whole bytes: edge
  // 4 gives 2 bytes, edge 8 gives 4 kernels, 48 bits, 6 bytes.
  const long long kernels = v.blockEdge / 4;
  const long long blockBytes = (kernels * kernels * 12 + 7) / 8;

  // Compression section (VQ, four look-up tables, no parameters), display
  // parameters, look-up subsection: offsets relative to the data for now.
  std::string fixed;
  be(fixed, 1, 2);
  be(fixed, 4, 2);
  be(fixed, 0, 2);
  be(fixed, static_cast<unsigned long long>(kernels), 4);
  be(fixed, static_cast<unsigned long long>(kernels), 4);
  be(fixed, 12, 1);
  // After the 6-byte compression section and the 9 bytes of display parameters, so lookup is 15.
  const long long lookup = static_cast<long long>(fixed.size());
  be(fixed, 6, 4);
  be(fixed, 14, 2);
  for (int t = 0; t < 4; ++t) {
    be(fixed, t + 1, 2);
    be(fixed, static_cast<unsigned long long>(v.records), 4);
    be(fixed, 4, 2);
    be(fixed, 8, 2);
    // Offsets count from the look-up subsection, past its 6-byte header and four 14-byte records:
    // with 1 record the tables sit at 62, 66, 70, 74.
    be(fixed, static_cast<unsigned long long>(6 + 4 * 14 + t * 4 * v.records), 4);
  }
  if (v.garbleAt >= 0) {
    // The fixed part is 77 bytes, so any non-negative garbleAt lands on one of its bytes.
    const size_t at = static_cast<size_t>(v.garbleAt) % fixed.size();
    fixed[at] = static_cast<char>(fixed[at] ^ v.garbleWith);
  }
  const long long spatial = static_cast<long long>(fixed.size() + v.tables.size());
  std::string data = fixed + v.tables + v.codes;
  long long start = 0;
  if (masked) {
    std::vector<long long> starts;
    for (size_t k = 0; k < v.missing.size(); ++k) {
      // A block's offset is its index times blockBytes, whether or not earlier blocks are missing.
      starts.push_back(v.missing[k] ? -1 : static_cast<long long>(k) * blockBytes);
    }
    // Passing `spatial` as extra makes IMDATOFF point past the fixed part and tables to the codes.
    const std::string table = maskTable(starts, spatial);
    // Every location offset below shifts past the mask table by `start`.
    start = static_cast<long long>(table.size());
    data = table + data;
  }

  // The location section (RPFIMG): compression section, display
  // parameters, look-up subsection, spatial data.
  const long long where[4][3] = {{131, 6, 0},
                                 {137, 9, 6},
                                 {132, 62 + static_cast<long long>(v.tables.size()), lookup},
                                 {140, static_cast<long long>(v.codes.size()), spatial}};
  // Each entry's offset is dataOffset + start + its offset within the data, which gives its
  // position from the file start.
  const auto location = [&](long long dataOffset) {
    std::string l;
    be(l, 54, 2);
    be(l, 14, 4);
    be(l, 4, 2);
    be(l, 10, 2);
    be(l, 0, 4);
    for (const auto& w : where) {
      be(l, static_cast<unsigned long long>(w[0]), 2);
      be(l, static_cast<unsigned long long>(w[1]), 4);
      be(l, static_cast<unsigned long long>(dataOffset + start + w[2]), 4);
    }
    // The 54 in the prefix is the body length: 14 header bytes plus four 10-byte entries.
    return "RPFIMG00054" + l;
  };
  // Written once to learn where the data begin, then with the offsets.
  image.ixshd = location(0);
  image.ixshdl = static_cast<int>(image.ixshd.size()) + 3;  // and IXSOFL
  image.fieldLengths[ImageHeader::IXSHD] = static_cast<int>(image.ixshd.size());
  // The data begin where the file minus its data ends. The offsets are fixed 4-byte fields, so
  // rebuilding the section keeps the file length and this position unchanged.
  const long long dataOffset =
      static_cast<long long>(singleImageFile(image, data).size() - data.size());
  image.ixshd = location(dataOffset);
  return singleImageFile(image, data);
}

}  // namespace testsupport
