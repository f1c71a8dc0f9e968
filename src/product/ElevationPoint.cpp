/*
 * Builds one post from a raw record of either payload form, and converts a decoded post's units in
 * place, returning the same post. A record size of 9 reads 16-bit row, column and elevation, then
 * two 12-bit accuracies; any other size reads row and column as two 12-bit values, then a 16-bit
 * elevation at byte 3 and accuracies from byte 5.
 */
#include "ElevationPoint.h"

#include "../internal/Constants.h"

namespace {

// Read as unsigned so that bytes above 127 do not sign-extend into the shifted values.
int byteAt(const char* record, int index) { return static_cast<unsigned char>(record[index]); }

int uint16At(const char* record, int index) {
  return (byteAt(record, index) << 8) | byteAt(record, index + 1);
}

// The first of two 12-bit values packed in three bytes.
int firstTwelveBits(const char* record, int index) {
  return (byteAt(record, index) << 4) | (byteAt(record, index + 1) >> 4);
}

// The second of two 12-bit values packed in three bytes.
int secondTwelveBits(const char* record, int index) {
  return ((byteAt(record, index + 1) & 0x0F) << 8) | byteAt(record, index + 2);
}

constexpr int FORM2_RECORD_SIZE = 9;

}  // namespace

ElevationPoint::ElevationPoint(const char* record, int base, int size) {
  if (size == FORM2_RECORD_SIZE) {
    row = uint16At(record, 0);
    column = uint16At(record, 2);
    elevation = uint16At(record, 4) + base;
    accuracy = firstTwelveBits(record, 6);
    verticalAccuracy = secondTwelveBits(record, 6);
  } else {
    row = firstTwelveBits(record, 0);
    column = secondTwelveBits(record, 0);
    // The form 1 base is scaled by ten, so a base of 12 adds 120 to the raw elevation.
    elevation = uint16At(record, 3) + 10.0 * base;
    accuracy = firstTwelveBits(record, 5);
    verticalAccuracy = secondTwelveBits(record, 5);
  }
}

ElevationPoint& ElevationPoint::feetToMeters(ElevationPoint& point) {
  point.elevation *= zel::internal::METRES_PER_FOOT;
  point.accuracy *= zel::internal::METRES_PER_FOOT;
  point.verticalAccuracy *= zel::internal::METRES_PER_FOOT;
  return point;
}

ElevationPoint& ElevationPoint::decimetersToMeters(ElevationPoint& point) {
  point.elevation /= 10;
  point.accuracy /= 10;
  point.verticalAccuracy /= 10;
  return point;
}
