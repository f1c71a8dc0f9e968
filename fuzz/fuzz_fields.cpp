// The field number scans against formatted stream extraction, and the field
// writers on any value: each must produce exactly its width.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "codec/FieldText.h"

namespace {

// Aborts on a failed condition, so the fuzzer records a crash for that input.
void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Stream extraction from c_str() sees only the bytes before the first NUL, while the scans get
  // the full buffer and size, so the scans must stop at a NUL to agree.
  const std::string upToNul(text.c_str());

  // Both start at 17: empty or all-space input fails the stream's sentry and leaves wantInt
  // untouched, so the scan must leave gotInt untouched too.
  int wantInt = 17, gotInt = 17;
  std::istringstream(upToNul) >> wantInt;
  FieldText::scanInt(text.data(), text.size(), gotInt);
  check(wantInt == gotInt);

  double wantDouble = 0.5, gotDouble = 0.5;
  std::istringstream(upToNul) >> wantDouble;
  FieldText::scanDouble(text.data(), text.size(), gotDouble);
  // NaN never equals NaN, so two NaN results count as agreement.
  check(wantDouble == gotDouble || (std::isnan(wantDouble) && std::isnan(gotDouble)));

  if (size >= 10) {
    double value;
    std::memcpy(&value, data, sizeof value);
    // Widths 0 to 23, exponent digits 0 to 4; each writer must return exactly width characters,
    // width 0 included.
    const int width = data[8] % 24;
    const int exponentDigits = data[9] % 5;
    const size_t expected = static_cast<size_t>(width);
    check(FieldText::doubleField(width, value).size() == expected);
    check(FieldText::signedDoubleField(width, value).size() == expected);
    check(FieldText::scientificField(width, exponentDigits, value).size() == expected);
    check(FieldText::signedScientificField(width, exponentDigits, value).size() == expected);
    long long integer;
    std::memcpy(&integer, data, sizeof integer);
    check(FieldText::intField(width, integer).size() == expected);
    check(FieldText::signedIntField(width, integer).size() == expected);
    // A fixed-point field that has decimals reads back within half a unit
    // of its last place.
    const std::string fixed = FieldText::signedDoubleField(width, value);
    const size_t point = fixed.find('.');
    if (std::isfinite(value) && point != std::string::npos && point + 1 < fixed.size() &&
        fixed.find_first_not_of("+-9.") != std::string::npos) {
      const double back = FieldText::stringToDouble(fixed);
      // For "+12.345", point is 3 and size 7, so 3 decimals give unit 0.001.
      const double unit = std::pow(10.0, -static_cast<double>(fixed.size() - point - 1));
      check(std::fabs(back - value) <= 0.5 * unit * 1.0001 + std::fabs(value) * 1e-15);
    }
  }
  return 0;
}
