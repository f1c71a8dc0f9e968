// Vector-quantised blocks decoded as MIL-STD-188-199 defines them, and
// bi-level (C1) and vector-quantised (M4) segments made hostile from the
// corpus samples: code cut short or garbled, look-up tables that index past
// their ends or past the data, location records past their section, blocks
// that are not whole kernels, kernels past the image edge, and pictures far
// larger than the file could hold. Every read fails or succeeds cleanly,
// bounded, and prints nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "nitf/ImageHeader.h"
#include "support/BlockCodedFiles.h"
#include "support/TestPaths.h"

namespace {

unsigned long long be(const std::string& b, size_t at, int bytes) {
  unsigned long long v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | static_cast<unsigned char>(b[at + k]);
  return v;
}
void putBe(std::string& b, size_t at, int bytes, unsigned long long v) {
  for (int k = bytes - 1; k >= 0; --k, v >>= 8) b[at + k] = static_cast<char>(v & 0xFF);
}

// File offsets in gdal_bug3337.ntf read from its RPFIMG location section:
// the location section itself and the compression look-up subsection.
struct VqPlaces {
  size_t location = 0;
  size_t lookup = 0;
  explicit VqPlaces(const std::string& b) {
    location = b.find("RPFIMG") + 11;
    const size_t table = location + be(b, location + 2, 4);
    for (unsigned long long k = 0; k < be(b, location + 6, 2); ++k) {
      if (be(b, table + 10 * k, 2) == 132) lookup = be(b, table + 10 * k + 6, 4);
    }
  }
  // Look-up offset record t (14 bytes).
  size_t record(int t) const { return lookup + 6 + 14 * t; }
};

// What a read must return: the unchanged file's pixels, false, or either
// (garbled code need not be detectable: libtiff, like GDAL, takes what it
// can decode).
enum Expect { READS, FAILS, EITHER };

struct Case {
  const char* name;
  std::function<void(std::string&)> changeBytes;
  std::function<void(ImageHeader&)> changeHeader;
  Expect whole;
  Expect chip;
};

// A chip across recorded blocks of both samples.
const int CHIP[4] = {1000, 100, 120, 90};

// Reads case `c` of `source` whole and as two chips; compares the chips
// with the unchanged file's when the case reads.
void expectClean(const std::string& source, const Case& c) {
  SCOPED_TRACE(c.name);
  const std::string original = testsupport::readWholeFile(source);
  std::string bytes = original;
  c.changeBytes(bytes);
  const std::string path = testsupport::scratchPath(std::string("hostile-") + c.name + ".ntf");
  testsupport::writeWholeFile(path, bytes);
  const std::unique_ptr<ImageHeader> reference = testsupport::imageSegment(source);
  const std::unique_ptr<ImageHeader> h = testsupport::imageSegment(path);
  h->segmentLength = reference->segmentLength;  // LI as declared
  c.changeHeader(*h);

  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const bool whole = h->readImage();
  const bool chip = h->readImageChip(CHIP[0] % h->ncols, CHIP[1], CHIP[2], CHIP[3]);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  if (c.whole != EITHER) {
    EXPECT_EQ(whole, c.whole == READS);
  }
  if (c.chip != EITHER) {
    EXPECT_EQ(chip, c.chip == READS);
  }
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  if (c.chip == READS && chip) {
    ASSERT_TRUE(reference->readImageChip(CHIP[0] % h->ncols, CHIP[1], CHIP[2], CHIP[3]));
    ASSERT_EQ(h->imageDataSize, reference->imageDataSize);
    EXPECT_EQ(0, std::memcmp(h->imageData, reference->imageData,
                             static_cast<size_t>(h->imageDataSize)));
  }
}

const auto NO_BYTES = [](std::string&) {};
const auto NO_FIELDS = [](ImageHeader&) {};

// Pixel (row r, column c) of a block is value c % 4 of record `code` of
// table r % 4, `code` the 12-bit code of kernel (r / 4, c / 4); blocks left
// out read as the first index past the tables' colour values (0 here: no
// colour table, no pad value).
TEST(ImageCodingHostile, VectorQuantisedKernelsAsTheStandardDefinesThem) {
  testsupport::VectorQuantisedImage v;
  v.blockEdge = 32;  // 8 x 8 kernels
  v.blocksAcross = v.blocksDown = 2;
  v.columns = 62;  // the last kernel column of the right blocks half outside
  v.rows = 64;
  v.records = 100;
  for (int i = 0; i < 4 * 100 * 4; ++i) v.tables += static_cast<char>((i * 37 + i / 400) & 0xFF);
  const long long kernelsPerBlock = 64;
  std::vector<int> codes;
  for (long long k = 0; k < 4 * kernelsPerBlock; ++k) codes.push_back(static_cast<int>((k * 7) % 100));
  for (size_t k = 0; k < codes.size(); k += 2) {
    v.codes += static_cast<char>(codes[k] >> 4);
    v.codes += static_cast<char>((codes[k] & 15) << 4 | codes[k + 1] >> 8);
    v.codes += static_cast<char>(codes[k + 1] & 0xFF);
  }
  v.missing = {false, true, false, false};  // block 1 (upper right) left out
  const std::string path = testsupport::scratchPath("vq-built.ntf");
  testsupport::writeWholeFile(path, testsupport::vectorQuantisedFile(v));
  const std::unique_ptr<ImageHeader> h = testsupport::imageSegment(path);
  ASSERT_EQ(h->ic, "M4");
  ASSERT_TRUE(h->readImage());
  int wrong = 0;
  for (long long r = 0; r < v.rows; ++r) {
    for (long long c = 0; c < v.columns; ++c) {
      const long long block = (r / 32) * 2 + c / 32;
      int expected = 0;
      if (block != 1) {
        // Each block's codes at its place in block order (the mask table
        // points there).
        const long long kernel = block * kernelsPerBlock + (r % 32 / 4) * 8 + (c % 32) / 4;
        const long long table = r % 4;
        expected = static_cast<unsigned char>(
            v.tables[static_cast<size_t>(table * 400 + codes[static_cast<size_t>(kernel)] * 4 + c % 4)]);
      }
      if (h->imageData[r * v.columns + c] != expected) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ImageCodingHostile, BiLevel) {
  const std::string source = testsupport::corpusPath("jitc21_i_3041a.ntf");
  if (!testsupport::imageSegment(source)->readImage()) GTEST_SKIP() << "built without libtiff";
  const long long start = testsupport::imageSegment(source)->dataOffset;
  const long long length = testsupport::imageSegment(source)->segmentLength;
  const Case cases[] = {
      {"code_cut_short", [&](std::string& b) { b.resize(start + length / 3); }, NO_FIELDS, FAILS, FAILS},
      {"code_garbled",
       [&](std::string& b) {
         for (long long k = 0; k < length; k += 3) b[start + k] = static_cast<char>(b[start + k] ^ 0xA5);
       },
       NO_FIELDS, FAILS, FAILS},
      // 65,536 x 65,536 pixels (4 GiB) declared over a few kilobytes of code.
      {"picture_of_4_gib",
       NO_BYTES,
       [](ImageHeader& h) {
         h.nrows = h.ncols = 65536;
         h.nppbh = h.nppbv = 0;
       },
       FAILS, FAILS},
      {"rows_past_the_code", NO_BYTES, [](ImageHeader& h) { h.nrows = h.nppbv = 9999; }, FAILS, FAILS},
      {"two_dimensional_code_read_as_one", NO_BYTES,
       [](ImageHeader& h) { h.comrat = h.comrat[0] == '1' ? "2DS " : "1D  "; }, EITHER, EITHER},
  };
  for (const Case& c : cases) expectClean(source, c);
}

TEST(ImageCodingHostile, VectorQuantised) {
  const std::string source = testsupport::corpusPath("gdal_bug3337.ntf");
  const std::string b = testsupport::readWholeFile(source);
  const VqPlaces at(b);
  ASSERT_GT(at.lookup, 0u);
  const Case cases[] = {
      {"unchanged", NO_BYTES, NO_FIELDS, READS, READS},
      {"table_of_5000_records", [&](std::string& f) { putBe(f, at.record(0) + 2, 4, 5000); },
       NO_FIELDS, FAILS, FAILS},
      // Codes up to 4,095 index tables of 16 records.
      {"codes_past_the_tables",
       [&](std::string& f) {
         for (int t = 0; t < 4; ++t) putBe(f, at.record(t) + 2, 4, 16);
       },
       NO_FIELDS, FAILS, FAILS},
      {"table_past_the_data", [&](std::string& f) { putBe(f, at.record(3) + 10, 4, 0x7FFFFFFF); },
       NO_FIELDS, FAILS, FAILS},
      {"location_records_past_their_section",
       [&](std::string& f) { putBe(f, at.location + 6, 2, 0xFFFF); }, NO_FIELDS, FAILS, FAILS},
      {"lookup_subsection_past_the_file",
       [&](std::string& f) {
         const size_t table = at.location + be(f, at.location + 2, 4);
         for (unsigned long long k = 0; k < be(f, at.location + 6, 2); ++k) {
           if (be(f, table + 10 * k, 2) == 132) putBe(f, table + 10 * k + 6, 4, 0xFFFFFFF0);
         }
       },
       NO_FIELDS, FAILS, FAILS},
      {"blocks_not_whole_kernels", NO_BYTES,
       [](ImageHeader& h) {
         h.nppbh = 254;
         h.ncols = 6 * 254;
       },
       FAILS, FAILS},
      // The last kernels of each block row and column lie past the image.
      {"kernels_past_the_image_edge", NO_BYTES,
       [](ImageHeader& h) {
         h.ncols = 1534;
         h.nrows = 1531;
       },
       READS, READS},
      {"data_cut_short", [&](std::string& f) { f.resize(f.size() * 2 / 3); }, NO_FIELDS, FAILS,
       EITHER},
      // 4 GiB of blocks whose mask table the data cannot hold.
      {"picture_of_4_gib", NO_BYTES,
       [](ImageHeader& h) {
         h.nrows = h.ncols = 65536;
         h.nbpr = h.nbpc = 256;
       },
       FAILS, FAILS},
  };
  for (const Case& c : cases) expectClean(source, c);
}

}  // namespace
