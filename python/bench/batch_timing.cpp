// Times the C++ batch image-to-ground on a grid of chip pixels of a product,
// for comparison with the Python module's image_to_ground on the same grid.
// usage: vuziza_batch_timing PRODUCT COUNT [REPEATS]
// Prints the count, the best time of the repeats in seconds and the
// nanoseconds per point.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/TAV.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PRODUCT COUNT [REPEATS]\n", argv[0]);
    return 2;
  }
  const long count = std::atol(argv[2]);
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 1;
  TAV model(argv[1], false);
  if (!model.getIsInitialized() || count < 1) {
    std::fprintf(stderr, "no model from %s\n", argv[1]);
    return 1;
  }
  // The same grid as the Python timing: a square of side ceil(sqrt(count))
  // over the chip, row by row, cut to `count` points.
  const long side = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(count))));
  const double width = model.chipQuad.lr.x, height = model.chipQuad.lr.y;
  std::vector<zel::PixelCoordinate> pixels;
  pixels.reserve(static_cast<size_t>(count));
  for (long i = 0; i < count; ++i) {
    const double u = side > 1 ? static_cast<double>(i % side) / (side - 1) : 0.0;
    const double v = side > 1 ? static_cast<double>(i / side) / (side - 1) : 0.0;
    pixels.emplace_back(u * width, v * height);
  }
  double best = 1e300;
  size_t failed = 0;
  for (int r = 0; r < std::max(1, repeats); ++r) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<zel::ErrorCoordinate> ground = model.imageToGround(pixels);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
    failed = static_cast<size_t>(
        std::count_if(ground.begin(), ground.end(), [](const zel::ErrorCoordinate& g) {
          return std::isnan(g.lat);
        }));
  }
  std::printf("%ld %.6f %.1f %zu\n", count, best, best * 1e9 / static_cast<double>(count), failed);
  return 0;
}
