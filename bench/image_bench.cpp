// Reading the pixels of a 10,000 x 10,000 three-band image segment, whole
// and as a 1024 x 1024 chip, uncompressed (IMODE "B", 1024-pixel blocks) and
// JPEG C3 (IMODE "P", 512-pixel blocks), against reading the file's bytes
// with a plain stream; and JPEG 2000 C8 (written by GDAL's NITF driver with
// its JP2OpenJPEG driver, 1024 x 1024 tiles, 10:1), beside GDAL reading the
// same file and window (GDAL's C API, one thread, dataset opened per
// iteration so that its block cache does not serve repeats; CPU time of
// the whole process, since GDAL may decode on threads of its own). Rates are
// bytes of pixels delivered per second (the reference: bytes of the file
// read).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef VUZIZA_BENCH_GDAL
#include <cpl_conv.h>
#include <gdal.h>
#endif

#include "nitf/FileHeader.h"
#include "nitf/ImageHeader.h"
#include "nitf/JpegBlocks.h"
#include "support/BlockCodedFiles.h"
#include "support/TestPaths.h"

namespace {

constexpr int SIZE = 10000;
constexpr long long PIXEL_BYTES = 3LL * SIZE * SIZE;
constexpr int CHIP = 1024;

// A smooth RGB picture (JPEG codes it as it would a photograph).
unsigned char sample(long long row, long long column, int band) {
  return static_cast<unsigned char>(128 + 60 * std::sin(column / (19.0 + 7 * band)) +
                                    50 * std::cos(row / (29.0 + 5 * band)) +
                                    ((row * 7 + column * 3) & 15));
}

// Writes a one-image file: the subheader of `image` and then `data`.
void writeFile(const std::string& path, ImageHeader& image, const std::string& fieldsAndData,
               long long subheaderLength) {
  FileHeader fileHeader;
  fileHeader.numi = 1;
  fileHeader.lish = new int[1]{static_cast<int>(subheaderLength)};
  fileHeader.li = new long long[1]{static_cast<long long>(fieldsAndData.size()) - subheaderLength};
  std::ostringstream header(std::ios::binary);
  fileHeader.write(&header);
  fileHeader.hl = static_cast<int>(header.str().size());
  fileHeader.fl = fileHeader.hl + static_cast<long long>(fieldsAndData.size());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  fileHeader.write(&out);
  out.write(fieldsAndData.data(), static_cast<std::streamsize>(fieldsAndData.size()));
  (void)image;
}

ImageHeader rgbSubheader(int block, char imode) {
  ImageHeader h;
  h.nrows = h.ncols = SIZE;
  h.irep = "RGB";
  h.nbands = 3;
  h.irepband = {"R", "G", "B"};
  h.isubcat = {"", "", ""};
  h.ifc = {"N", "N", "N"};
  h.imflt = {"", "", ""};
  h.nluts = {0, 0, 0};
  h.nelut = {0, 0, 0};
  h.lutd.assign(3, {});
  h.imode = imode;
  h.nppbh = h.nppbv = block;
  h.nbpr = h.nbpc = (SIZE + block - 1) / block;
  return h;
}

const std::string& uncompressedPath() {
  static const std::string path = [] {
    const std::string p = testsupport::scratchPath("image-bench-nc.ntf");
    ImageHeader h = rgbSubheader(1024, 'B');
    h.imageData = new unsigned char[PIXEL_BYTES];
    h.imageDataSize = PIXEL_BYTES;
    h.bufferWidth = h.bufferHeight = SIZE;
    for (long long r = 0; r < SIZE; ++r) {
      for (long long c = 0; c < SIZE; ++c) {
        for (int b = 0; b < 3; ++b) h.imageData[(r * SIZE + c) * 3 + b] = sample(r, c, b);
      }
    }
    std::ostringstream fields(std::ios::binary);
    h.writeFields(&fields);
    std::ostringstream segment(std::ios::binary);
    h.write(&segment);
    writeFile(p, h, segment.str(), static_cast<long long>(fields.str().size()));
    return p;
  }();
  return path;
}

const std::string& jpegPath() {
  static const std::string path = [] {
    const std::string p = testsupport::scratchPath("image-bench-c3.ntf");
    const int block = 512;
    ImageHeader h = rgbSubheader(block, 'P');
    h.ic = "C3";
    h.comrat = "00.0";
    std::ostringstream fields(std::ios::binary);
    h.writeFields(&fields);
    std::string all = fields.str();
    std::vector<unsigned char> pixels(3 * block * block);
    std::vector<unsigned char> stream;
    for (int i = 0; i < h.nbpc; ++i) {
      for (int j = 0; j < h.nbpr; ++j) {
        for (long long k = 0; k < block; ++k) {
          for (long long l = 0; l < block; ++l) {
            for (int b = 0; b < 3; ++b) {
              pixels[(k * block + l) * 3 + b] = sample(i * block + k, j * block + l, b);
            }
          }
        }
        JpegCodec::encode(pixels.data(), block, block, 3, 75, stream);
        all.append(stream.begin(), stream.end());
      }
    }
    writeFile(p, h, all, static_cast<long long>(fields.str().size()));
    return p;
  }();
  return path;
}

// The reference: the file's bytes read with a plain stream into a fresh
// buffer of the pixels' size (as readImage must allocate one per call).
void BM_PlainStreamReadOfTheFile(benchmark::State& state) {
  const std::string& path = uncompressedPath();
  long long total = 0;
  for (auto _ : state) {
    std::unique_ptr<char[]> buffer(new char[PIXEL_BYTES]);
    std::ifstream in(path, std::ios::binary);
    in.read(buffer.get(), PIXEL_BYTES);
    total += in.gcount();
    benchmark::DoNotOptimize(buffer.get());
  }
  state.SetBytesProcessed(total);
}

void readWhole(benchmark::State& state, const std::string& path) {
  std::unique_ptr<ImageHeader> h = testsupport::imageSegment(path);
  for (auto _ : state) {
    if (!h->readImage()) state.SkipWithError("readImage failed");
    benchmark::DoNotOptimize(h->imageData);
  }
  state.SetBytesProcessed(state.iterations() * PIXEL_BYTES);
}

void readChip(benchmark::State& state, const std::string& path) {
  std::unique_ptr<ImageHeader> h = testsupport::imageSegment(path);
  // A chip across four blocks of either grid, away from the edges.
  int x = 4700, y = 3300;
  for (auto _ : state) {
    if (!h->readImageChip(x, y, CHIP, CHIP)) state.SkipWithError("readImageChip failed");
    benchmark::DoNotOptimize(h->imageData);
  }
  state.SetBytesProcessed(state.iterations() * 3LL * CHIP * CHIP);
}

void BM_ReadImageUncompressed(benchmark::State& state) { readWhole(state, uncompressedPath()); }
void BM_ReadImageChipUncompressed(benchmark::State& state) { readChip(state, uncompressedPath()); }
void BM_ReadImageJpeg(benchmark::State& state) { readWhole(state, jpegPath()); }
void BM_ReadImageChipJpeg(benchmark::State& state) { readChip(state, jpegPath()); }

#ifdef VUZIZA_BENCH_GDAL

// The C8 file, written once and kept in the scratch folder between runs
// (encoding 300 MB takes minutes).
const std::string& jpeg2000Path() {
  static const std::string path = [] {
    const std::string p = testsupport::scratchPath("../image-bench-c8.ntf");
    if (std::ifstream(p).good()) return p;
    GDALAllRegister();
    GDALDatasetH source = GDALCreate(GDALGetDriverByName("MEM"), "", SIZE, SIZE, 3, GDT_Byte, nullptr);
    std::vector<unsigned char> row(SIZE);
    for (int b = 0; b < 3; ++b) {
      GDALRasterBandH band = GDALGetRasterBand(source, b + 1);
      for (int r = 0; r < SIZE; ++r) {
        for (int c = 0; c < SIZE; ++c) row[c] = sample(r, c, b);
        if (GDALRasterIO(band, GF_Write, 0, r, SIZE, 1, row.data(), SIZE, 1, GDT_Byte, 0, 0) != CE_None) {
          return std::string();
        }
      }
      GDALSetRasterColorInterpretation(band, static_cast<GDALColorInterp>(GCI_RedBand + b));
    }
    const char* options[] = {"IC=C8", "BLOCKSIZE=1024", "TARGET=10", nullptr};
    const std::string temporary = p + ".part";
    GDALDatasetH written = GDALCreateCopy(GDALGetDriverByName("NITF"), temporary.c_str(), source,
                                          FALSE, const_cast<char**>(options), nullptr, nullptr);
    GDALClose(source);
    if (written == nullptr) return std::string();
    GDALClose(written);
    std::rename(temporary.c_str(), p.c_str());
    return p;
  }();
  return path;
}

void gdalRead(benchmark::State& state, int x, int y, int width, int height) {
  const std::string& path = jpeg2000Path();
  GDALAllRegister();
  CPLSetConfigOption("GDAL_NUM_THREADS", "1");
  CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
  std::vector<unsigned char> pixels(3LL * width * height);
  for (auto _ : state) {
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (ds == nullptr ||
        GDALDatasetRasterIO(ds, GF_Read, x, y, width, height, pixels.data(), width, height,
                            GDT_Byte, 3, nullptr, 3, 3LL * width, 1) != CE_None) {
      state.SkipWithError("GDAL read failed");
    }
    if (ds != nullptr) GDALClose(ds);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * 3LL * width * height);
}

void BM_ReadImageJpeg2000(benchmark::State& state) {
  if (jpeg2000Path().empty()) return state.SkipWithError("GDAL could not write the C8 file");
  readWhole(state, jpeg2000Path());
}
void BM_GdalReadJpeg2000(benchmark::State& state) { gdalRead(state, 0, 0, SIZE, SIZE); }
void BM_ReadImageChipJpeg2000(benchmark::State& state) {
  if (jpeg2000Path().empty()) return state.SkipWithError("GDAL could not write the C8 file");
  readChip(state, jpeg2000Path());
}
void BM_GdalReadChipJpeg2000(benchmark::State& state) { gdalRead(state, 4700, 3300, CHIP, CHIP); }

// CPU time of the whole process: GDAL's JPEG 2000 driver may decode on
// threads of its own.
BENCHMARK(BM_ReadImageJpeg2000)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime();
BENCHMARK(BM_GdalReadJpeg2000)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime();
BENCHMARK(BM_ReadImageChipJpeg2000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK(BM_GdalReadChipJpeg2000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

#endif

BENCHMARK(BM_PlainStreamReadOfTheFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadImageUncompressed)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadImageChipUncompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImageJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadImageChipJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
