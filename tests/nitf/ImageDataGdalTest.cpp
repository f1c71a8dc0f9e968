// Image pixels read as GDAL reads them: files written by GDAL's NITF driver
// at test time (tests/nitf/gdal_image_fixtures.py: uncompressed, blocked, 8
// and 16 bit, MONO and RGB, JPEG C3 by block and by pixel) and the
// corpus of third-party files. Also segments written back by
// ImageHeader::write, read by GDAL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nitf/FileHeader.h"
#include "nitf/ImageHeader.h"
#include "nitf/SequentialJpeg.h"
#include "support/GdalInfo.h"
#include "support/BlockCodedFiles.h"
#include "support/TestPaths.h"

namespace {

const char* const PYTHON = "/usr/bin/python3";

bool haveGdalPython() {
  return std::system(
             (std::string(PYTHON) + " -c 'import osgeo.gdal, numpy' >/dev/null 2>&1").c_str()) == 0;
}

std::string fixtureScript() { return testsupport::sourcePath("tests/nitf/gdal_image_fixtures.py"); }

// GDAL's pixels of one picture: samples interleaved by pixel.
struct GdalPixels {
  int columns = 0;
  int rows = 0;
  int bands = 0;
  int bytesPerSample = 1;
  int abpp = 8;
  int signedSamples = 0;
  std::string raw;

  // Sample b of pixel (row, column) as our reader gives it: 8-bit, 16-bit
  // scaled by ABPP; signed ones offset by 2^(ABPP - 1) (128 for 8-bit)
  // first.
  int expected(long long row, long long column, int b) const {
    const long long i = (row * columns + column) * bands + b;
    if (bytesPerSample == 1) {
      const int v = static_cast<unsigned char>(raw[i]);
      return signedSamples != 0 ? static_cast<signed char>(v) + 128 : v;
    }
    long long v = static_cast<unsigned char>(raw[2 * i]) |
                  static_cast<unsigned>(static_cast<unsigned char>(raw[2 * i + 1])) << 8;
    if (signedSamples != 0) {
      v = static_cast<short>(v) + (1LL << (abpp - 1));
      v = std::max(0LL, std::min(v, (1LL << abpp) - 1));
    }
    const long long scaled = (v << 8) >> abpp;
    return scaled > 255 ? 255 : static_cast<int>(scaled);
  }
};

// The fixtures GDAL writes, made once for the test program.
class GdalFixtures {
 public:
  static GdalFixtures& get() {
    static GdalFixtures fixtures;
    return fixtures;
  }
  std::string dir;
  std::map<std::string, GdalPixels> cases;
  // Set when GDAL is there but the script made no cases (GDAL crashed).
  std::string failure;

 private:
  GdalFixtures() {
    if (!haveGdalPython()) return;
    dir = testsupport::scratchPath("imagedata-gdal");
    std::filesystem::remove_all(dir);
    testsupport::runCommand(std::string(PYTHON) + " " + fixtureScript() + " " + dir);
    std::ifstream manifest(dir + "/manifest.txt");
    std::string name;
    GdalPixels p;
    while (manifest >> name >> p.columns >> p.rows >> p.bands >> p.bytesPerSample >> p.abpp >>
           p.signedSamples) {
      p.raw = testsupport::readWholeFile(dir + "/" + name + ".raw");
      cases[name] = p;
    }
    if (cases.empty()) failure = fixtureScript() + " wrote no fixtures into " + dir;
  }
};

// Largest difference between the buffer (a picture of width x height at
// column x, row y of the image) and GDAL's pixels; pixels outside the image
// must be 255.
int largestDifference(const ImageHeader& h, const GdalPixels& gdal, int x, int y, int width,
                      int height, int bpp) {
  int largest = 0;
  for (long long r = 0; r < height; ++r) {
    for (long long c = 0; c < width; ++c) {
      const long long row = y + r;
      const long long column = x + c;
      const bool inside = row >= 0 && column >= 0 && row < gdal.rows && column < gdal.columns;
      for (int b = 0; b < bpp; ++b) {
        const int ours = h.imageData[(r * width + c) * bpp + b];
        const int expected = inside ? gdal.expected(row, column, b) : 255;
        largest = std::max(largest, std::abs(ours - expected));
      }
    }
  }
  return largest;
}

// True when the library was built with OpenJPEG (JPEG 2000 decoded).
bool jpeg2000Decoded();
// True when the library was built with libtiff (bi-level C1 decoded).
bool biLevelDecoded();

// Decoders may round colour conversion and upsampling differently.
const int JPEG_TOLERANCE = 2;
// A lossy (9/7 wavelet) JPEG 2000 stream is decoded in floating point, which
// OpenJPEG computes with SSE on x86-64 (where GDAL's pixels are taken) and
// without it elsewhere: aarch64 reads a few samples one off.
const int LOSSY_JPEG2000_TOLERANCE = 1;

class GdalWrittenImage : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GdalFixtures::get().failure.empty()) << GdalFixtures::get().failure;
    if (GdalFixtures::get().cases.empty()) GTEST_SKIP() << "python3-gdal not available";
  }
};

TEST_P(GdalWrittenImage, WholeImageAndChipsHaveGdalsPixels) {
  const std::string name = GetParam();
  const GdalFixtures& fixtures = GdalFixtures::get();
  ASSERT_EQ(fixtures.cases.count(name), 1u) << name;
  const GdalPixels& gdal = fixtures.cases.at(name);
  const std::unique_ptr<ImageHeader> h =
      testsupport::imageSegment(fixtures.dir + "/" + name + ".ntf");
  const int tolerance = h->ic == "C3" || h->ic == "M3"   ? JPEG_TOLERANCE
                        : name == "c8_jp2_ycbcr420" ? LOSSY_JPEG2000_TOLERANCE
                                                    : 0;
  const int bpp = h->getBPP();
  // The first BPP bands (three MONO bands: the first).
  ASSERT_EQ(bpp, h->irep.compare(0, 4, "MONO") == 0 ? 1 : gdal.bands);
  if ((h->ic == "C8" || h->ic == "M8") && !jpeg2000Decoded()) {
    EXPECT_FALSE(h->readImage());
    GTEST_SKIP() << "built without OpenJPEG";
  }

  ASSERT_TRUE(h->readImage());
  EXPECT_EQ(h->bufferWidth, gdal.columns);
  EXPECT_EQ(h->bufferHeight, gdal.rows);
  ASSERT_EQ(h->imageDataSize, static_cast<long long>(gdal.columns) * gdal.rows * bpp);
  EXPECT_LE(largestDifference(*h, gdal, 0, 0, gdal.columns, gdal.rows, bpp), tolerance);

  // Inside one block, across block edges, beyond the right and bottom edges,
  // before the first row and column, and wholly outside.
  const int w = gdal.columns;
  const int rows = gdal.rows;
  const int chips[][4] = {{3, 5, 17, 11},
                          {w / 2 - 40, rows / 2 - 30, 90, 70},
                          {w - 25, rows - 13, 60, 40},
                          {-7, -9, 30, 20},
                          {0, 0, w, rows},
                          {w + 5, 0, 10, 10}};
  for (const auto& c : chips) {
    SCOPED_TRACE(::testing::Message()
                 << "chip " << c[0] << "," << c[1] << " " << c[2] << "x" << c[3]);
    ASSERT_TRUE(h->readImageChip(c[0], c[1], c[2], c[3]));
    ASSERT_EQ(h->imageDataSize, static_cast<long long>(c[2]) * c[3] * bpp);
    EXPECT_LE(largestDifference(*h, gdal, c[0], c[1], c[2], c[3], bpp), tolerance);
  }
  EXPECT_EQ(h->reader, nullptr);
}

INSTANTIATE_TEST_SUITE_P(ImageData, GdalWrittenImage,
                         ::testing::Values("mono8", "mono8_blocked", "rgb8_700x1000",
                                           "rgb16_abpp12", "mono16", "rgb_jpeg", "mono_jpeg",
                                           "rgb_jpeg_one_block", "c8_mono8", "c8_rgb8_tiled",
                                           "c8_mono16_tiled", "c8_rgb16", "m8_rgb8_tiled",
                                           "nm_mono8_pad", "nm_mono16_no_pad", "m3_mono_jpeg",
                                           "nc_rgb12", "si_rgb16_abpp12", "si_c8_rgb12",
                                           "si_mono8", "c3_default_tables_2",
                                           "c3_default_tables_3", "c3_default_tables_4",
                                           "c3_default_tables_5", "c3_nsif_row_blocks",
                                           "c8_jp2_ycbcr420", "c3_mono12", "c3_mono12_blocked",
                                           "m3_mono12", "c3_rgb12"));

TEST(ImageDataGdal, GdalWritesTheLayoutsUnderTest) {
  const GdalFixtures& fixtures = GdalFixtures::get();
  ASSERT_TRUE(fixtures.failure.empty()) << fixtures.failure;
  if (fixtures.cases.empty()) GTEST_SKIP() << "python3-gdal not available";
  struct Expected {
    const char* name;
    const char* ic;
    char imode;
    int nbpr, nbpc, nbpp, abpp;
    const char* irep;
  } const expected[] = {
      {"mono8_blocked", "NC", 'B', 3, 4, 8, 8, "MONO"},
      {"rgb8_700x1000", "NC", 'B', 2, 2, 8, 8, "RGB"},
      {"rgb16_abpp12", "NC", 'B', 3, 2, 16, 12, "RGB"},
      {"rgb_jpeg", "C3", 'P', 3, 3, 8, 8, "YCbCr601"},
      {"mono_jpeg", "C3", 'B', 4, 3, 8, 8, "MONO"},
      {"c8_mono8", "C8", 'B', 1, 1, 8, 8, "MONO"},
      {"c8_rgb8_tiled", "C8", 'B', 4, 3, 8, 8, "RGB"},
      {"c8_mono16_tiled", "C8", 'B', 3, 4, 16, 12, "MONO"},
      {"c8_rgb16", "C8", 'B', 1, 1, 16, 16, "RGB"},
      {"m8_rgb8_tiled", "M8", 'B', 4, 3, 8, 8, "RGB"},
      {"nm_mono8_pad", "NM", 'B', 3, 4, 8, 8, "MONO"},
      {"m3_mono_jpeg", "M3", 'B', 4, 3, 8, 8, "MONO"},
      {"nc_rgb12", "NC", 'B', 3, 2, 12, 12, "RGB"},
      // 12-bit JPEG: GDAL writes NBPP and ABPP 16.
      {"c3_mono12", "C3", 'B', 1, 1, 16, 16, "MONO"},
      {"c3_mono12_blocked", "C3", 'B', 3, 2, 16, 16, "MONO"},
      {"m3_mono12", "M3", 'B', 3, 2, 16, 16, "MONO"},
      {"c3_rgb12", "C3", 'P', 1, 1, 16, 16, "RGB"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const std::unique_ptr<ImageHeader> h =
        testsupport::imageSegment(fixtures.dir + "/" + e.name + ".ntf");
    EXPECT_EQ(h->ic, e.ic);
    EXPECT_EQ(h->imode, e.imode);
    EXPECT_EQ(h->nbpr, e.nbpr);
    EXPECT_EQ(h->nbpc, e.nbpc);
    EXPECT_EQ(h->nbpp, e.nbpp);
    EXPECT_EQ(h->abpp, e.abpp);
    EXPECT_EQ(testsupport::rightTrimmed(h->irep), e.irep);
  }
}

// Hostile JPEG 2000 data: a codestream whose size disagrees with the
// subheader, a file cut short, corrupt bytes. The reads fail (a chip of
// complete tiles still reads; corrupt coded data need not be detectable)
// and nothing reaches the standard streams.
TEST(ImageDataGdal, Jpeg2000FailuresAreQuietAndBounded) {
  const GdalFixtures& fixtures = GdalFixtures::get();
  ASSERT_TRUE(fixtures.failure.empty()) << fixtures.failure;
  if (fixtures.cases.empty()) GTEST_SKIP() << "python3-gdal not available";
  if (!jpeg2000Decoded()) GTEST_SKIP() << "built without OpenJPEG";
  const std::string source = fixtures.dir + "/c8_rgb8_tiled.ntf";
  const GdalPixels& gdal = fixtures.cases.at("c8_rgb8_tiled");
  const std::string bytes = testsupport::readWholeFile(source);
  const std::unique_ptr<ImageHeader> original = testsupport::imageSegment(source);
  const long long dataStart = original->dataOffset;
  const long long dataLength = original->segmentLength;

  struct Case {
    const char* name;
    std::function<void(std::string&)> corrupt;
    std::function<void(ImageHeader&)> change;
    bool firstTileRowReads;
    bool detectable;
  } const cases[] = {
      {"subheader_wider_than_codestream", [](std::string&) {},
       [](ImageHeader& h) { h.ncols += 1; }, false, true},
      {"subheader_fewer_bands", [](std::string&) {},
       [](ImageHeader& h) {
         h.nbands = 1;
         h.irep = "MONO";
       },
       false, true},
      {"corrupt_packets",
       [&](std::string& b) {
         for (long long k = dataLength / 2; k < dataLength / 2 + 400; ++k) b[dataStart + k] ^= 0x5A;
       },
       [](ImageHeader&) {}, true, false},
      {"cut_short", [&](std::string& b) { b.resize(dataStart + dataLength - dataLength / 5); },
       [](ImageHeader&) {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string changed = bytes;
    c.corrupt(changed);
    const std::string path = testsupport::scratchPath(std::string("j2k-") + c.name + ".ntf");
    testsupport::writeWholeFile(path, changed);
    const std::unique_ptr<ImageHeader> h = testsupport::imageSegment(path);
    h->segmentLength = dataLength;  // LI as declared
    c.change(*h);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const bool whole = h->readImage();
    const bool lastTile = h->readImageChip(h->ncols - 30, h->nrows - 20, 30, 20);
    const bool firstTiles = h->readImageChip(10, 5, 200, 60);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.detectable) {
      EXPECT_FALSE(whole);
      EXPECT_FALSE(lastTile);
      EXPECT_EQ(firstTiles, c.firstTileRowReads);
    }
    if (firstTiles && c.firstTileRowReads) {
      EXPECT_EQ(largestDifference(*h, gdal, 10, 5, 200, 60, 3), 0);
    }
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
  }
}

// An IMODE "B" RGB segment read and written back by ImageHeader::write, in a
// file of its own, reads in GDAL with the same pixels.
TEST(ImageDataGdal, SegmentWrittenFromItsPixelsReadsInGdal) {
  const GdalFixtures& fixtures = GdalFixtures::get();
  ASSERT_TRUE(fixtures.failure.empty()) << fixtures.failure;
  if (fixtures.cases.empty()) GTEST_SKIP() << "python3-gdal not available";
  const std::string source = fixtures.dir + "/rgb8_700x1000.ntf";
  FileHeader fileHeader;
  fileHeader.read(source);
  ImageHeader h;
  h.read(source, fileHeader, 0);
  ASSERT_TRUE(h.readImage());
  const long long stored = h.segmentLength;
  EXPECT_EQ(h.writtenDataLength(), stored);

  // The pixels changed in memory are what gets written.
  h.imageData[0] = 1;
  h.imageData[1] = 2;
  h.imageData[2] = 3;
  std::ostringstream image(std::ios::binary);
  h.write(&image);
  std::ostringstream fields(std::ios::binary);
  h.writeFields(&fields);
  ASSERT_EQ(static_cast<long long>(image.str().size()),
            static_cast<long long>(fields.str().size()) + stored);

  fileHeader.lish[0] = static_cast<int>(fields.str().size());
  std::ostringstream header(std::ios::binary);
  fileHeader.write(&header);
  fileHeader.hl = static_cast<int>(header.str().size());
  fileHeader.fl = fileHeader.hl + static_cast<long long>(image.str().size());
  std::ostringstream file(std::ios::binary);
  fileHeader.write(&file);
  file << image.str();
  const std::string written = testsupport::scratchPath("imagedata-written.ntf");
  testsupport::writeWholeFile(written, file.str());

  const std::string dump = testsupport::scratchPath("imagedata-written.raw");
  const std::string shape = testsupport::runCommand(std::string(PYTHON) + " " + fixtureScript() +
                                                    " --dump " + written + " " + dump);
  ASSERT_EQ(shape, "700 1000 3 1 0\n");
  const std::string pixels = testsupport::readWholeFile(dump);
  ASSERT_EQ(static_cast<long long>(pixels.size()), h.imageDataSize);
  EXPECT_EQ(0, std::memcmp(pixels.data(), h.imageData, pixels.size()));
  EXPECT_EQ(pixels.substr(0, 3), std::string("\1\2\3"));
}

// The 12-bit samples of one-block streams GDAL wrote (grey, and YCbCr with
// 4:2:0 chroma read as RGB), before they are scaled to 8 bits: GDAL decodes
// them with the IJG library's arithmetic, which the decoder follows.
TEST(ImageDataGdal, TwelveBitJpegSamplesAreGdals) {
  const GdalFixtures& fixtures = GdalFixtures::get();
  ASSERT_TRUE(fixtures.failure.empty()) << fixtures.failure;
  if (fixtures.cases.empty()) GTEST_SKIP() << "python3-gdal not available";
  for (const char* name : {"c3_mono12", "c3_rgb12"}) {
    SCOPED_TRACE(name);
    const GdalPixels& gdal = fixtures.cases.at(name);
    const std::string path = fixtures.dir + "/" + name + ".ntf";
    const std::unique_ptr<ImageHeader> h = testsupport::imageSegment(path);
    const std::string file = testsupport::readWholeFile(path);
    ASSERT_GE(static_cast<long long>(file.size()), h->segmentLength);
    const std::string stream = file.substr(file.size() - static_cast<size_t>(h->segmentLength));
    ASSERT_EQ(vuziza_nitf::SequentialJpeg::precision(
                  reinterpret_cast<const unsigned char*>(stream.data()), stream.size()),
              12);
    long long lines = 0;
    int largest = 0;
    const bool decoded = vuziza_nitf::SequentialJpeg::decode(
        reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), gdal.bands, 4096,
        4096, 1LL << 24, [&](long long line, const std::uint16_t* samples, long long width) {
          EXPECT_EQ(width, gdal.columns);
          for (long long k = 0; k < width * gdal.bands; ++k) {
            const long long at = 2 * (line * gdal.columns * gdal.bands + k);
            const int expected = static_cast<unsigned char>(gdal.raw[at]) |
                                 static_cast<unsigned char>(gdal.raw[at + 1]) << 8;
            largest = std::max(largest, std::abs(samples[k] - expected));
          }
          ++lines;
          return true;
        });
    EXPECT_TRUE(decoded);
    EXPECT_EQ(lines, gdal.rows);
    EXPECT_EQ(largest, 0);
  }
}

// Every corpus file: every image segment reads whole and as chips without a
// crash, and where we decode the pixels they are GDAL's.
TEST(ImageDataGdal, CorpusFilesReadAsGdalReadsThem) {
  const bool gdal = haveGdalPython();
  // Files GDAL cannot read either: the JPEG data that are missing, the file
  // 3 bytes short of its last block; codings of optional codecs.
  std::map<std::string, bool> notDecoded = {{"vts_GHSarNITF21_good.ntf", true},
                                            {"gdal_rgb.ntf", true}};
  if (!jpeg2000Decoded()) notDecoded["jitcj2k_file4_jp2.ntf"] = true;
  if (!biLevelDecoded()) {
    notDecoded["jitc20_U_1036A.NTF"] = true;
    notDecoded["jitc21_i_3041a.ntf"] = true;
  }
  int compared = 0;
  for (const std::string& path : testsupport::corpusFiles()) {
    const std::string name = std::filesystem::path(path).filename().string();
    SCOPED_TRACE(name);
    FileHeader fileHeader;
    fileHeader.read(path);
    for (int i = 0; i < fileHeader.numi; ++i) {
      ImageHeader h;
      h.read(path, fileHeader, i);
      const bool whole = h.readImage();
      EXPECT_EQ(whole, notDecoded.count(name) == 0);
      if (whole) {
        ASSERT_EQ(h.imageDataSize, static_cast<long long>(h.ncols) * h.nrows * h.getBPP());
      }
      EXPECT_EQ(h.readImageChip(h.ncols - 20, h.nrows - 10, 40, 30), whole);
      ASSERT_EQ(h.imageDataSize, 40LL * 30 * h.getBPP());
      if (!whole || !gdal) continue;

      GdalPixels reference;
      const std::string dump = testsupport::scratchPath("imagedata-corpus.raw");
      std::istringstream shape(testsupport::runCommand(std::string(PYTHON) + " " + fixtureScript() +
                                                       " --dump NITF_IM:" + std::to_string(i) +
                                                       ":" + path + " " + dump));
      if (!(shape >> reference.columns >> reference.rows >> reference.bands >>
            reference.bytesPerSample >> reference.signedSamples)) {
        continue;  // GDAL cannot read it (gdal_rgb.ntf is 3 bytes short)
      }
      reference.abpp = h.abpp;
      reference.raw = testsupport::readWholeFile(dump);
      const int tolerance = h.ic == "C3" ? JPEG_TOLERANCE : 0;
      ASSERT_TRUE(h.readImage());
      SCOPED_TRACE(h.ic);
      EXPECT_LE(largestDifference(h, reference, 0, 0, h.ncols, h.nrows, h.getBPP()), tolerance);
      // Windows inside, across the middle, at the far corner and beyond it.
      const int windows[][4] = {{h.ncols / 3, h.nrows / 4, 77, 55},
                                {h.ncols / 2 - 31, h.nrows / 2 - 17, 64, 40},
                                {h.ncols - 40, h.nrows - 25, 60, 45},
                                {-5, -3, 20, 12}};
      for (const auto& w : windows) {
        SCOPED_TRACE(::testing::Message() << "chip " << w[0] << "," << w[1]);
        ASSERT_TRUE(h.readImageChip(w[0], w[1], w[2], w[3]));
        EXPECT_LE(largestDifference(h, reference, w[0], w[1], w[2], w[3], h.getBPP()), tolerance);
      }
      ++compared;
    }
  }
  if (gdal) {
    EXPECT_GE(compared, 24 + (jpeg2000Decoded() ? 1 : 0) + (biLevelDecoded() ? 2 : 0));
  }
}

bool jpeg2000Decoded() {
#ifdef VUZIZA_TEST_OPENJPEG
  return true;
#else
  return false;
#endif
}

bool biLevelDecoded() {
#ifdef VUZIZA_TEST_LIBTIFF
  return true;
#else
  return false;
#endif
}

}  // namespace
