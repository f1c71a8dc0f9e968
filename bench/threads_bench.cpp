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

double seconds(double (*work)(Models&, double&), Models& m, double& cpu) {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(work(m, cpu));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

// Both ways in every iteration, so that both meet the same machine load:
// `speedup` is the one-thread wall time over the two-thread wall time.
// `cpuRatio` is the CPU time the two threads used together over the CPU time
// of the one thread: 1 when nothing is contended between the models, whatever
// else the machine runs (a shared lock or cache line would raise it).
void BM_TwoThreadSpeedup(benchmark::State& state) {
  Models& m = models();
  double alone = 0, together = 0, aloneCpu = 0, togetherCpu = 0;
  for (auto _ : state) {
    alone += seconds(oneThreadBoth, m, aloneCpu);
    together += seconds(twoThreads, m, togetherCpu);
  }
  state.counters["speedup"] = together > 0 ? alone / together : 0;
  state.counters["cpuRatio"] = aloneCpu > 0 ? togetherCpu / aloneCpu : 0;
  setLoad(state);
}
BENCHMARK(BM_TwoThreadSpeedup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
