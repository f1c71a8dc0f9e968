// Geoid coefficient files of any content, and grids of any length in memory.
// The input is written to a file used as both the model and the correction
// file; every line that does not fit the tables must be skipped, and the
// grid lookups must stay within the bytes given.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzScratch.h"
#include "geodesy/Geoid.h"
#include "geodesy/RandomAccessGeoid.h"

namespace {

double coordinate(const uint8_t* data, size_t size, size_t at, double range) {
  if (size < at + 2) return 0.0;
  const int raw = data[at] | (data[at + 1] << 8);
  return (raw / 65535.0 * 2.0 - 1.0) * range * 1.01;  // slightly beyond the valid range too
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The coefficient reader takes paths only.
  static fuzzsupport::ScratchFile scratch("geoid");
  const std::string& path = scratch.write(data, size);
  // One instance re-reads the input as its model file. The coefficient
  // reader skips lines above the degree asked for; a low degree keeps each
  // input cheap (the tables are cleared up to it) while the parser still sees
  // every line.
  static zel::Geoid geoid(path, path);
  const long degree = size > 4 ? data[4] % 40 : 12;
  if (!geoid.dhcsin(degree, path)) std::abort();  // the file exists: the read succeeds
  // The costly paths run on a fixed share of the inputs (1 in 1024), chosen
  // by length: a new instance (megabytes of fresh tables) that also reads the
  // input as its correction file, and the synthesis to degree 360. Their cost
  // hardly depends on the input, so few runs cover them (at 1 in 64 they took
  // two thirds of the target's time).
  const double latitude = coordinate(data, size, 0, 90.0);
  const double longitude = coordinate(data, size, 2, 180.0);
  if (size % 1024 == 1) {
    zel::Geoid corrected(path, path);
    if (!corrected.getIsInitialized()) std::abort();
  }
  if (size % 1024 == 2) geoid.getUndulation(latitude, longitude);

  zel::RandomAccessGeoid grid(data, static_cast<unsigned int>(size));
  const double value = grid.getUndulation(latitude, longitude);
  if (!(value == -999999.0 || std::fabs(value) < 1000.0)) std::abort();
  return 0;
}
