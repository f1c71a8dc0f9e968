// The sequential JPEG decoder that reads 12-bit NITF blocks: on 8-bit
// streams libjpeg encodes, against libjpeg decoding the same stream (both
// follow the IJG arithmetic, so the samples are equal); on hostile streams.
// Its 12-bit samples are compared with GDAL's in ImageDataGdalTest.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "nitf/ImageHeader.h"
#include "nitf/JpegBlocks.h"
#include "nitf/SequentialJpeg.h"
#include "support/BlockCodedFiles.h"
#include "support/TestPaths.h"

using vuziza_nitf::SequentialJpeg;

namespace {

// A picture with gradients, waves and hard edges, distinct per component.
std::vector<unsigned char> testPicture(int width, int height, int components) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        const int edge = ((x / 9 + y / 7 + c) % 3 == 0) ? 90 : 0;
        const int v = (x * 3 + y * (c + 1) * 2 + edge + (x * y) % 23) % 256;
        pixels[(static_cast<size_t>(y) * width + x) * components + c] =
            static_cast<unsigned char>(v);
      }
    }
  }
  return pixels;
}

struct Stream {
  const char* name;
  int width;
  int height;
  int components;  // coded: 1 grey, 3 YCbCr
  int h;           // sampling of the first component (the others 1 x 1)
  int v;
  int restartInterval;  // MCUs, 0 for none
  int quality;
};

// The stream libjpeg encodes from the test picture (baseline, Huffman
// tables of its defaults).
std::vector<unsigned char> encode(const Stream& s) {
  const std::vector<unsigned char> pixels = testPicture(s.width, s.height, s.components);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &bytes, &size);
  cinfo.image_width = static_cast<JDIMENSION>(s.width);
  cinfo.image_height = static_cast<JDIMENSION>(s.height);
  cinfo.input_components = s.components;
  cinfo.in_color_space = s.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, s.quality, TRUE);
  cinfo.comp_info[0].h_samp_factor = s.h;
  cinfo.comp_info[0].v_samp_factor = s.v;
  cinfo.restart_interval = static_cast<unsigned>(s.restartInterval);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + static_cast<size_t>(cinfo.next_scanline) *
                                                            s.width * s.components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<unsigned char> stream(bytes, bytes + size);
  std::free(bytes);
  return stream;
}

// The decoder's picture of `components` samples a pixel; false when it
// failed. `lines` counts the lines it handed over.
bool decodeOurs(const std::vector<unsigned char>& stream, int components,
                std::vector<std::uint16_t>& picture, long long& lines,
                long long maxSamples = 1LL << 26) {
  picture.clear();
  lines = 0;
  return SequentialJpeg::decode(stream.data(), stream.size(), components, 4096, 4096, maxSamples,
                                [&](long long line, const std::uint16_t* samples, long long width) {
                                  EXPECT_EQ(line, lines);
                                  picture.insert(picture.end(), samples,
                                                 samples + width * components);
                                  ++lines;
                                  return true;
                                });
}

const Stream STREAMS[] = {
    {"grey", 123, 77, 1, 1, 1, 0, 75},
    {"grey_restarts", 64, 40, 1, 1, 1, 5, 95},
    {"colour_444", 101, 67, 3, 1, 1, 0, 75},
    {"colour_422_restarts", 99, 51, 3, 2, 1, 3, 80},
    {"colour_420_restarts", 150, 93, 3, 2, 2, 7, 90},
    {"colour_420_narrow", 4, 5, 3, 2, 2, 0, 75},
    {"colour_411", 70, 30, 3, 4, 1, 0, 75},
};

class LibjpegStream : public ::testing::TestWithParam<Stream> {};

TEST_P(LibjpegStream, SamplesEqualLibjpegs) {
  const Stream& s = GetParam();
  const std::vector<unsigned char> stream = encode(s);
  ASSERT_EQ(SequentialJpeg::precision(stream.data(), stream.size()), 8);
  // As coded, and with the other number of output samples (a grey picture
  // repeated as RGB, a colour picture's luminance).
  for (const int components : {s.components, 4 - s.components}) {
    SCOPED_TRACE(components);
    std::vector<unsigned char> theirs(static_cast<size_t>(s.width) * s.height * components);
    JpegCodec::Placement placement;
    placement.out = theirs.data();
    placement.outSize = static_cast<long long>(theirs.size());
    placement.width = s.width;
    ASSERT_TRUE(
        JpegCodec::decode(stream.data(), stream.size(), components, placement, s.width, s.height));
    std::vector<std::uint16_t> ours;
    long long lines = 0;
    ASSERT_TRUE(decodeOurs(stream, components, ours, lines));
    ASSERT_EQ(lines, s.height);
    ASSERT_EQ(ours.size(), theirs.size());
    int largest = 0;
    for (size_t k = 0; k < ours.size(); ++k)
      largest = std::max(largest, std::abs(ours[k] - theirs[k]));
    EXPECT_EQ(largest, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(SequentialJpeg, LibjpegStream, ::testing::ValuesIn(STREAMS),
                         [](const ::testing::TestParamInfo<Stream>& info) {
                           return std::string(info.param.name);
                         });

// ---- Hostile streams ----

// Where the first marker segment `marker` begins (its FF), or npos.
size_t segmentOf(const std::vector<unsigned char>& stream, unsigned char marker) {
  for (size_t at = 2; at + 4 <= stream.size();) {
    if (stream[at] != 0xFF) return std::string::npos;
    if (stream[at + 1] == marker) return at;
    at += 2 + (static_cast<size_t>(stream[at + 2]) << 8 | stream[at + 3]);
  }
  return std::string::npos;
}

// A 12-bit stream: a libjpeg 8-bit stream whose frame says 12 bits (its
// coded data are as valid for 12-bit samples).
std::vector<unsigned char> twelveBitStream(const Stream& s) {
  std::vector<unsigned char> stream = encode(s);
  const size_t frame = segmentOf(stream, 0xC0);
  stream[frame + 1] = 0xC1;
  stream[frame + 4] = 12;
  return stream;
}

TEST(SequentialJpeg, TwelveBitStreamDecodes) {
  const std::vector<unsigned char> stream = twelveBitStream(STREAMS[4]);
  ASSERT_EQ(SequentialJpeg::precision(stream.data(), stream.size()), 12);
  std::vector<std::uint16_t> picture;
  long long lines = 0;
  ASSERT_TRUE(decodeOurs(stream, 3, picture, lines));
  EXPECT_EQ(lines, STREAMS[4].height);
  for (const std::uint16_t v : picture) ASSERT_LE(v, 4095);
}

// Every way a stream can lie: each fails, without reading outside it or
// allocating what it declares (the sanitizer builds run this too).
TEST(SequentialJpeg, HostileStreamsFail) {
  const std::vector<unsigned char> good = twelveBitStream(STREAMS[4]);
  const size_t frame = segmentOf(good, 0xC1);
  const size_t huffman = segmentOf(good, 0xC4);
  const size_t scan = segmentOf(good, 0xDA);
  ASSERT_NE(frame, std::string::npos);
  ASSERT_NE(huffman, std::string::npos);
  ASSERT_NE(scan, std::string::npos);
  struct Lie {
    const char* what;
    size_t at;
    unsigned char value;
  } const lies[] = {
      {"no SOI", 1, 0xD9},
      {"progressive frame", frame + 1, 0xC2},
      {"lossless frame", frame + 1, 0xC3},
      {"arithmetic frame", frame + 1, 0xC9},
      {"16-bit samples", frame + 4, 16},
      {"no lines (DNL)", frame + 6, 0},
      {"height past the limit", frame + 5, 0xFF},
      {"no columns", frame + 8, 0},
      {"width past the limit", frame + 7, 0xFF},
      {"two components", frame + 9, 2},
      {"four components", frame + 9, 4},
      {"sampling 3 against 2 (fractional)", frame + 14, 0x31},
      {"sampling 0", frame + 11, 0x00},
      {"sampling 4 x 4 (more than 10 blocks an MCU)", frame + 11, 0x44},
      {"quantisation table 4", frame + 12, 4},
      {"quantisation table never defined", frame + 12, 3},
      {"frame length past the data", frame + 2, 0xFF},
      {"frame length below 2", frame + 3, 1},
      {"more codes of length 1 than fit", huffman + 5, 3},
      {"more symbols than the segment holds", huffman + 20, 0xFF},
      {"Huffman table class 2", huffman + 4, 0x20},
      {"scan of an unknown component", scan + 5, 9},
      {"scan of no component", scan + 4, 0},
      {"scan of five components", scan + 4, 5},
      {"scan with an undefined table", scan + 6, 0x33},
  };
  for (const Lie& lie : lies) {
    SCOPED_TRACE(lie.what);
    std::vector<unsigned char> stream = good;
    ASSERT_LT(lie.at, stream.size());
    stream[lie.at] = lie.value;
    std::vector<std::uint16_t> picture;
    long long lines = 0;
    EXPECT_FALSE(decodeOurs(stream, 3, picture, lines, 1LL << 18));
  }
}

TEST(SequentialJpeg, StreamsCutShortFail) {
  const std::vector<unsigned char> good = twelveBitStream(STREAMS[3]);
  for (size_t size = 0; size < good.size(); size += 7) {
    SCOPED_TRACE(size);
    const std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(size));
    std::vector<std::uint16_t> picture;
    long long lines = 0;
    EXPECT_FALSE(decodeOurs(cut, 3, picture, lines));
    EXPECT_LE(lines, STREAMS[3].height);
  }
}

// Garbled entropy-coded data (bytes changed, restart markers lost or
// moved) decode to some picture or fail, within the picture's lines.
TEST(SequentialJpeg, GarbledDataStayWithinThePicture) {
  const std::vector<unsigned char> good = twelveBitStream(STREAMS[4]);
  const size_t scan = segmentOf(good, 0xDA);
  const size_t data = scan + 2 + (static_cast<size_t>(good[scan + 2]) << 8 | good[scan + 3]);
  std::srand(7);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<unsigned char> stream = good;
    for (int k = 0; k < 1 + trial % 8; ++k) {
      const size_t at = data + static_cast<size_t>(std::rand()) % (stream.size() - data - 2);
      stream[at] = static_cast<unsigned char>(trial % 3 == 0 ? 0xFF : std::rand() % 256);
    }
    std::vector<std::uint16_t> picture;
    long long lines = 0;
    decodeOurs(stream, 3, picture, lines);
    ASSERT_LE(lines, STREAMS[4].height);
    for (const std::uint16_t v : picture) ASSERT_LE(v, 4095);
  }
}

// A one-block C3 segment of 12-bit samples (NBPP 16, ABPP 12) read through
// the image reader: whole and as a chip it gives the decoder's samples
// scaled to 8 bits; cut short, garbled, or declaring a 4 GiB picture over
// its few kilobytes, it fails (or, garbled, reads something) quietly.
TEST(SequentialJpeg, TwelveBitSegmentsReadAndFailCleanly) {
  const Stream& s = STREAMS[0];
  const std::vector<unsigned char> stream = twelveBitStream(s);
  std::vector<std::uint16_t> samples;
  long long lines = 0;
  ASSERT_TRUE(decodeOurs(stream, 1, samples, lines));

  struct Case {
    const char* name;
    size_t keep;  // bytes of the stream the file holds
    int size;     // declared rows and columns (0: the stream's)
    bool garble;
    bool reads;
  } const cases[] = {
      {"whole", stream.size(), 0, false, true},
      {"cut_short", stream.size() / 2, 0, false, false},
      {"picture_of_4_gib", stream.size(), 65536, false, false},
      {"garbled", stream.size(), 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageHeader image;
    image.ic = "C3";
    image.comrat = "00.0";
    image.nrows = c.size != 0 ? c.size : s.height;
    image.ncols = c.size != 0 ? c.size : s.width;
    image.nbands = 1;
    image.irep = "MONO";
    image.imode = 'B';
    image.nbpp = 16;
    image.abpp = 12;
    image.nbpr = image.nbpc = 1;
    image.nppbh = image.nppbv = 0;
    std::string data(stream.begin(), stream.end());
    if (c.garble) {
      for (size_t k = data.size() / 2; k < data.size() - 2; k += 5) data[k] = '\xFF';
    }
    const std::string path = testsupport::scratchPath(std::string("jpeg12-") + c.name + ".ntf");
    std::string file = testsupport::singleImageFile(image, data);
    file.resize(file.size() - (stream.size() - c.keep));
    testsupport::writeWholeFile(path, file);

    const std::unique_ptr<ImageHeader> segment = testsupport::imageSegment(path);
    ImageHeader& h = *segment;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const bool whole = h.readImage();
    const std::vector<unsigned char> wholePixels(h.imageData,
                                                 h.imageData + (whole ? h.imageDataSize : 0));
    const bool chip = h.readImageChip(h.ncols - 20, h.nrows - 10, 30, 20);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    if (c.garble) continue;  // garbled data need not be detectable
    EXPECT_EQ(whole, c.reads);
    EXPECT_EQ(chip, c.reads);
    if (!c.reads) continue;
    ASSERT_EQ(wholePixels.size(), samples.size());
    for (size_t k = 0; k < samples.size(); ++k) ASSERT_EQ(wholePixels[k], samples[k] >> 4) << k;
    // The chip's pixels inside the image are the whole image's; the rest white.
    for (int r = 0; r < 20; ++r) {
      for (int col = 0; col < 30; ++col) {
        const int row = h.nrows - 10 + r;
        const int column = h.ncols - 20 + col;
        const int expected = row < h.nrows && column < h.ncols
                                 ? wholePixels[static_cast<size_t>(row) * h.ncols + column]
                                 : 255;
        ASSERT_EQ(h.imageData[r * 30 + col], expected) << r << "," << col;
      }
    }
    // Read as a JPEG stream: not the file's own 12-bit one, which few
    // decoders take, but the picture coded again with 8-bit samples.
    h.setImageFormat(ImageHeader::JPEG);
    ASSERT_TRUE(h.readImage());
    ASSERT_GT(h.imageDataSize, 0);
    EXPECT_EQ(SequentialJpeg::precision(h.imageData, static_cast<size_t>(h.imageDataSize)), 8);
    std::vector<unsigned char> decoded(wholePixels.size());
    JpegCodec::Placement placement;
    placement.out = decoded.data();
    placement.outSize = static_cast<long long>(decoded.size());
    placement.width = h.ncols;
    ASSERT_TRUE(JpegCodec::decode(h.imageData, static_cast<size_t>(h.imageDataSize), 1, placement,
                                  h.ncols, h.nrows));
    int largest = 0;
    for (size_t k = 0; k < decoded.size(); ++k) {
      largest = std::max(largest, std::abs(decoded[k] - wholePixels[k]));
    }
    EXPECT_LE(largest, 24);  // quality 75
  }
}

TEST(SequentialJpeg, PrecisionOfStreamsWithoutAFrameIsZero) {
  const unsigned char noFrame[] = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9};
  const unsigned char cut[] = {0xFF, 0xD8, 0xFF, 0xC1, 0x00};
  const unsigned char notJpeg[] = {'N', 'I', 'T', 'F'};
  EXPECT_EQ(SequentialJpeg::precision(noFrame, sizeof noFrame), 0);
  EXPECT_EQ(SequentialJpeg::precision(cut, sizeof cut), 0);
  EXPECT_EQ(SequentialJpeg::precision(notJpeg, sizeof notJpeg), 0);
  EXPECT_EQ(SequentialJpeg::precision(nullptr, 0), 0);
}

}  // namespace
