// Two models on two threads run in parallel: image-to-ground throughput of
// two threads, each on its own model, against one thread doing the same work
// on both models in turn. Nothing is shared between the models, so on a
// machine with two free cores the ratio (`speedup`, wall time of one thread
// over wall time of two) should approach 2. `load1` is the machine's
// one-minute load average when the run ended: figures taken while other work
// runs are lower; `cpuRatio` (below) does not depend on that.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "model/TAV.h"
#include "support/SyntheticProduct.h"

namespace {

constexpr int PIXELS_PER_MODEL = 16000;

testsupport::SceneOptions scene(double cameraLat, double cameraLon) {
  testsupport::SceneOptions o;
  o.cameraLat = cameraLat;
  o.cameraLon = cameraLon;
  o.terrain.base = 400;
  o.terrain.amplitude = 20;
  o.terrain.wavelength = 700;
  o.postSpacing = 16;
  o.searchRadius = 60;
  return o;
}

// Two products seen from different places: two independent models.
struct Models {
  std::unique_ptr<TAV> first, second;
  std::vector<zel::PixelCoordinate> pixels;
};

Models& models() {
  static Models m = [] {
    Models built;
    built.first = testsupport::buildModel(testsupport::makeSyntheticProduct(scene(34.7, -117.0)).bytes);
    built.second = testsupport::buildModel(testsupport::makeSyntheticProduct(scene(35.3, -116.4)).bytes);
    for (int i = 0; i < PIXELS_PER_MODEL; ++i) {
      built.pixels.emplace_back(100 + (i * 37) % 800 + 0.25, 100 + (i * 53) % 800 + 0.75);
    }
    return built;
  }();
  return m;
}

// Image to ground of every pixel on `model`; the sum keeps the work alive.
double geolocateAll(TAV& model, const std::vector<zel::PixelCoordinate>& pixels) {
  double sum = 0;
  for (const zel::PixelCoordinate& pixel : pixels) sum += model.imageToGround(pixel).getLat();
  return sum;
}

// CPU seconds the calling thread has used.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs the pixels of both models on one thread; adds its CPU seconds to `cpu`.
double oneThreadBoth(Models& m, double& cpu) {
  const double start = threadCpuSeconds();
  const double sum = geolocateAll(*m.first, m.pixels) + geolocateAll(*m.second, m.pixels);
  cpu += threadCpuSeconds() - start;
  return sum;
}

// The same on two threads, one model each; adds both threads' CPU seconds.
double twoThreads(Models& m, double& cpu) {
  double firstSum = 0, firstCpu = 0;
  std::thread worker([&] {
    const double start = threadCpuSeconds();
    firstSum = geolocateAll(*m.first, m.pixels);
    firstCpu = threadCpuSeconds() - start;
  });
  const double start = threadCpuSeconds();
  const double secondSum = geolocateAll(*m.second, m.pixels);
  cpu += threadCpuSeconds() - start;
  worker.join();
  cpu += firstCpu;
  return firstSum + secondSum;
}

void setLoad(benchmark::State& state) {
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
}

void BM_OneThreadTwoModels(benchmark::State& state) {
  Models& m = models();
  double cpu = 0;
  for (auto _ : state) benchmark::DoNotOptimize(oneThreadBoth(m, cpu));
  state.SetItemsProcessed(state.iterations() * 2 * PIXELS_PER_MODEL);
  setLoad(state);
}
BENCHMARK(BM_OneThreadTwoModels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoThreadsTwoModels(benchmark::State& state) {
  Models& m = models();
  double cpu = 0;
  for (auto _ : state) benchmark::DoNotOptimize(twoThreads(m, cpu));
  state.SetItemsProcessed(state.iterations() * 2 * PIXELS_PER_MODEL);
  setLoad(state);
}
BENCHMARK(BM_TwoThreadsTwoModels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Throughput both ways in every iteration, so that both meet the same machine
// load: for a fixed wall time, one thread geolocates blocks of pixels on the
// two models in turn, then two threads each geolocate blocks on their own
// model. `speedup` is the two threads' points a second over the one thread's
// (the models need not cost the same per point: each thread works until the
// time is up, so neither waits for the other). `cpuRatio` is the CPU time per
// point of the two threads over that of the one thread: 1 when nothing is
// contended between the models, whatever else the machine runs (a shared lock
// or cache line would raise it).
constexpr int BLOCK = 500;
constexpr double SLICE_SECONDS = 0.1;

struct Throughput {
  long long points = 0;
  double cpu = 0;
};

// Geolocates blocks of pixels, taking the models of `turns` in turn, until
// `deadline`.
Throughput geolocateUntil(const std::vector<TAV*>& turns, const std::vector<zel::PixelCoordinate>& pixels,
                          std::chrono::steady_clock::time_point deadline) {
  Throughput t;
  const double start = threadCpuSeconds();
  double sum = 0;
  size_t next = 0, model = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    TAV& m = *turns[model];
    model = (model + 1) % turns.size();
    for (int i = 0; i < BLOCK; ++i, next = (next + 1) % pixels.size()) {
      sum += m.imageToGround(pixels[next]).getLat();
    }
    t.points += BLOCK;
  }
  benchmark::DoNotOptimize(sum);
  t.cpu = threadCpuSeconds() - start;
  return t;
}

std::chrono::steady_clock::time_point sliceEnd() {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(SLICE_SECONDS));
}

void BM_TwoThreadSpeedup(benchmark::State& state) {
  Models& m = models();
  Throughput alone, together;
  for (auto _ : state) {
    const Throughput one = geolocateUntil({m.first.get(), m.second.get()}, m.pixels, sliceEnd());
    alone.points += one.points;
    alone.cpu += one.cpu;
    const auto deadline = sliceEnd();
    Throughput first;
    std::thread worker([&] { first = geolocateUntil({m.first.get()}, m.pixels, deadline); });
    const Throughput second = geolocateUntil({m.second.get()}, m.pixels, deadline);
    worker.join();
    together.points += first.points + second.points;
    together.cpu += first.cpu + second.cpu;
  }
  const double alonePerPoint = alone.points > 0 ? alone.cpu / static_cast<double>(alone.points) : 0;
  const double togetherPerPoint = together.points > 0 ? together.cpu / static_cast<double>(together.points) : 0;
  state.counters["speedup"] = alone.points > 0 ? static_cast<double>(together.points) / static_cast<double>(alone.points) : 0;
  state.counters["cpuRatio"] = alonePerPoint > 0 ? togetherPerPoint / alonePerPoint : 0;
  setLoad(state);
}
BENCHMARK(BM_TwoThreadSpeedup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
