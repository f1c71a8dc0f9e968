/*
 * Writes large one-image NITF files to scratch paths. The file header and subheader are laid out
 * as for an in-memory file, then only the given pieces are written at their offsets in the data.
 * resize_file extends the file to FL and leaves the gaps unwritten. monoSubheader and maskTable
 * supply the subheader and mask table that such files use.
 */
#include "support/SparseImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nitf/FileHeader.h"
#include "support/TestPaths.h"

namespace testsupport {

namespace {

std::string bigEndian(unsigned long long value, int bytes) {
  std::string out;
  for (int k = bytes - 1; k >= 0; --k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
  return out;
}

}  // namespace

std::string writeSparseImage(const std::string& name, ImageHeader& image, long long dataLength,
                             const std::vector<std::pair<long long, std::string>>& pieces) {
  std::ostringstream fields(std::ios::binary);
  image.writeFields(&fields);
  FileHeader fileHeader;
  fileHeader.numi = 1;
  fileHeader.lish = new int[1]{static_cast<int>(fields.str().size())};
  fileHeader.li = new long long[1]{dataLength};
  std::ostringstream header(std::ios::binary);
  fileHeader.write(&header);
  fileHeader.hl = static_cast<int>(header.str().size());
  // Piece offsets count from here, the first byte after the subheader.
  const long long dataStart = fileHeader.hl + static_cast<long long>(fields.str().size());
  fileHeader.fl = dataStart + dataLength;
  const std::string path = scratchPath(name);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    fileHeader.write(&out);
    out << fields.str();
    for (const auto& [offset, bytes] : pieces) {
      // Seeking past the end leaves the skipped bytes unwritten.
      out.seekp(static_cast<std::streamoff>(dataStart + offset));
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_TRUE(out.good()) << path;
  }
  // Extends the file to FL even when the last piece ends earlier, so the length on disk matches
  // the header.
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(fileHeader.fl));
  return path;
}

ImageHeader monoSubheader(const std::string& ic, int columns, int rows, int edge) {
  ImageHeader h;
  h.nrows = rows;
  h.ncols = columns;
  h.irep = "MONO";
  h.nbands = 1;
  h.imode = 'B';
  h.ic = ic;
  if (ic != "NC" && ic != "NM") h.comrat = "00.0";
  h.nppbh = edge;
  h.nppbv = edge;
  // Rounded up: 1000 columns with edge 256 gives 4 blocks across.
  h.nbpr = (columns + edge - 1) / edge;
  h.nbpc = (rows + edge - 1) / edge;
  return h;
}

std::string maskTable(long long dataStart, const std::vector<long long>& offsets) {
  // Same layout as the in-memory mask table, but IMDATOFF is given directly rather than computed
  // from the entries.
  std::string table = bigEndian(static_cast<unsigned long long>(dataStart), 4) + bigEndian(4, 2) +
                      bigEndian(0, 2) + bigEndian(0, 2);
  for (long long offset : offsets)
    table += bigEndian(offset < 0 ? 0xFFFFFFFFULL : static_cast<unsigned long long>(offset), 4);
  return table;
}

}  // namespace testsupport
