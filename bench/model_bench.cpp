// The sensor model's inner loops: ground-to-image, the chip mapping, and
// image-to-ground on products of 1,000 and 1,000,000 elevation posts (the
// post index keeps the lookup independent of the post count), plus the
// 90th-percentile slope of a million posts; then vuziza side by side with
// GDAL's RPC transformer on the same camera model and the same pixels
// (BM_SideBySideWithGdal prints the ratios), mensuration, and the heap
// allocations per call.
#include <benchmark/benchmark.h>

// The counting operator new below pairs with free(); g++ sees malloc/free
// behind new/delete after inlining and warns of a mismatch that is none.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#if VUZIZA_BENCH_WITH_GDAL
#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_alg.h>
#endif

#include "model/TAV.h"
#include "support/SyntheticProduct.h"

namespace {

testsupport::SceneOptions sceneWithSpacing(int spacing) {
  testsupport::SceneOptions o;
  o.cameraLat = 34.7;
  o.terrain.base = 400;
  o.terrain.amplitude = 20;
  o.terrain.wavelength = 700;
  o.postSpacing = spacing;
  o.searchRadius = 60;
  return o;
}

// Chip 1000 x 1000: spacing 32 gives 1,024 posts, spacing 1 gives 1,000,000.
TAV& modelWithSpacing(int spacing) {
  static std::unique_ptr<TAV> sparse, dense;
  std::unique_ptr<TAV>& model = spacing == 1 ? dense : sparse;
  if (!model) {
    model =
        testsupport::buildModel(testsupport::makeSyntheticProduct(sceneWithSpacing(spacing)).bytes);
  }
  return *model;
}

void BM_groundToImage(benchmark::State& state) {
  TAV& model = modelWithSpacing(32);
  zel::DecimalCoordinate g(35.001, -117.002, 420);
  for (auto _ : state) {
    g.elev += 1e-9;
    benchmark::DoNotOptimize(model.groundToImage(g));
  }
}
BENCHMARK(BM_groundToImage);

void BM_chip2full(benchmark::State& state) {
  TAV& model = modelWithSpacing(32);
  zel::PixelCoordinate p(123.25, 456.5);
  for (auto _ : state) {
    p.x += 1e-9;
    benchmark::DoNotOptimize(model.chip2full(p));
  }
}
BENCHMARK(BM_chip2full);

// The per-call solve of the 8 x 8 system, as the mapping would cost without
// the transform solved at build.
void BM_chip2fullSolvedPerCall(benchmark::State& state) {
  TAV& model = modelWithSpacing(32);
  zel::PixelCoordinate p(123.25, 456.5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        model.mapCoordinate(p, model.generateTransformMap(model.fullQuad, model.chipQuad)));
  }
}
BENCHMARK(BM_chip2fullSolvedPerCall);

void imageToGroundOn(benchmark::State& state, int spacing) {
  TAV& model = modelWithSpacing(spacing);
  state.counters["posts"] = static_cast<double>(model.elevationSegments[0].points.size());
  model.imageToGround(zel::PixelCoordinate(500, 500));  // builds the post index
  std::mt19937 random(3);
  std::uniform_real_distribution<double> pixel(50, 950);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        model.imageToGround(zel::PixelCoordinate(pixel(random), pixel(random))));
  }
}
void BM_imageToGround_1kPosts(benchmark::State& state) { imageToGroundOn(state, 32); }
void BM_imageToGround_1MPosts(benchmark::State& state) { imageToGroundOn(state, 1); }
BENCHMARK(BM_imageToGround_1kPosts);
BENCHMARK(BM_imageToGround_1MPosts);

void elevationOn(benchmark::State& state, int spacing) {
  TAV& model = modelWithSpacing(spacing);
  model.getElevation(zel::PixelCoordinate(500, 500));
  std::mt19937 random(3);
  std::uniform_real_distribution<double> pixel(50, 950);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        model.getElevation(zel::PixelCoordinate(pixel(random), pixel(random))));
  }
}
void BM_getElevation_1kPosts(benchmark::State& state) { elevationOn(state, 32); }
void BM_getElevation_1MPosts(benchmark::State& state) { elevationOn(state, 1); }
BENCHMARK(BM_getElevation_1kPosts);
BENCHMARK(BM_getElevation_1MPosts);

// A million posts 20 pixels apart at 1 m per pixel (posts 20 m apart, each
// with about 28 neighbours within 60 m).
void BM_computeSlope90_1MPosts(benchmark::State& state) {
  ElevationSegmentData segment;
  std::mt19937 random(11);
  for (int i = 0; i < 1000000; ++i) {
    ElevationPoint p;
    p.row = (i / 1000) * 20;
    p.column = (i % 1000) * 20;
    p.elevation = 4000 + static_cast<int>(random() % 400);
    segment.points.push_back(p);
  }
  for (auto _ : state) benchmark::DoNotOptimize(segment.computeSlope90(1.0));
}
BENCHMARK(BM_computeSlope90_1MPosts)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

// ---- Heap allocations, counted ---------------------------------------------
// Every operator new of this program goes through here, so a benchmark can
// report the allocations per call of the code it runs.
namespace {
std::atomic<long long> allocationCount{0};
}  // namespace

void* operator new(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// ---- Side by side with GDAL's RPC transformer --------------------------------

constexpr double FIXED_HEIGHT = 400;  // metres above the ellipsoid
constexpr int SIDE_BY_SIDE_POINTS = 50000;
constexpr int ROUNDS = 5;

// An oblique frame camera (about 30 degrees off nadir) over rolling terrain;
// the RPC00B is fitted to it. The chip is the whole image, so chip pixels are
// the full-image pixels GDAL's transformer works in.
testsupport::SceneOptions sideBySideScene() {
  testsupport::SceneOptions o;
  o.cameraLat = 32.3;
  o.cameraHeight = 500000;
  o.focalLength = 580000;
  o.fullRows = o.fullColumns = o.chipRows = o.chipColumns = 1000;
  o.rowOffset = o.columnOffset = 0;
  o.terrain.base = FIXED_HEIGHT;
  o.terrain.amplitude = 15;
  o.terrain.wavelength = 900;
  o.postSpacing = 20;
  o.searchRadius = 60;
  return o;
}

struct SideBySide {
  testsupport::SyntheticProduct product;
  std::unique_ptr<TAV> model;
  std::vector<zel::PixelCoordinate> pixels;     // chip = full-image pixels
  std::vector<zel::DecimalCoordinate> grounds;  // their ground points at FIXED_HEIGHT
  // Base and top pixels of objects for the mensuration benchmark.
  std::vector<std::pair<zel::PixelCoordinate, zel::PixelCoordinate>> objects;
};

SideBySide& sideBySide() {
  static SideBySide s = [] {
    SideBySide b{testsupport::makeSyntheticProduct(sideBySideScene()), nullptr, {}, {}, {}};
    b.model = testsupport::buildModel(b.product.bytes);
    std::mt19937 random(17);
    std::uniform_real_distribution<double> pixel(60, 940);
    for (int i = 0; i < SIDE_BY_SIDE_POINTS; ++i) {
      b.pixels.emplace_back(pixel(random), pixel(random));
      const zel::ErrorCoordinate g =
          b.model->imageToGroundOverrideHeight(b.pixels.back(), true, FIXED_HEIGHT);
      b.grounds.emplace_back(g.lat, g.lon, FIXED_HEIGHT);
    }
    std::uniform_real_distribution<double> lean(-30, 30);
    for (int i = 0; i < 200; ++i) {
      const zel::PixelCoordinate base(pixel(random), pixel(random));
      b.objects.emplace_back(base, zel::PixelCoordinate(base.x + lean(random) / 3,
                                                         base.y + lean(random)));
    }
    return b;
  }();
  return s;
}

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Nanoseconds a point of `run` over `points` points (thread CPU time).
template <typename Run>
double nanosecondsPerPoint(Run run, size_t points) {
  const double start = threadSeconds();
  run();
  return (threadSeconds() - start) * 1e9 / static_cast<double>(points);
}

#if VUZIZA_BENCH_WITH_GDAL
struct GdalRpc {
  GDALDatasetH dataset = nullptr;
  void* transformer = nullptr;
  std::string path;
  ~GdalRpc() {
    if (transformer) GDALDestroyRPCTransformer(transformer);
    if (dataset) GDALClose(dataset);
    if (!path.empty()) std::remove(path.c_str());
  }
};

// GDAL's transformer on the RPC00B of the side-by-side product, read by GDAL
// from the product file itself, at FIXED_HEIGHT.
GdalRpc& gdalRpc() {
  static GdalRpc g = [] {
    GdalRpc r;
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    GDALAllRegister();
    char name[] = "/tmp/vuziza_model_bench_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    r.path = name;
    std::ofstream(r.path, std::ios::binary) << sideBySide().product.bytes;
    r.dataset = GDALOpen(r.path.c_str(), GA_ReadOnly);
    GDALRPCInfoV2 info{};
    if (r.dataset == nullptr || !GDALExtractRPCInfoV2(GDALGetMetadata(r.dataset, "RPC"), &info))
      return r;
    const std::string height = "RPC_HEIGHT=" + std::to_string(FIXED_HEIGHT);
    char* options[] = {const_cast<char*>(height.c_str()), nullptr};
    r.transformer = GDALCreateRPCTransformerV2(&info, FALSE, 0.1, options);
    return r;
  }();
  return g;
}
#endif

// Best of five alternating rounds of each contender over the same 50,000
// pixels (image to ground at FIXED_HEIGHT) and their ground points (ground
// to image); prints the times and the ratios.
void BM_SideBySideWithGdal(benchmark::State& state) {
  SideBySide& s = sideBySide();
  TAV& model = *s.model;
  const size_t n = s.pixels.size();
  enum { GDAL_I2G, OVERRIDE, POSTS, BATCH_OVERRIDE, BATCH_POSTS, GDAL_G2I, G2I, BATCH_G2I, COUNT };
  const char* names[COUNT] = {"GDAL RPC pixel->ground (fixed height)",
                              "imageToGroundOverrideHeight (CE90/LE90)",
                              "imageToGround (posts, CE90/LE90)",
                              "batch imageToGroundOverrideHeight",
                              "batch imageToGround",
                              "GDAL RPC ground->pixel",
                              "groundToImage",
                              "batch groundToImage"};
  double best[COUNT];
  std::fill(best, best + COUNT, std::numeric_limits<double>::infinity());
  std::vector<double> x(n), y(n), z(n);
  std::vector<int> ok(n);
  double sink = 0, largestDifference = 0;
  bool haveGdal = false;
  for (auto _ : state) {
    for (int round = 0; round < ROUNDS; ++round) {
      double t[COUNT];
      std::fill(t, t + COUNT, std::numeric_limits<double>::infinity());
#if VUZIZA_BENCH_WITH_GDAL
      void* transformer = gdalRpc().transformer;
      haveGdal = transformer != nullptr;
      if (haveGdal) {
        // GDAL's pixel/line are corner-based: an RPC sample s is GDAL pixel s + 0.5.
        for (size_t i = 0; i < n; ++i) {
          x[i] = s.pixels[i].x + 0.5;
          y[i] = s.pixels[i].y + 0.5;
          z[i] = 0;
        }
        t[GDAL_I2G] = nanosecondsPerPoint(
            [&] { GDALRPCTransform(transformer, FALSE, static_cast<int>(n), x.data(), y.data(),
                                   z.data(), ok.data()); },
            n);
        for (size_t i = 0; i < n; i += 97) {
          largestDifference = std::max(largestDifference,
                                       std::max(std::fabs(x[i] - s.grounds[i].lon),
                                                std::fabs(y[i] - s.grounds[i].lat)));
        }
        for (size_t i = 0; i < n; ++i) {
          x[i] = s.grounds[i].lon;
          y[i] = s.grounds[i].lat;
          z[i] = 0;  // the transformer adds RPC_HEIGHT
        }
        t[GDAL_G2I] = nanosecondsPerPoint(
            [&] { GDALRPCTransform(transformer, TRUE, static_cast<int>(n), x.data(), y.data(),
                                   z.data(), ok.data()); },
            n);
      }
#endif
      t[OVERRIDE] = nanosecondsPerPoint(
          [&] {
            for (const zel::PixelCoordinate& p : s.pixels)
              sink += model.imageToGroundOverrideHeight(p, true, FIXED_HEIGHT).ce;
          },
          n);
      t[POSTS] = nanosecondsPerPoint(
          [&] {
            for (const zel::PixelCoordinate& p : s.pixels) sink += model.imageToGround(p).ce;
          },
          n);
      t[BATCH_OVERRIDE] = nanosecondsPerPoint(
          [&] {
            sink += model.imageToGroundOverrideHeight(s.pixels, {FIXED_HEIGHT})[n / 2].ce;
          },
          n);
      t[BATCH_POSTS] =
          nanosecondsPerPoint([&] { sink += model.imageToGround(s.pixels)[n / 2].ce; }, n);
      t[G2I] = nanosecondsPerPoint(
          [&] {
            for (const zel::DecimalCoordinate& g : s.grounds) sink += model.groundToImage(g).x;
          },
          n);
      t[BATCH_G2I] =
          nanosecondsPerPoint([&] { sink += model.groundToImage(s.grounds)[n / 2].x; }, n);
      for (int k = 0; k < COUNT; ++k) best[k] = std::min(best[k], t[k]);
    }
  }
  benchmark::DoNotOptimize(sink);
  std::printf("\nSide by side, best of %d rounds of %zu points (thread CPU time):\n", ROUNDS, n);
  for (int k = 0; k < COUNT; ++k) {
    if (std::isinf(best[k])) continue;
    std::printf("  %-42s %9.1f ns/point %10.0f points/s\n", names[k], best[k], 1e9 / best[k]);
  }
  state.counters["override_ns"] = best[OVERRIDE];
  state.counters["posts_ns"] = best[POSTS];
  state.counters["g2i_ns"] = best[G2I];
  std::printf("  posts / override-height time:                 %.2f (goal <= 1.5)\n",
              best[POSTS] / best[OVERRIDE]);
  std::printf("  batch / single, override height:              %.2f (goal <= 1)\n",
              best[BATCH_OVERRIDE] / best[OVERRIDE]);
  std::printf("  batch / single, posts:                        %.2f (goal <= 1)\n",
              best[BATCH_POSTS] / best[POSTS]);
  std::printf("  batch / single, ground to image:              %.2f (goal <= 1)\n",
              best[BATCH_G2I] / best[G2I]);
  if (haveGdal) {
    state.counters["gdal_i2g_ns"] = best[GDAL_I2G];
    state.counters["gdal_g2i_ns"] = best[GDAL_G2I];
    std::printf("  override-height points/s / GDAL points/s:     %.3f (goal >= 0.125)\n",
                best[GDAL_I2G] / best[OVERRIDE]);
    std::printf("  groundToImage points/s / GDAL points/s:       %.3f (goal >= 1)\n",
                best[GDAL_G2I] / best[G2I]);
    std::printf("  largest |GDAL - vuziza| (0.1 pixel threshold): %.2e degrees\n",
                largestDifference);
  } else {
    std::printf("  (built without GDAL: no ratios against GDAL)\n");
  }
}
BENCHMARK(BM_SideBySideWithGdal)->Iterations(1)->Unit(benchmark::kMillisecond);

// Height of an object from its base and top pixels (image to ground at the
// base, at the top, and the imaging locus of the top).
void BM_heightBaseToTop(benchmark::State& state) {
  SideBySide& s = sideBySide();
  size_t i = 0;
  for (auto _ : state) {
    const auto& object = s.objects[i++ % s.objects.size()];
    benchmark::DoNotOptimize(s.model->getHeightOffsetBaseToTop(object.first, object.second));
  }
}
BENCHMARK(BM_heightBaseToTop);

// Heap allocations per call of the geolocation paths (the counter is the
// number of operator new calls per point).
template <typename Call>
void allocationsPerCall(benchmark::State& state, Call call) {
  SideBySide& s = sideBySide();
  size_t i = 0;
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = allocationCount.load(std::memory_order_relaxed);
    call(*s.model, i++ % s.pixels.size());
    allocations += allocationCount.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocations"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
void BM_allocations_groundToImage(benchmark::State& state) {
  allocationsPerCall(state, [&](TAV& m, size_t i) {
    benchmark::DoNotOptimize(m.groundToImage(sideBySide().grounds[i]));
  });
}
void BM_allocations_imageToGroundOverrideHeight(benchmark::State& state) {
  allocationsPerCall(state, [&](TAV& m, size_t i) {
    benchmark::DoNotOptimize(
        m.imageToGroundOverrideHeight(sideBySide().pixels[i], true, FIXED_HEIGHT));
  });
}
void BM_allocations_computeGroundPartials(benchmark::State& state) {
  RowVector ecef = sideBySide().model->calcECEF(sideBySide().grounds[0]);
  allocationsPerCall(state, [&](TAV& m, size_t) {
    benchmark::DoNotOptimize(m.computeGroundPartials(ecef));
  });
}
// The elevation lookup alone: image to ground allocates what it allocates.
void BM_allocations_getElevation(benchmark::State& state) {
  allocationsPerCall(state, [&](TAV& m, size_t i) {
    benchmark::DoNotOptimize(m.getElevation(sideBySide().pixels[i]));
  });
}
BENCHMARK(BM_allocations_groundToImage);
BENCHMARK(BM_allocations_getElevation);
BENCHMARK(BM_allocations_imageToGroundOverrideHeight);
BENCHMARK(BM_allocations_computeGroundPartials);

}  // namespace
