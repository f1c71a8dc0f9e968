// Two models on two threads run in parallel: image-to-ground throughput of
// two threads, each on its own model, against one thread doing the same work
// on both models in turn. Nothing is shared between the models, so on a
// machine with two free cores the ratio (`speedup`, wall time of one thread
// over wall time of two) should approach 2. `load1` is the machine's
// one-minute load average when the run ended: figures taken while other work
// runs are lower.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "model/TAV.h"
#include "support/SyntheticProduct.h"

namespace {

constexpr int PIXELS_PER_MODEL = 4000;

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

double oneThreadBoth(Models& m) {
  return geolocateAll(*m.first, m.pixels) + geolocateAll(*m.second, m.pixels);
}

double twoThreads(Models& m) {
  double firstSum = 0;
  std::thread worker([&] { firstSum = geolocateAll(*m.first, m.pixels); });
  const double secondSum = geolocateAll(*m.second, m.pixels);
  worker.join();
  return firstSum + secondSum;
}

double seconds(double (*work)(Models&), Models& m) {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(work(m));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void setLoad(benchmark::State& state) {
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
}

void BM_OneThreadTwoModels(benchmark::State& state) {
  Models& m = models();
  for (auto _ : state) benchmark::DoNotOptimize(oneThreadBoth(m));
  state.SetItemsProcessed(state.iterations() * 2 * PIXELS_PER_MODEL);
  setLoad(state);
}
BENCHMARK(BM_OneThreadTwoModels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoThreadsTwoModels(benchmark::State& state) {
  Models& m = models();
  for (auto _ : state) benchmark::DoNotOptimize(twoThreads(m));
  state.SetItemsProcessed(state.iterations() * 2 * PIXELS_PER_MODEL);
  setLoad(state);
}
BENCHMARK(BM_TwoThreadsTwoModels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both ways in every iteration, so that both meet the same machine load:
// `speedup` is the one-thread wall time over the two-thread wall time.
void BM_TwoThreadSpeedup(benchmark::State& state) {
  Models& m = models();
  double alone = 0, together = 0;
  for (auto _ : state) {
    alone += seconds(oneThreadBoth, m);
    together += seconds(twoThreads, m);
  }
  state.counters["speedup"] = together > 0 ? alone / together : 0;
  setLoad(state);
}
BENCHMARK(BM_TwoThreadSpeedup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
