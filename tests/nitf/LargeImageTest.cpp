// Images past 2 and 4 GiB and images whose buffers a 32-bit process cannot
// hold: sparse files of more than 4 GiB (a few MB on disk) made here, read
// at blocks placed past 2 and 4 GiB against what was written and against
// GDAL; and small hostile files whose sizes wrap a 32-bit size_t, each
// failing cleanly with a message that names the size.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "nitf/ImageHeader.h"
#include "nitf/JpegBlocks.h"
#include "support/SparseImage.h"
#include "support/BlockCodedFiles.h"
#include "support/TestPaths.h"

namespace {

constexpr long long GIB = 1LL << 30;
// Blocks of 1024 x 1024 one-band 8-bit pixels (1 MiB stored uncompressed),
// 80 x 64 of them: 5 GiB of pixels.
constexpr int EDGE = 1024;
constexpr int BLOCK_COLUMNS = 80;
constexpr int BLOCK_ROWS = 64;
constexpr long long BLOCK_BYTES = static_cast<long long>(EDGE) * EDGE;
// Masked data start this far into the segment's data (the mask table
// before, a hole after), so that 32-bit mask offsets reach past 4 GiB of
// the file.
constexpr long long MASKED_DATA_START = 2LL << 20;

// The value of pixel (row, column) of block `block` (smooth, for JPEG).
unsigned char pattern(long long block, long long row, long long column) {
  return static_cast<unsigned char>((row / 8 + column / 16 + block * 37) & 0xFF);
}

std::string blockPicture(long long block) {
  std::string bytes(static_cast<size_t>(BLOCK_BYTES), '\0');
  for (long long r = 0; r < EDGE; ++r)
    for (long long c = 0; c < EDGE; ++c)
      bytes[static_cast<size_t>(r * EDGE + c)] = static_cast<char>(pattern(block, r, c));
  return bytes;
}

std::string maskTable(const std::vector<long long>& offsets) {
  return testsupport::maskTable(MASKED_DATA_START, offsets);
}

ImageHeader monoSubheader(const std::string& ic, int columns, int rows) {
  return testsupport::monoSubheader(ic, columns, rows, EDGE);
}

std::string writeSparse(const std::string& name, ImageHeader& image, long long dataLength,
                        const std::vector<std::pair<long long, std::string>>& pieces) {
  return testsupport::writeSparseImage("large-" + name + ".ntf", image, dataLength, pieces);
}

// GDAL's pixels of a window of band 1, as hex; empty without GDAL.
std::string gdalWindowHex(const std::string& path, long long x, long long y, int width,
                          int height) {
  if (std::system("/usr/bin/python3 -c 'import osgeo.gdal' >/dev/null 2>&1") != 0) return "";
  std::ostringstream command;
  command << "GDAL_PAM_ENABLED=NO /usr/bin/python3 -c \"import sys; from osgeo import gdal; "
          << "ds = gdal.Open(sys.argv[1]); "
          << "sys.stdout.write(ds.GetRasterBand(1).ReadRaster(" << x << ", " << y << ", " << width
          << ", " << height << ").hex())\" " << path << " 2>/dev/null";
  return testsupport::runCommand(command.str());
}

std::string hexOf(const unsigned char* bytes, size_t count) {
  static const char* const digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// A block read as a chip, compared with `expected` (the block's picture)
// and with GDAL's reading of a corner of it.
// Block `block`'s picture as a JPEG stream (quality 90), and what that
// stream decodes to (the same decoder as the reader's) appended to `decoded`.
void codeBlock(long long block, std::vector<unsigned char>& stream,
               std::vector<std::string>& decoded) {
  const std::string picture = blockPicture(block);
  ASSERT_TRUE(JpegCodec::encode(reinterpret_cast<const unsigned char*>(picture.data()), EDGE,
                                EDGE, 1, 90, stream));
  std::string pixels(static_cast<size_t>(BLOCK_BYTES), '\0');
  JpegCodec::Placement placement;
  placement.out = reinterpret_cast<unsigned char*>(&pixels[0]);
  placement.outSize = BLOCK_BYTES;
  placement.width = EDGE;
  ASSERT_TRUE(JpegCodec::decode(stream.data(), stream.size(), 1, placement, EDGE, EDGE));
  decoded.push_back(pixels);
}

void expectBlock(ImageHeader& h, const std::string& path, long long block,
                 const std::string& expected) {
  SCOPED_TRACE("block " + std::to_string(block));
  const long long x = block % BLOCK_COLUMNS * EDGE, y = block / BLOCK_COLUMNS * EDGE;
  ASSERT_TRUE(h.readImageChip(static_cast<int>(x), static_cast<int>(y), EDGE, EDGE))
      << h.readFailure;
  ASSERT_EQ(h.imageDataSize, BLOCK_BYTES);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.imageData), BLOCK_BYTES), expected);
  const int corner = 64;
  const std::string gdal = gdalWindowHex(path, x + EDGE - corner, y + EDGE - corner, corner, corner);
  if (gdal.empty()) return;
  std::string ours;
  for (int r = EDGE - corner; r < EDGE; ++r)
    ours += hexOf(h.imageData + r * EDGE + EDGE - corner, corner);
  EXPECT_EQ(ours, gdal) << "GDAL reads other pixels";
}

// Removes the scratch file at the end of a test (5 GiB of holes each).
struct Removed {
  std::string path;
  ~Removed() { std::remove(path.c_str()); }
};

// Blocks whose data lie at 0, past 2 GiB and past 4 GiB of the image data.
const long long BLOCKS_PLACED[] = {0, 2100, 4200, BLOCK_COLUMNS * BLOCK_ROWS - 1};

}  // namespace

TEST(LargeImage, UncompressedBlocksPastTwoAndFourGibRead) {
  ImageHeader image = monoSubheader("NC", EDGE * BLOCK_COLUMNS, EDGE * BLOCK_ROWS);
  std::vector<std::pair<long long, std::string>> pieces;
  for (long long block : BLOCKS_PLACED) pieces.push_back({block * BLOCK_BYTES, blockPicture(block)});
  ASSERT_GT(pieces[1].first, 2 * GIB);
  ASSERT_GT(pieces[2].first, 4 * GIB);
  const Removed file{writeSparse("nc", image, BLOCK_COLUMNS * BLOCK_ROWS * BLOCK_BYTES, pieces)};
  auto h = testsupport::imageSegment(file.path);
  for (const auto& [offset, picture] : pieces) expectBlock(*h, file.path, offset / BLOCK_BYTES, picture);
  // A chip across the block past 4 GiB and its empty neighbour.
  const long long x = 4200 % BLOCK_COLUMNS * EDGE + EDGE - 2, y = 4200 / BLOCK_COLUMNS * EDGE;
  ASSERT_TRUE(h->readImageChip(static_cast<int>(x), static_cast<int>(y), 4, 1));
  EXPECT_EQ(h->imageData[0], pattern(4200, 0, EDGE - 2));
  EXPECT_EQ(h->imageData[1], pattern(4200, 0, EDGE - 1));
  EXPECT_EQ(h->imageData[2], 0);
}

TEST(LargeImage, MaskedBlocksPastTwoAndFourGibRead) {
  // Offsets in the mask table are 32-bit: the last block ends just below
  // 4 GiB of masked data, past 4 GiB of the file.
  const long long offsets[] = {0, 2100 * BLOCK_BYTES, 0xFFFFFFFFLL - BLOCK_BYTES - 16,
                               BLOCK_BYTES};
  std::vector<long long> table(BLOCK_COLUMNS * BLOCK_ROWS, -1);
  std::vector<std::pair<long long, std::string>> pieces;
  for (int k = 0; k < 4; ++k) {
    table[static_cast<size_t>(BLOCKS_PLACED[k])] = offsets[k];
    pieces.push_back({MASKED_DATA_START + offsets[k], blockPicture(BLOCKS_PLACED[k])});
  }
  pieces.insert(pieces.begin(), {0, maskTable(table)});
  ImageHeader image = monoSubheader("NM", EDGE * BLOCK_COLUMNS, EDGE * BLOCK_ROWS);
  const Removed file{writeSparse("nm", image, MASKED_DATA_START + offsets[2] + BLOCK_BYTES, pieces)};
  auto h = testsupport::imageSegment(file.path);
  for (int k = 0; k < 4; ++k) expectBlock(*h, file.path, BLOCKS_PLACED[k], pieces[k + 1].second);
  // A block not recorded reads as 0.
  ASSERT_TRUE(h->readImageChip(EDGE, 0, 2, 2));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h->imageData), 4), std::string(4, '\0'));
}

TEST(LargeImage, MaskedJpegBlocksPastTwoAndFourGibRead) {
  const long long offsets[] = {0, 2100 * BLOCK_BYTES, 0xFFFFFFFFLL - BLOCK_BYTES, BLOCK_BYTES};
  std::vector<long long> table(BLOCK_COLUMNS * BLOCK_ROWS, -1);
  std::vector<std::pair<long long, std::string>> pieces;
  std::vector<std::string> decoded;
  long long end = 0;
  for (int k = 0; k < 4; ++k) {
    std::vector<unsigned char> stream;
    ASSERT_NO_FATAL_FAILURE(codeBlock(BLOCKS_PLACED[k], stream, decoded));
    ASSERT_LT(static_cast<long long>(stream.size()), BLOCK_BYTES);
    table[static_cast<size_t>(BLOCKS_PLACED[k])] = offsets[k];
    pieces.push_back({MASKED_DATA_START + offsets[k], std::string(stream.begin(), stream.end())});
    end = std::max(end, MASKED_DATA_START + offsets[k] + static_cast<long long>(stream.size()));
  }
  pieces.insert(pieces.begin(), {0, maskTable(table)});
  ImageHeader image = monoSubheader("M3", EDGE * BLOCK_COLUMNS, EDGE * BLOCK_ROWS);
  const Removed file{writeSparse("m3", image, end, pieces)};
  ASSERT_GT(std::filesystem::file_size(file.path), 4ULL << 30);
  auto h = testsupport::imageSegment(file.path);
  for (int k = 0; k < 4; ++k) expectBlock(*h, file.path, BLOCKS_PLACED[k], decoded[static_cast<size_t>(k)]);
  EXPECT_GT(h->blockStarts[2100], 2 * GIB);
}

TEST(LargeImage, JpegBlocksScannedPastTwoGib) {
  // Three blocks in a column; the first carries 2 GiB of application
  // segments (holes but for their markers: a valid if odd stream), so the
  // scan finds blocks 1 and 2 past 2 GiB, where offsets that were ints
  // stopped it. (GDAL takes minutes to scan such a file: not compared.)
  const long long padding = 2 * GIB + (64 << 10);
  const long long segment = 65537;  // FF E1, its length 65535, 65533 bytes
  std::vector<std::pair<long long, std::string>> pieces;
  std::vector<std::string> decoded;
  long long at = 0;
  for (int k = 0; k < 3; ++k) {
    std::vector<unsigned char> stream;
    ASSERT_NO_FATAL_FAILURE(codeBlock(k, stream, decoded));
    pieces.push_back({at, "\xFF\xD8"});
    at += 2;
    if (k == 0) {
      for (long long n = 0; n < padding / segment; ++n, at += segment)
        pieces.push_back({at, "\xFF\xE1\xFF\xFF"});
    }
    // The rest of the stream, then two zero bytes before the next.
    pieces.push_back({at, std::string(stream.begin() + 2, stream.end()) + std::string(2, '\0')});
    at += static_cast<long long>(stream.size());
  }
  ImageHeader image = monoSubheader("C3", EDGE, 3 * EDGE);
  const Removed file{writeSparse("c3", image, at - 2, pieces)};
  auto h = testsupport::imageSegment(file.path);
  ASSERT_TRUE(h->parseJPEGHeaders());
  ASSERT_EQ(h->blockStarts.size(), 3u);
  EXPECT_GT(h->blockStarts[1], 2 * GIB);
  for (int k = 1; k < 3; ++k) {
    SCOPED_TRACE("block " + std::to_string(k));
    ASSERT_TRUE(h->readImageChip(0, k * EDGE, EDGE, EDGE)) << h->readFailure;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h->imageData), BLOCK_BYTES),
              decoded[static_cast<size_t>(k)]);
  }
}

// ---- Sizes a 32-bit process cannot hold ----

namespace {

// 65,536 x 65,537 pixels (4,295,032,832 bytes, 2^32 + 65,536: a 32-bit
// size_t wraps it to 64 KiB) in 64 x 65 blocks of 1024 x 1024, every block
// unrecorded: a 17 KB file.
std::string unrecordedImage(const std::string& ic, std::string* streamOut = nullptr) {
  const int columns = 65536, rows = 65537, blockColumns = 64, blockRows = 65;
  std::vector<long long> table(static_cast<size_t>(blockColumns * blockRows), -1);
  std::vector<std::pair<long long, std::string>> pieces;
  long long length = MASKED_DATA_START;
  if (streamOut != nullptr) {
    // Every block the same flat JPEG stream.
    const std::string flat(static_cast<size_t>(BLOCK_BYTES), '\x50');
    std::vector<unsigned char> stream;
    EXPECT_TRUE(JpegCodec::encode(reinterpret_cast<const unsigned char*>(flat.data()), EDGE, EDGE,
                                  1, 75, stream));
    *streamOut = std::string(stream.begin(), stream.end());
    std::fill(table.begin(), table.end(), 0);
    pieces.push_back({MASKED_DATA_START, *streamOut});
    length += static_cast<long long>(stream.size());
  }
  pieces.insert(pieces.begin(), {0, maskTable(table)});
  ImageHeader image = monoSubheader(ic, columns, rows);
  return writeSparse("wrapping-" + ic, image, length, pieces);
}

bool sizeIs32Bits() { return sizeof(size_t) < 8; }

}  // namespace

TEST(LargeImage, BuffersASizeTCannotHoldFailCleanlyWithTheirSize) {
  for (const bool jpeg : {false, true}) {
    std::string stream;
    const std::string path = jpeg ? unrecordedImage("M3", &stream) : unrecordedImage("NM");
    SCOPED_TRACE(path);
    auto h = testsupport::imageSegment(path);
    // A window of 2^62 bytes fails on every target.
    EXPECT_FALSE(h->readImageChip(0, 0, INT_MAX, INT_MAX));
    EXPECT_NE(h->readFailure.find("the chip needs 4611686014132420609 bytes"), std::string::npos)
        << h->readFailure;
    EXPECT_EQ(h->imageData, nullptr);
    // Where size_t has 32 bits, the whole image and a chip as large fail
    // with their size (they used to wrap to 64 KiB and be overrun); where
    // it has 64 bits they are 4 GiB buffers, not read here.
    if (sizeIs32Bits()) {
      EXPECT_FALSE(h->readImage());
      EXPECT_NE(h->readFailure.find("the whole image needs 4295032832 bytes"), std::string::npos)
          << h->readFailure;
      EXPECT_FALSE(h->readImageChip(0, 0, 65536, 65537));
      EXPECT_NE(h->readFailure.find("the chip needs 4295032832 bytes"), std::string::npos)
          << h->readFailure;
    }
    // The blocks themselves read: 0 where not recorded, the stream's
    // picture where recorded.
    ASSERT_TRUE(h->readImageChip(65536 - 3, 65537 - 3, 3, 3)) << h->readFailure;
    const int expected = stream.empty() ? 0 : 0x50;
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(h->imageData[k], expected, 1) << k;
    std::remove(path.c_str());
  }
}
