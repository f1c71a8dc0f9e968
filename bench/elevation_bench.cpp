// Elevation posts at scale: building a model from a product of 1 M and 10 M
// posts side by side with zlib inflating the same payload alone into a
// buffer already touched (also interleaved, one of each per iteration, for
// a ratio that load changes do not bend); building from the file (for peak memory, see
// elevation_rss.sh) including a small file of 24.4 M zero posts; first and
// later lookups on clustered and dense post layouts.
//
// Product files are written once under $VUZIZA_BENCH_DIR (default
// /tmp/vuziza-elevation-bench) and reused by later runs.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <time.h>

#include "io/MemoryDataReader.h"
#include "model/TAV.h"
#include "productkit/ChipRecord.h"
#include "productkit/ElevationPayload.h"
#include "support/NitfBuilder.h"
#include "support/ProductFixtures.h"

namespace {

namespace fs = std::filesystem;

std::string benchDir() {
  const char* dir = std::getenv("VUZIZA_BENCH_DIR");
  const fs::path path =
      dir != nullptr ? fs::path(dir) : fs::temp_directory_path() / "vuziza-elevation-bench";
  fs::create_directories(path);
  return path.string();
}

// Posts on a regular grid 4 pixels apart over rolling terrain with a little
// noise, as a DEM sampled for a product gives them.
std::string realisticPayload(int posts) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(posts))));
  std::vector<productkit::Post> grid;
  grid.reserve(static_cast<size_t>(posts));
  std::mt19937 random(7);
  for (int i = 0; i < posts; ++i) {
    const int r = i / side * 4, c = i % side * 4;
    const double terrain = 1000 + 300 * std::sin(r / 900.0) * std::cos(c / 700.0) + 0.02 * r;
    grid.push_back({r, c, static_cast<int>(terrain) + static_cast<int>(random() % 5), 30, 40});
  }
  return testsupport::gzipCompress(productkit::form2Records(grid), 6);
}

// `imageBytes` of image data (the zero-post file is padded to 478 kB, the
// size of the file it stands for).
std::string productBytes(const std::string& payload, size_t imageBytes = 64) {
  testsupport::NitfFile file = testsupport::minimalProduct();
  file.images[0].data = std::string(imageBytes, '\x55');
  file.dataExtensions = {{"TAV001", testsupport::form2Desshf(), payload}};
  return testsupport::buildNitf(file);
}

// The product file of `kind` ("1M", "10M" or "zeros"), written on first use.
std::string productFile(const std::string& kind) {
  const std::string path = benchDir() + "/product-" + kind + ".ntf";
  if (fs::exists(path)) return path;
  std::string payload;
  if (kind == "zeros")
    payload = testsupport::gzipOfZeros(24400000u * 9);
  else
    payload = realisticPayload(kind == "1M" ? 1000000 : 10000000);
  const std::string bytes = productBytes(
      payload, kind == "zeros" && payload.size() < 478000 ? 478000 - payload.size() : 64);
  std::ofstream(path + ".part", std::ios::binary)
      .write(bytes.data(), static_cast<long>(bytes.size()));
  fs::rename(path + ".part", path);
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* kindOf(int64_t millions) { return millions == 1 ? "1M" : "10M"; }

// The payload inside the product file of `kind` (made again: it is deterministic).
const std::string& payloadOf(const std::string& kind) {
  static std::string cached[2];
  std::string& slot = cached[kind == "1M" ? 0 : 1];
  if (slot.empty()) slot = realisticPayload(kind == "1M" ? 1000000 : 10000000);
  return slot;
}

void BM_BuildModel(benchmark::State& state) {
  const std::string kind = kindOf(state.range(0));
  const std::string bytes = readFile(productFile(kind));
  for (auto _ : state) {
    MemoryDataReader reader(bytes);
    auto model = std::make_unique<TAV>(&reader);
    if (!model->getIsInitialized()) state.SkipWithError("not built");
    benchmark::DoNotOptimize(model->getElevationSegmentData(0));
    // Releasing the posts is not part of the build.
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildModel)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// zlib alone: the gzip payload inflated in one call into `out`.
bool inflateWhole(const std::string& payload, std::vector<unsigned char>& out) {
  z_stream stream{};
  inflateInit2(&stream, 31);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
  stream.avail_in = static_cast<uInt>(payload.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const bool whole = inflate(&stream, Z_FINISH) == Z_STREAM_END;
  inflateEnd(&stream);
  return whole;
}

void BM_ZlibInflateOnly(benchmark::State& state) {
  const std::string kind = kindOf(state.range(0));
  const std::string& payload = payloadOf(kind);
  std::vector<unsigned char> out(static_cast<size_t>(state.range(0)) * 1000000 * 9 + 64, 1);
  for (auto _ : state) {
    if (!inflateWhole(payload, out)) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ZlibInflateOnly)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two above interleaved, one of each per iteration, so that a change of
// machine load between them does not bend the ratio: counters give the
// build / inflate ratio of the summed wall and thread CPU times.
void BM_BuildOverInflate(benchmark::State& state) {
  const std::string kind = kindOf(state.range(0));
  const std::string bytes = readFile(productFile(kind));
  const std::string& payload = payloadOf(kind);
  std::vector<unsigned char> out(static_cast<size_t>(state.range(0)) * 1000000 * 9 + 64, 1);
  using Wall = std::chrono::steady_clock;
  const auto cpuNow = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  };
  double buildWall = 0, buildCpu = 0, inflateWall = 0, inflateCpu = 0;
  for (auto _ : state) {
    auto wall = Wall::now();
    double cpu = cpuNow();
    if (!inflateWhole(payload, out)) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
    inflateWall += std::chrono::duration<double>(Wall::now() - wall).count();
    inflateCpu += cpuNow() - cpu;

    wall = Wall::now();
    cpu = cpuNow();
    MemoryDataReader reader(bytes);
    auto model = std::make_unique<TAV>(&reader);
    if (!model->getIsInitialized()) state.SkipWithError("not built");
    benchmark::DoNotOptimize(model->getElevationSegmentData(0));
    buildWall += std::chrono::duration<double>(Wall::now() - wall).count();
    buildCpu += cpuNow() - cpu;
    model.reset();  // releasing the posts is not part of the build
    state.SetIterationTime(std::chrono::duration<double>(Wall::now() - wall).count());
  }
  state.counters["build/inflate"] = buildWall / inflateWall;
  state.counters["cpu build/inflate"] = buildCpu / inflateCpu;
  state.counters["inflate ms"] = 1000 * inflateWall / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BuildOverInflate)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseManualTime();

// The streaming decoder alone on the same payload.
void BM_DecodePayloadOnly(benchmark::State& state) {
  const std::string& payload = payloadOf(kindOf(state.range(0)));
  const std::string desshf = testsupport::form2Desshf();
  for (auto _ : state) {
    auto segment = std::make_unique<ElevationSegmentData>();
    ElevationSegmentData::decodePayload(desshf, payload.data(), static_cast<int>(payload.size()),
                                        LLONG_MAX, *segment);
    benchmark::DoNotOptimize(segment->points.data());
    state.PauseTiming();
    segment.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DecodePayloadOnly)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// Built from the file through the scanner: what elevation_rss.sh measures.
void BM_BuildModelFromFile(benchmark::State& state) {
  const char* kinds[] = {"1M", "10M", "zeros"};
  const std::string path = productFile(kinds[state.range(0)]);
  for (auto _ : state) {
    TAV model(path.c_str(), false);
    state.counters["built"] = model.getIsInitialized() ? 1 : 0;
  }
}
BENCHMARK(BM_BuildModelFromFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// A model over one segment of data source 6 (the roughness slope applies).
std::unique_ptr<TAV> modelWith(std::vector<ElevationPoint> points) {
  auto m = testsupport::modelInCode(
      testsupport::sampleRpc(),
      testsupport::chipRecord(productkit::chipOf(1000, 1000, 0, 0, 1, 4000, 4000)), 4000, 4000);
  m->elevationFormat = "1.12";
  ElevationSegmentData s;
  s.searchRadius = 60;
  s.dataSource = DataSource::SOURCE_6;
  s.points = std::move(points);
  m->elevationSegments = {std::move(s)};
  return m;
}

ElevationPoint post(int row, int column, double elevation) {
  return testsupport::post(row, column, elevation, 20);
}

// Layouts of 1 M posts: 0 all at one pixel; 1 clustered (1000 heaps of
// 1000 posts, 3 pixels apart); 2 dense (a post on every pixel of 1000 x
// 1000); 3 regular (a post every 4 pixels).
std::vector<ElevationPoint> layout(int64_t kind) {
  std::vector<ElevationPoint> points;
  points.reserve(1000000);
  std::mt19937 random(3);
  for (int i = 0; i < 1000000; ++i) {
    const double e = 1000 + static_cast<double>(random() % 50);
    switch (kind) {
      case 0: points.push_back(post(500, 500, e)); break;
      case 1: points.push_back(post(400 + i / 1000 / 32 * 3, 400 + i / 1000 % 32 * 3, e)); break;
      case 2: points.push_back(post(i / 1000, i % 1000, e)); break;
      default: points.push_back(post(i / 1000 * 4, i % 1000 * 4, e)); break;
    }
  }
  return points;
}

// The first lookup: the slope percentile and the index are built.
void BM_FirstLookup(benchmark::State& state) {
  const auto m = modelWith(layout(state.range(0)));
  for (auto _ : state) {
    m->elevationSegments[0].slope90 = -999.0;
    m->elevationSegments[0].invalidatePostIndex();
    benchmark::DoNotOptimize(m->IDW_Interpolation(m->elevationSegments, 501.5, 502.5, 4, 0));
  }
}
BENCHMARK(BM_FirstLookup)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LaterLookup(benchmark::State& state) {
  const auto m = modelWith(layout(state.range(0)));
  m->IDW_Interpolation(m->elevationSegments, 500, 500, 4, 0);
  double line = 480;
  for (auto _ : state) {
    line = line > 520 ? 480 : line + 0.37;
    benchmark::DoNotOptimize(m->IDW_Interpolation(m->elevationSegments, line, 501.3, 4, 0));
  }
}
BENCHMARK(BM_LaterLookup)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
