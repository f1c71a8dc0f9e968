// Reading the pixels of the block-coded image codings, whole and as a
// 1024 x 1024 chip, beside GDAL reading the same file and window (GDAL's C
// API, one thread, the dataset opened per iteration so that its block cache
// does not serve repeats; CPU time of the whole process):
// - bi-level T.4 (IC "C1", two-dimensional, one 4096 x 4096 block, coded
//   with libtiff's fax encoder);
// - vector quantisation (IC "C4", 16 x 16 blocks of 256 x 256 pixels,
//   random tables and codes);
// - JPEG 2000 in a JP2 file, Y, Cb and Cr 4:2:0 (GDAL's JP2OpenJPEG driver),
//   3072 x 3072, delivered as RGB;
// - 12-bit JPEG (IC "C3", written by GDAL's NITF driver from 16-bit
//   samples), one block of 4096 x 4096 (GDAL 3.6 corrupts its heap writing
//   12-bit blocks); GDAL delivers its 16-bit samples, we our 8-bit ones.
// Rates are bytes of pixels delivered per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef VUZIZA_BENCH_GDAL
#include <cpl_conv.h>
#include <gdal.h>
#endif
#ifdef VUZIZA_BENCH_LIBTIFF
#include <tiffio.h>
#endif

#include "nitf/ImageHeader.h"
#include "support/BlockCodedFiles.h"
#include "support/TestPaths.h"

namespace {

// Chips at (1500, 1100) end at column 2523 and row 2123, and the YCbCr chip at (1000, 900) ends at
// 2023 and 1923, so every window lies inside the 3072 and 4096 images below.
constexpr int CHIP = 1024;
constexpr int BILEVEL_SIZE = 4096;
constexpr int VQ_SIZE = 4096;
constexpr int YCC_SIZE = 3072;
constexpr int JPEG12_SIZE = 4096;

#ifdef VUZIZA_BENCH_LIBTIFF
// A drawing fax codes as it would a page: discs and bars.
bool ink(int row, int column) {
  // cx and cy run from -256 to 255 about the centre of each 512-pixel cell. Inside a disc of
  // radius 150, rings alternate as the squared distance mod 9000 falls below 4500. Outside it,
  // bars are 24 rows high, one row band in three, broken by a 40-column gap every 200 columns. For
  // example, at (0, 0) the squared distance is 131072, so the bar rule applies, and column 0 falls
  // in a gap: no ink.
  const int cx = column % 512 - 256, cy = row % 512 - 256;
  return cx * cx + cy * cy < 150 * 150 ? (cx * cx + cy * cy) % 9000 < 4500
                                       : (row / 24) % 3 == 0 && (column / 40) % 5 != 0;
}

// The T.4 code (two-dimensional) of the drawing, from libtiff's encoder.
std::string faxCode(int size) {
  // The image is written as a scratch TIFF and read back, so the raw bytes of its strip are
  // exactly libtiff's T.4 code.
  const std::string tif = testsupport::scratchPath("block-coded-bench.tif");
  TIFF* t = TIFFOpen(tif.c_str(), "w");
  // An empty code comes back when libtiff cannot open the scratch file for writing or reading.
  if (t == nullptr) return "";
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, size);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, size);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  // One strip of all rows puts the whole code in strip 0, matching the single 4096 x 4096 block of
  // the NITF file.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, size);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
  // Rows are packed one bit per pixel: (4096 + 7) / 8 = 512 bytes.
  std::vector<unsigned char> row((size + 7) / 8);
  for (int r = 0; r < size; ++r) {
    // Bits are only ever ORed in, so each row must start cleared.
    std::fill(row.begin(), row.end(), 0);
    for (int c = 0; c < size; ++c) {
      // Bits are most significant first: column 0 sets 0x80 of byte 0, and column 9 sets 0x40 of
      // byte 1.
      if (ink(r, c)) row[c / 8] |= static_cast<unsigned char>(0x80 >> (c % 8));
    }
    TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(r), 0);
  }
  TIFFClose(t);
  t = TIFFOpen(tif.c_str(), "r");
  if (t == nullptr) return "";
  // The string is sized to strip 0's coded byte count, so the raw read fills it exactly.
  std::string code(static_cast<size_t>(TIFFRawStripSize(t, 0)), '\0');
  TIFFReadRawStrip(t, 0, &code[0], static_cast<tmsize_t>(code.size()));
  TIFFClose(t);
  return code;
}
#endif

// The file is built on the first call and shared by our benchmarks and GDAL's. Without libtiff the
// empty path makes both skip.
const std::string& biLevelPath() {
  static const std::string path = [] {
#ifdef VUZIZA_BENCH_LIBTIFF
    testsupport::BiLevelImage b;
    b.rows = b.columns = BILEVEL_SIZE;
    b.twoDimensional = true;
    b.code = faxCode(BILEVEL_SIZE);
    const std::string p = testsupport::scratchPath("block-coded-bench-c1.ntf");
    testsupport::writeWholeFile(p, testsupport::biLevelFile(b));
    return p;
#else
    return std::string();
#endif
  }();
  return path;
}

const std::string& vectorQuantisedPath() {
  static const std::string path = [] {
    testsupport::VectorQuantisedImage v;
    v.blockEdge = 256;
    // 4096 / 256 gives 16 blocks across and 16 down.
    v.blocksAcross = v.blocksDown = VQ_SIZE / 256;
    v.rows = v.columns = VQ_SIZE;
    v.records = 4096;
    // A fixed seed gives the same tables and codes on every run.
    std::mt19937 random(7);
    // 4 * 4096 * 4 = 65,536 random table bytes.
    for (long long i = 0; i < 4 * 4096 * 4; ++i) v.tables += static_cast<char>(random() & 0xFF);
    // (4096 / 4)² = 1,048,576 codes; at 1.5 bytes each, the next loop writes 1,572,864 bytes.
    const long long codes = (VQ_SIZE / 4) * (VQ_SIZE / 4);
    for (long long k = 0; k < codes * 3 / 2; ++k) v.codes += static_cast<char>(random() & 0xFF);
    const std::string p = testsupport::scratchPath("block-coded-bench-c4.ntf");
    testsupport::writeWholeFile(p, testsupport::vectorQuantisedFile(v));
    return p;
  }();
  return path;
}

// The segment is parsed once, outside the loop. Each iteration calls readImage again, so only
// decoding and delivery are timed. The rate then uses the imageDataSize left by the last read.
void readWhole(benchmark::State& state, const std::string& path) {
  if (path.empty()) return state.SkipWithError("no input (built without libtiff or GDAL)");
  std::unique_ptr<ImageHeader> h = testsupport::imageSegment(path);
  for (auto _ : state) {
    if (!h->readImage()) state.SkipWithError("readImage failed");
    benchmark::DoNotOptimize(h->imageData);
  }
  state.SetBytesProcessed(state.iterations() * h->imageDataSize);
}

// This works like readWhole but reads a CHIP x CHIP window at (x, y). imageDataSize then holds the
// chip's bytes, for example 1024 * 1024 for one 8-bit band.
void readChip(benchmark::State& state, const std::string& path, int x, int y) {
  if (path.empty()) return state.SkipWithError("no input (built without libtiff or GDAL)");
  std::unique_ptr<ImageHeader> h = testsupport::imageSegment(path);
  for (auto _ : state) {
    if (!h->readImageChip(x, y, CHIP, CHIP)) state.SkipWithError("readImageChip failed");
    benchmark::DoNotOptimize(h->imageData);
  }
  state.SetBytesProcessed(state.iterations() * h->imageDataSize);
}

// Chips across block corners, away from the edges.
void BM_ReadImageBiLevel(benchmark::State& state) { readWhole(state, biLevelPath()); }
void BM_ReadImageChipBiLevel(benchmark::State& state) { readChip(state, biLevelPath(), 1500, 1100); }
void BM_ReadImageVectorQuantised(benchmark::State& state) {
  readWhole(state, vectorQuantisedPath());
}
// With 256-pixel blocks, columns 1500 to 2523 touch block columns 5 to 9 and rows 1100 to 2123
// touch block rows 4 to 8.
void BM_ReadImageChipVectorQuantised(benchmark::State& state) {
  readChip(state, vectorQuantisedPath(), 1500, 1100);
}

#ifdef VUZIZA_BENCH_GDAL

// The 4:2:0 JP2 file in a C8 segment (IREP YCbCr601).
const std::string& ycbcrPath() {
  // The steps are: fill a three-band memory dataset, have JP2OpenJPEG write it, then wrap the JP2
  // bytes as the data of a C8 segment. An empty path on any failure makes the benchmarks skip.
  static const std::string path = [] {
    GDALAllRegister();
    GDALDatasetH source =
        GDALCreate(GDALGetDriverByName("MEM"), "", YCC_SIZE, YCC_SIZE, 3, GDT_Byte, nullptr);
    std::vector<unsigned char> row(YCC_SIZE);
    for (int b = 0; b < 3; ++b) {
      GDALRasterBandH band = GDALGetRasterBand(source, b + 1);
      for (int r = 0; r < YCC_SIZE; ++r) {
        for (int c = 0; c < YCC_SIZE; ++c) {
          // Each band gets its own periods: band 0 uses 19 and 29, band 2 uses 33 and 39. Values
          // stay in 128 ± 110, so they fit a byte.
          row[c] = static_cast<unsigned char>(128 + 60 * std::sin(c / (19.0 + 7 * b)) +
                                              50 * std::cos(r / (29.0 + 5 * b)));
        }
        if (GDALRasterIO(band, GF_Write, 0, r, YCC_SIZE, 1, row.data(), YCC_SIZE, 1, GDT_Byte, 0,
                         0) != CE_None) {
          return std::string();
        }
      }
      // GCI_RedBand + b tags bands 1 to 3 as red, green and blue.
      GDALSetRasterColorInterpretation(band, static_cast<GDALColorInterp>(GCI_RedBand + b));
    }
    const std::string jp2 = testsupport::scratchPath("block-coded-bench.jp2");
    // 1024-pixel tiles divide 3072 into 3 x 3 codestream tiles.
    const char* options[] = {"YCBCR420=YES", "BLOCKXSIZE=1024", "BLOCKYSIZE=1024", nullptr};
    GDALDatasetH written = GDALCreateCopy(GDALGetDriverByName("JP2OpenJPEG"), jp2.c_str(), source,
                                          FALSE, const_cast<char**>(options), nullptr, nullptr);
    GDALClose(source);
    if (written == nullptr) return std::string();
    GDALClose(written);
    // The whole JP2 file, box structure included, becomes the segment's image data.
    const std::string data = testsupport::readWholeFile(jp2);
    ImageHeader image;
    image.ic = "C8";
    image.comrat = "N001";
    image.nrows = image.ncols = YCC_SIZE;
    image.irep = "YCbCr601";
    image.nbands = 3;
    // The bands are labelled Y, Cb and Cr to match IREP YCbCr601, although the JP2 was written
    // from red, green and blue.
    image.irepband = {"Y", "Cb", "Cr"};
    image.isubcat = {"", "", ""};
    image.ifc = {"N", "N", "N"};
    image.imflt = {"", "", ""};
    image.nluts = {0, 0, 0};
    image.nelut = {0, 0, 0};
    image.lutd.assign(3, {});
    image.imode = 'B';
    image.nbpr = image.nbpc = 1;
    image.nppbh = image.nppbv = 0;
    const std::string p = testsupport::scratchPath("block-coded-bench-c8-ycc.ntf");
    testsupport::writeWholeFile(p, testsupport::singleImageFile(image, data));
    return p;
  }();
  return path;
}

// A 12-bit grey picture of soft waves and ripples, GDAL-written as 12-bit
// JPEG in one block.
const std::string& jpeg12Path() {
  static const std::string path = [] {
    GDALAllRegister();
    GDALDatasetH source = GDALCreate(GDALGetDriverByName("MEM"), "", JPEG12_SIZE, JPEG12_SIZE, 1,
                                     GDT_UInt16, nullptr);
    std::vector<unsigned short> row(JPEG12_SIZE);
    GDALRasterBandH band = GDALGetRasterBand(source, 1);
    for (int r = 0; r < JPEG12_SIZE; ++r) {
      for (int c = 0; c < JPEG12_SIZE; ++c) {
        // 2048 ± 900 ± 800 ± 60 stays within 288 to 3808, inside the 12-bit range 0 to 4095.
        row[c] = static_cast<unsigned short>(2048 + 900 * std::sin(c / 37.0) +
                                             800 * std::cos(r / 53.0) + 60 * std::sin((r + c) / 3.0));
      }
      if (GDALRasterIO(band, GF_Write, 0, r, JPEG12_SIZE, 1, row.data(), JPEG12_SIZE, 1,
                       GDT_UInt16, 0, 0) != CE_None) {
        return std::string();
      }
    }
    const std::string p = testsupport::scratchPath("block-coded-bench-c3-12bit.ntf");
    const char* options[] = {"IC=C3", nullptr};
    GDALDatasetH written = GDALCreateCopy(GDALGetDriverByName("NITF"), p.c_str(), source, FALSE,
                                          const_cast<char**>(options), nullptr, nullptr);
    GDALClose(source);
    if (written == nullptr) return std::string();
    GDALClose(written);
    return p;
  }();
  return path;
}

// Reads the window pixel-interleaved, like our imageData. Pixel spacing is bands * sampleBytes,
// line spacing is bands * width * sampleBytes and band spacing is sampleBytes. For the YCbCr image
// that is 3, 9216 and 1 bytes.
void gdalRead(benchmark::State& state, const std::string& path, int bands, int x, int y,
              int width, int height, GDALDataType type = GDT_Byte) {
  if (path.empty()) return state.SkipWithError("no input");
  GDALAllRegister();
  // Both options are set before the first GDALOpen in the loop: one decoding thread and no
  // auxiliary sidecar files.
  CPLSetConfigOption("GDAL_NUM_THREADS", "1");
  CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
  const int sampleBytes = GDALGetDataTypeSizeBytes(type);
  // The buffer is allocated once, outside the timing. The whole 12-bit image needs 4096 * 4096 * 2
  // = 33,554,432 bytes.
  std::vector<unsigned char> pixels(static_cast<size_t>(bands) * width * height * sampleBytes);
  for (auto _ : state) {
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (ds == nullptr ||
        GDALDatasetRasterIO(ds, GF_Read, x, y, width, height, pixels.data(), width, height, type,
                            bands, nullptr, static_cast<long long>(bands) * sampleBytes,
                            static_cast<long long>(bands) * width * sampleBytes,
                            sampleBytes) != CE_None) {
      state.SkipWithError("GDAL read failed");
    }
    // Closing inside the loop drops the dataset's cached blocks, so the next open decodes again.
    if (ds != nullptr) GDALClose(ds);
    benchmark::DoNotOptimize(pixels.data());
  }
  // The count is the buffer's size, so 16-bit reads count two bytes per sample.
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(pixels.size()));
}

void BM_GdalReadBiLevel(benchmark::State& state) {
  gdalRead(state, biLevelPath(), 1, 0, 0, BILEVEL_SIZE, BILEVEL_SIZE);
}
void BM_GdalReadChipBiLevel(benchmark::State& state) {
  gdalRead(state, biLevelPath(), 1, 1500, 1100, CHIP, CHIP);
}
void BM_GdalReadVectorQuantised(benchmark::State& state) {
  gdalRead(state, vectorQuantisedPath(), 1, 0, 0, VQ_SIZE, VQ_SIZE);
}
void BM_GdalReadChipVectorQuantised(benchmark::State& state) {
  gdalRead(state, vectorQuantisedPath(), 1, 1500, 1100, CHIP, CHIP);
}
void BM_ReadImageYCbCr420(benchmark::State& state) { readWhole(state, ycbcrPath()); }
void BM_GdalReadYCbCr420(benchmark::State& state) {
  gdalRead(state, ycbcrPath(), 3, 0, 0, YCC_SIZE, YCC_SIZE);
}
void BM_ReadImageChipYCbCr420(benchmark::State& state) {
  readChip(state, ycbcrPath(), 1000, 900);
}
void BM_GdalReadChipYCbCr420(benchmark::State& state) {
  gdalRead(state, ycbcrPath(), 3, 1000, 900, CHIP, CHIP);
}
void BM_ReadImageJpeg12(benchmark::State& state) { readWhole(state, jpeg12Path()); }
void BM_GdalReadJpeg12(benchmark::State& state) {
  gdalRead(state, jpeg12Path(), 1, 0, 0, JPEG12_SIZE, JPEG12_SIZE, GDT_UInt16);
}
void BM_ReadImageChipJpeg12(benchmark::State& state) { readChip(state, jpeg12Path(), 1500, 1100); }
void BM_GdalReadChipJpeg12(benchmark::State& state) {
  gdalRead(state, jpeg12Path(), 1, 1500, 1100, CHIP, CHIP, GDT_UInt16);
}

#endif

}  // namespace

// Ours and GDAL's side by side, CPU time of the whole process.
#define SIDE_BY_SIDE(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime()
// Each benchmark runs for at least one second, in milliseconds, so a slow whole-image read still
// gets several iterations.
SIDE_BY_SIDE(BM_ReadImageBiLevel);
SIDE_BY_SIDE(BM_ReadImageChipBiLevel);
SIDE_BY_SIDE(BM_ReadImageVectorQuantised);
SIDE_BY_SIDE(BM_ReadImageChipVectorQuantised);
#ifdef VUZIZA_BENCH_GDAL
SIDE_BY_SIDE(BM_GdalReadBiLevel);
SIDE_BY_SIDE(BM_GdalReadChipBiLevel);
SIDE_BY_SIDE(BM_GdalReadVectorQuantised);
SIDE_BY_SIDE(BM_GdalReadChipVectorQuantised);
SIDE_BY_SIDE(BM_ReadImageYCbCr420);
SIDE_BY_SIDE(BM_GdalReadYCbCr420);
SIDE_BY_SIDE(BM_ReadImageChipYCbCr420);
SIDE_BY_SIDE(BM_GdalReadChipYCbCr420);
SIDE_BY_SIDE(BM_ReadImageJpeg12);
SIDE_BY_SIDE(BM_GdalReadJpeg12);
SIDE_BY_SIDE(BM_ReadImageChipJpeg12);
SIDE_BY_SIDE(BM_GdalReadChipJpeg12);
#endif
