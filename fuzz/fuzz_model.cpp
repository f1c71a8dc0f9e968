// Building the sensor model from arbitrary bytes, then the chip mapping,
// ground-to-image, the elevation lookup and image-to-ground on whatever was
// built. Failures must arrive as exceptions, never as crashes or hangs.
// SEEDS: nitf-corpus
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FuzzGuard.h"
#include "io/MemoryDataReader.h"
#include "model/TAV.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A singular chip mapping reports on standard output (the library's
  // documented behaviour); keep it out of the fuzzer's log.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  MemoryDataReader reader(data, static_cast<long long>(size));
  TAV model(&reader);
  if (!model.getIsInitialized()) return 0;
  const zel::PixelCoordinate pixels[] = {
      {0, 0}, {10.5, 20.25}, {model.width / 2.0, model.height / 2.0}};
  for (const zel::PixelCoordinate& p : pixels) {
    fuzzsupport::guarded([&] { model.full2chip(model.chip2full(p)); });
    fuzzsupport::guarded(
        [&] { model.groundToImage(zel::DecimalCoordinate(model.LAT_OFF, model.LONG_OFF, 0)); });
    fuzzsupport::guarded([&] { model.getElevation(p); });
    fuzzsupport::guarded([&] { model.imageToGround(p); });
  }
  return 0;
}
