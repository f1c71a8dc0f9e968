#include "SENSRB.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "../codec/FieldCodec.h"
#include "../internal/Constants.h"
#include "../io/BoundedRead.h"
#include "../io/StringDataReader.h"

namespace {
const char* const SENSRB_TAG = "SENSRB";
const double INCHES_TO_CM = 2.54;
const double FEET_TO_M = zel::internal::METRES_PER_FOOT;
const double DEGREES_TO_RADIANS = zel::internal::RADIANS_PER_DEGREE;
const double SEMICIRCLES_TO_RADIANS = zel::internal::PI;
// Widths of scientific fields: 03d-03k and transform parameters, and 14c.
const int EXPONENT_DIGITS = 2;

// The largest count a field of `digits` decimal digits holds (9, 99, 999 ...).
constexpr int countCap(int digits) { return digits <= 0 ? 0 : 10 * countCap(digits - 1) + 9; }

// Widths of the repeated groups' fields, named by field; the width of one
// repetition is the sum of its fields, and each count is capped by the
// width of its count field.
namespace width {
// Module 05: image formation transform parameters.
constexpr int TRANSFORM_PARAMETER_COUNT = 1;
constexpr int TRANSFORM_PARAMETER = 12;
// Module 11: point data sets.
constexpr int POINT_SET_COUNT = 2;
constexpr int POINT_SET_TYPE = 25;   // 11a
constexpr int POINT_COUNT = 3;       // 11b
constexpr int POINT_ROW = 8;         // 11c
constexpr int POINT_COLUMN = 8;      // 11d
constexpr int POINT_LATITUDE = 10;   // 11e
constexpr int POINT_LONGITUDE = 11;  // 11f
constexpr int POINT_ELEVATION = 6;   // 11g
constexpr int POINT_RANGE = 8;       // 11h
constexpr int POINT_SET = POINT_SET_TYPE + POINT_COUNT;
constexpr int POINT =
    POINT_ROW + POINT_COLUMN + POINT_LATITUDE + POINT_LONGITUDE + POINT_ELEVATION + POINT_RANGE;
// Modules 12 and 13: time-stamped and pixel-referenced data sets.
constexpr int DATASET_COUNT = 2;
constexpr int DATASET_TYPE = 3;         // 12a, 13a
constexpr int DATASET_VALUE_COUNT = 4;  // 12b, 13b
constexpr int DATASET = DATASET_TYPE + DATASET_VALUE_COUNT;
constexpr int TIME_STAMP = 12;   // 12c
constexpr int PIXEL_ROW = 8;     // 13c
constexpr int PIXEL_COLUMN = 8;  // 13d
// Module 14: uncertainties.
constexpr int UNCERTAINTY_COUNT = 3;
constexpr int UNCERTAINTY_TYPE = 11;   // 14a, 14b
constexpr int UNCERTAINTY_VALUE = 10;  // 14c
constexpr int UNCERTAINTY = 2 * UNCERTAINTY_TYPE + UNCERTAINTY_VALUE;
// Module 15: additional parameters.
constexpr int PARAMETER_COUNT = 3;
constexpr int PARAMETER_NAME = 25;        // 15a
constexpr int PARAMETER_SIZE = 3;         // 15b
constexpr int PARAMETER_VALUE_COUNT = 4;  // 15c
constexpr int PARAMETER = PARAMETER_NAME + PARAMETER_SIZE + PARAMETER_VALUE_COUNT;
}  // namespace width

// Largest parameter size (15b) its field can hold.
const int MAX_PARAMETER_SIZE = countCap(width::PARAMETER_SIZE);
}  // namespace

// One side of the record walk: reads fields from the text or writes them to
// a stream. Every field of the record passes through exactly one of these
// calls, in record order.
class SensrbCodec {
 public:
  virtual ~SensrbCodec() = default;
  virtual bool reading() const = 0;
  // A 'Y'/'N' character (presence flags, 02i, 07e).
  virtual void yesNo(bool& value) = 0;
  virtual void text(int width, std::string& value, bool trimmed) = 0;
  virtual void character(char& value) = 0;
  virtual void integer(int width, int& value) = 0;
  virtual void signedInteger(int width, int& value) = 0;
  virtual void fixed(int width, double& value) = 0;
  virtual void signedFixed(int width, double& value) = 0;
  virtual void scientific(int width, double& value) = 0;
  virtual void signedScientific(int width, double& value) = 0;
  // A count field of `width` digits: reading returns the count read, bounded
  // by what the rest of the text can hold at `elementWidth` characters per
  // element; writing writes `current` and returns it.
  virtual size_t count(int width, size_t current, int elementWidth) = 0;
  // Reading: true once the parse has ended early (see stop()).
  virtual bool stopped() const = 0;
  virtual void stop() = 0;
};

namespace {

class SensrbReader : public SensrbCodec {
 public:
  SensrbReader(const std::string& text, const SENSRB& record) : reader_(text), record_(record) {}
  bool reading() const override { return true; }
  void yesNo(bool& value) override {
    char c = 'N';
    if (!stopped_) FieldCodec::readCharTag(&reader_, c);
    value = c == 'Y';
  }
  void text(int width, std::string& value, bool trimmed) override {
    if (stopped_) return;
    FieldCodec::readStringTag(&reader_, std::max(width, 0), value);
    if (trimmed) value = record_.trim(value);
  }
  void character(char& value) override {
    if (!stopped_) FieldCodec::readCharTag(&reader_, value);
  }
  void integer(int width, int& value) override {
    if (!stopped_) FieldCodec::readIntTag(&reader_, width, value);
  }
  void signedInteger(int width, int& value) override { integer(width, value); }
  void fixed(int width, double& value) override {
    if (!stopped_) FieldCodec::readDoubleTag(&reader_, width, value);
  }
  void signedFixed(int width, double& value) override { fixed(width, value); }
  void scientific(int width, double& value) override { fixed(width, value); }
  void signedScientific(int width, double& value) override { fixed(width, value); }
  size_t count(int width, size_t, int elementWidth) override {
    if (stopped_) return 0;
    int value = 0;
    FieldCodec::readIntTag(&reader_, width, value);
    return static_cast<size_t>(zel::internal::boundedCount(&reader_, value, elementWidth));
  }
  bool stopped() const override { return stopped_; }
  void stop() override { stopped_ = true; }

 private:
  StringDataReader reader_;
  const SENSRB& record_;
  bool stopped_ = false;
};

class SensrbWriter : public SensrbCodec {
 public:
  explicit SensrbWriter(std::ostream* out) : out_(out) {}
  bool reading() const override { return false; }
  void yesNo(bool& value) override { FieldCodec::writeCharTag(out_, value ? 'Y' : 'N'); }
  void text(int width, std::string& value, bool) override {
    FieldCodec::writeStringTag(out_, width, value);
  }
  void character(char& value) override { FieldCodec::writeCharTag(out_, value); }
  void integer(int width, int& value) override { FieldCodec::writeIntTag(out_, width, value); }
  void signedInteger(int width, int& value) override {
    FieldCodec::writeSignedIntTag(out_, width, value);
  }
  void fixed(int width, double& value) override { FieldCodec::writeDoubleTag(out_, width, value); }
  void signedFixed(int width, double& value) override {
    FieldCodec::writeSignedDoubleTag(out_, width, value);
  }
  void scientific(int width, double& value) override {
    FieldCodec::writeScientificTag(out_, width, EXPONENT_DIGITS, value);
  }
  void signedScientific(int width, double& value) override {
    FieldCodec::writeSignedScientificTag(out_, width, EXPONENT_DIGITS, value);
  }
  size_t count(int width, size_t current, int) override {
    FieldCodec::writeIntTag(out_, width, static_cast<int>(current));
    return current;
  }
  bool stopped() const override { return false; }
  void stop() override {}

 private:
  std::ostream* out_;
};

// Resizes a member vector while reading; writing walks it as it is.
template <class T>
void sizeFor(SensrbCodec& codec, std::vector<T>& vector, size_t count) {
  if (codec.reading()) vector.resize(count);
}

// A count field of `digits` digits: reading, the count read (bounded by the
// text left at `elementWidth` per element); writing, `current` capped by
// what the field holds.
size_t walkCount(SensrbCodec& codec, int digits, size_t current, int elementWidth) {
  return codec.count(digits, std::min<size_t>(current, countCap(digits)), elementWidth);
}

// The data sets of modules 12 and 13: a count, then per set its type (the
// id of the field its values belong to, which gives their width) and its
// values, each `fixedWidth` characters plus the value's width, walked by
// `walkValue(codec, value, valueWidth)`. A set whose type has no known width
// and that holds values ends the parse (there is no way to step over them).
template <class Set, class WalkValue>
void walkTypedDatasets(SensrbCodec& codec, std::vector<Set>& sets, int fixedWidth,
                       WalkValue walkValue) {
  const size_t count = walkCount(codec, width::DATASET_COUNT, sets.size(), width::DATASET);
  sizeFor(codec, sets, count);
  for (size_t i = 0; i < count; ++i) {
    Set& set = sets[i];
    codec.text(width::DATASET_TYPE, set.type, false);
    const int valueWidth = SENSRB::fieldLength(set.type);
    // Values of an unknown field have no width: written as none.
    const size_t current = valueWidth < 0 ? 0 : set.values.size();
    const size_t values =
        walkCount(codec, width::DATASET_VALUE_COUNT, current, fixedWidth + std::max(valueWidth, 0));
    if (valueWidth < 0 && values > 0) {
      codec.stop();
      set.values.clear();
      sets.resize(i + 1);
      return;
    }
    sizeFor(codec, set.values, values);
    for (size_t j = 0; j < values; ++j) walkValue(codec, set.values[j], valueWidth);
  }
}

}  // namespace

SENSRB::SENSRB() {
  tag = SENSRB_TAG;
  length = 0;
}

SENSRB::SENSRB(const std::string& dataText) {
  tag = SENSRB_TAG;
  text = dataText;
  length = static_cast<int>(dataText.size());
  parseData();
}

SENSRB::~SENSRB() = default;

Extension* SENSRB::copy() { return new SENSRB(text); }

std::string SENSRB::trim(const std::string& s) const {
  static const std::string BLANKS = " \t\n";
  const size_t first = s.find_first_not_of(BLANKS);
  if (first == std::string::npos) return std::string();
  const size_t last = s.find_last_not_of(BLANKS);
  return s.substr(first, last - first + 1);
}

int SENSRB::fieldLength(const std::string& id) {
  static const std::map<std::string, int> WIDTHS = {
      {"06a", 11}, {"06b", 12}, {"06c", 11}, {"06d", 8},  {"06e", 8},  {"06f", 8},  {"07b", 10},
      {"07c", 9},  {"07d", 10}, {"07f", 9},  {"07g", 9},  {"07h", 10}, {"08a", 10}, {"08b", 10},
      {"08c", 10}, {"08d", 10}, {"08e", 10}, {"08f", 10}, {"08g", 10}, {"08h", 10}, {"08i", 10},
      {"09a", 10}, {"09b", 10}, {"09c", 10}, {"09d", 10}, {"10a", 9},  {"10b", 9},  {"10c", 9}};
  const auto found = WIDTHS.find(id);
  return found == WIDTHS.end() ? -1 : found->second;
}

void SENSRB::parseData() {
  SensrbReader reader(text, *this);
  walk(reader);
}

void SENSRB::updateDataField() {
  std::ostringstream out;
  SensrbWriter writer(&out);
  walk(writer);
  text = out.str();
  length = static_cast<int>(text.size());
}

// ---- The record walk ----

void SENSRB::walk(SensrbCodec& codec) {
  walkGeneralData(codec);
  walkSensorArrayData(codec);
  walkSensorCalibrationData(codec);
  walkImageFormationData(codec);
  walkPositionAndAttitude(codec);
  walkPointDatasets(codec);
  walkTimeStampedDatasets(codec);
  walkPixelReferencedDatasets(codec);
  walkUncertainties(codec);
  walkAdditionalParameters(codec);
}

void SENSRB::walkGeneralData(SensrbCodec& codec) {
  GeneralDataModule& g = generalData;
  codec.yesNo(g.present);
  if (!g.present) return;
  codec.text(25, g.sensor, true);
  codec.text(32, g.sensorURI, true);
  codec.text(25, g.platform, true);
  codec.text(32, g.platformURI, true);
  codec.text(10, g.operationDomain, true);
  codec.integer(1, g.contentLevel);
  codec.text(5, g.geodeticSystem, false);
  codec.character(g.geodeticType);
  codec.text(3, g.elevationDatum, false);
  codec.text(2, g.lengthUnit, false);
  codec.text(3, g.angularUnit, false);
  codec.text(8, g.startDate, false);
  codec.fixed(14, g.startTime);
  codec.text(8, g.endDate, false);
  codec.fixed(14, g.endTime);
  codec.integer(2, g.generationCount);
  codec.text(8, g.generationDate, false);
  codec.text(10, g.generationTime, false);
}

void SENSRB::walkSensorArrayData(SensrbCodec& codec) {
  codec.yesNo(sensorArrayDataPresent);
  if (!sensorArrayDataPresent) return;
  codec.text(20, detection, true);
  codec.integer(8, rowDetectors);
  codec.integer(8, columnDetectors);
  codec.fixed(8, rowMetric);
  codec.fixed(8, columnMetric);
  codec.fixed(8, focalLength);
  codec.fixed(8, rowFieldOfView);
  codec.fixed(8, columnFieldOfView);
  codec.yesNo(calibrated);
}

void SENSRB::walkSensorCalibrationData(SensrbCodec& codec) {
  codec.yesNo(sensorCalibrationDataPresent);
  if (!sensorCalibrationDataPresent) return;
  codec.text(2, calibrationUnit, false);
  codec.signedFixed(9, principalPointOffsetX);
  codec.signedFixed(9, principalPointOffsetY);
  codec.signedScientific(12, radialDistort1);
  codec.signedScientific(12, radialDistort2);
  codec.signedScientific(12, radialDistort3);
  codec.signedFixed(9, radialDistortLimit);
  codec.signedScientific(12, decentDistort1);
  codec.signedScientific(12, decentDistort2);
  codec.signedScientific(12, affinityDistort1);
  codec.signedScientific(12, affinityDistort2);
  codec.text(8, calibrationDate, false);
}

void SENSRB::walkImageFormationData(SensrbCodec& codec) {
  ImageFormationDataModule& f = imageFormationData;
  codec.yesNo(f.present);
  if (!f.present) return;
  codec.text(15, f.method, true);
  codec.text(3, f.mode, false);
  codec.integer(8, f.rowCount);
  codec.integer(8, f.columnCount);
  codec.signedInteger(8, f.rowSet);
  codec.signedInteger(8, f.columnSet);
  codec.fixed(10, f.rowRate);
  codec.fixed(10, f.columnRate);
  codec.integer(8, f.firstPixelRow);
  codec.integer(8, f.firstPixelColumn);
  const size_t count = walkCount(codec, width::TRANSFORM_PARAMETER_COUNT,
                                 f.transformParameters.size(), width::TRANSFORM_PARAMETER);
  sizeFor(codec, f.transformParameters, count);
  for (size_t i = 0; i < count; ++i) {
    codec.signedScientific(width::TRANSFORM_PARAMETER, f.transformParameters[i]);
  }
}

void SENSRB::walkPositionAndAttitude(SensrbCodec& codec) {
  codec.signedFixed(12, referenceTime);
  codec.integer(8, referenceRow);
  codec.integer(8, referenceColumn);

  codec.fixed(11, latitudeOrX);
  codec.fixed(12, longitudeOrY);
  codec.fixed(11, altitudeOrZ);
  codec.fixed(8, sensorXOffset);
  codec.fixed(8, sensorYOffset);
  codec.fixed(8, sensorZOffset);

  codec.yesNo(attitudeEulerAnglesPresent);
  if (attitudeEulerAnglesPresent) {
    codec.integer(1, sensorAngleModel);
    codec.fixed(10, sensorAngle1);
    codec.fixed(9, sensorAngle2);
    codec.fixed(10, sensorAngle3);
    codec.yesNo(platformRelative);
    codec.fixed(9, platformHeading);
    codec.fixed(9, platformPitch);
    codec.fixed(10, platformRoll);
  }

  codec.yesNo(attitudeUnitVectorsPresent);
  if (attitudeUnitVectorsPresent) {
    for (double& component : unitVectors) codec.fixed(10, component);
  }

  codec.yesNo(attitudeQuaternionPresent);
  if (attitudeQuaternionPresent) {
    for (double& component : quaternion) codec.fixed(10, component);
  }

  codec.yesNo(sensorVelocityPresent);
  if (sensorVelocityPresent) {
    codec.fixed(9, velocityNorthOrX);
    codec.fixed(9, velocityEastOrY);
    codec.fixed(9, velocityDownOrZ);
  }
}

void SENSRB::walkPointDatasets(SensrbCodec& codec) {
  const size_t sets =
      walkCount(codec, width::POINT_SET_COUNT, pointDatasets.size(), width::POINT_SET);
  sizeFor(codec, pointDatasets, sets);
  for (size_t i = 0; i < sets; ++i) {
    PointDataset& set = pointDatasets[i];
    codec.text(width::POINT_SET_TYPE, set.type, true);
    const size_t points = walkCount(codec, width::POINT_COUNT, set.points.size(), width::POINT);
    sizeFor(codec, set.points, points);
    for (size_t j = 0; j < points; ++j) {
      PointDataset::Point& p = set.points[j];
      codec.integer(width::POINT_ROW, p.row);
      codec.integer(width::POINT_COLUMN, p.column);
      codec.fixed(width::POINT_LATITUDE, p.latitude);
      codec.fixed(width::POINT_LONGITUDE, p.longitude);
      codec.fixed(width::POINT_ELEVATION, p.elevation);
      codec.fixed(width::POINT_RANGE, p.range);
    }
  }
}

void SENSRB::walkTimeStampedDatasets(SensrbCodec& codec) {
  walkTypedDatasets(codec, timeStampedDatasets, width::TIME_STAMP,
                    [](SensrbCodec& c, TimeStampedDataset::TimeStampedValue& v, int valueWidth) {
                      c.signedFixed(width::TIME_STAMP, v.time);
                      c.fixed(valueWidth, v.value);
                    });
}

void SENSRB::walkPixelReferencedDatasets(SensrbCodec& codec) {
  walkTypedDatasets(
      codec, pixelReferencedDatasets, width::PIXEL_ROW + width::PIXEL_COLUMN,
      [](SensrbCodec& c, PixelReferencedDataset::PixelReferencedValue& v, int valueWidth) {
        c.integer(width::PIXEL_ROW, v.row);
        c.integer(width::PIXEL_COLUMN, v.column);
        c.fixed(valueWidth, v.value);
      });
}

void SENSRB::walkUncertainties(SensrbCodec& codec) {
  const size_t count =
      walkCount(codec, width::UNCERTAINTY_COUNT, uncertainties.size(), width::UNCERTAINTY);
  sizeFor(codec, uncertainties, count);
  for (size_t i = 0; i < count; ++i) {
    codec.text(width::UNCERTAINTY_TYPE, uncertainties[i].firstType, true);
    codec.text(width::UNCERTAINTY_TYPE, uncertainties[i].secondType, true);
    codec.scientific(width::UNCERTAINTY_VALUE, uncertainties[i].value);
  }
}

void SENSRB::walkAdditionalParameters(SensrbCodec& codec) {
  const size_t count =
      walkCount(codec, width::PARAMETER_COUNT, additionalParameters.size(), width::PARAMETER);
  sizeFor(codec, additionalParameters, count);
  for (size_t i = 0; i < count; ++i) {
    AdditionalParameter& parameter = additionalParameters[i];
    codec.text(width::PARAMETER_NAME, parameter.name, true);
    // The size is the width of every value: the longest value when writing.
    int size = 1;
    for (const std::string& value : parameter.values) {
      size = std::max(size, static_cast<int>(std::min<size_t>(value.size(), MAX_PARAMETER_SIZE)));
    }
    if (codec.reading()) size = 0;
    codec.integer(width::PARAMETER_SIZE, size);
    size = std::max(size, 0);
    const size_t values =
        walkCount(codec, width::PARAMETER_VALUE_COUNT, parameter.values.size(), std::max(size, 1));
    sizeFor(codec, parameter.values, values);
    for (size_t j = 0; j < values; ++j) codec.text(size, parameter.values[j], false);
  }
}

// ---- Units ----

namespace {

// Scales members in place and records each field's factor by field id (the
// first factor recorded for an id holds), for the data sets that refer to
// fields by id.
class Scaler {
 public:
  void operator()(const std::string& id, double factor, std::initializer_list<double*> members) {
    for (double* member : members) *member *= factor;
    factors_.emplace(id, factor);
  }
  // The factor of field `id`, or null when it was not scaled.
  const double* factorOf(const std::string& id) const {
    const auto found = factors_.find(id);
    return found == factors_.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::string, double> factors_;
};

void requireStandardizable(const SENSRB::GeneralDataModule& general) {
  if (!general.present) {
    throw std::runtime_error("Cannot standardize Sensrb due to lack of general data module.");
  }
  if (general.geodeticSystem != "WGS84") {
    throw std::runtime_error(
        "Cannot standardize Sensrb because it does not use WGS84 geodetic datum.");
  }
  if (general.elevationDatum != "HAE") {
    throw std::runtime_error(
        "Cannot standardize Sensrb because it does not use HAE elevation datum.");
  }
}

// Inches to centimetres (sensor array) and feet to metres (positions,
// offsets, velocities, point elevations and ranges).
void lengthsToSI(SENSRB& r, Scaler& scale) {
  if (r.generalData.lengthUnit == "SI") return;
  scale("02d", INCHES_TO_CM, {&r.rowMetric});
  scale("02e", INCHES_TO_CM, {&r.columnMetric});
  scale("02f", INCHES_TO_CM, {&r.focalLength});
  if (r.generalData.geodeticType == 'C') {
    scale("06a", FEET_TO_M, {&r.latitudeOrX});
    scale("06b", FEET_TO_M, {&r.longitudeOrY});
  }
  scale("06c", FEET_TO_M, {&r.altitudeOrZ});
  scale("06d", FEET_TO_M, {&r.sensorXOffset});
  scale("06e", FEET_TO_M, {&r.sensorYOffset});
  scale("06f", FEET_TO_M, {&r.sensorZOffset});
  scale("10a", FEET_TO_M, {&r.velocityNorthOrX});
  scale("10b", FEET_TO_M, {&r.velocityEastOrY});
  scale("10c", FEET_TO_M, {&r.velocityDownOrZ});
  for (size_t i = 0; i < r.pointDatasets.size(); ++i) {
    for (size_t j = 0; j < r.pointDatasets[i].points.size(); ++j) {
      SENSRB::PointDataset::Point& p = r.pointDatasets[i].points[j];
      const std::string suffix = std::to_string(i) + "." + std::to_string(j);
      scale("11g" + suffix, FEET_TO_M, {&p.elevation});
      scale("11h" + suffix, FEET_TO_M, {&p.range});
    }
  }
  r.generalData.lengthUnit = "SI";
}

// Degrees or semicircles to radians (fields of view and attitude angles).
void anglesToRadians(SENSRB& r, Scaler& scale) {
  if (r.generalData.angularUnit == "RAD") return;
  const double factor =
      r.generalData.angularUnit == "DEG" ? DEGREES_TO_RADIANS : SEMICIRCLES_TO_RADIANS;
  scale("02g", factor, {&r.rowFieldOfView});
  scale("02h", factor, {&r.columnFieldOfView});
  scale("07b", factor, {&r.sensorAngle1});
  scale("07c", factor, {&r.sensorAngle2});
  scale("07d", factor, {&r.sensorAngle3});
  scale("07f", factor, {&r.platformHeading});
  scale("07g", factor, {&r.platformPitch});
  scale("07h", factor, {&r.platformRoll});
  r.generalData.angularUnit = "RAD";
}

// Calibration in pixels to millimetres; needs the detector pitch of module
// 2, and without a usable pitch the calibration stays in pixels.
void calibrationToMillimetres(SENSRB& r, Scaler& scale) {
  if (!r.sensorCalibrationDataPresent || r.calibrationUnit != "px" || r.rowDetectors <= 0 ||
      r.columnDetectors <= 0) {
    return;
  }
  const double s = 5.0 * (r.rowMetric / static_cast<double>(r.rowDetectors) +
                          r.columnMetric / static_cast<double>(r.columnDetectors));
  if (!std::isfinite(s) || s == 0.0) return;
  const double inverse = 1.0 / s;
  scale("03b", s, {&r.principalPointOffsetX});
  scale("03c", s, {&r.principalPointOffsetY});
  scale("03d", inverse * inverse, {&r.radialDistort1});
  scale("03e", std::pow(inverse, 4), {&r.radialDistort2});
  scale("03f", std::pow(inverse, 6), {&r.radialDistort3});
  scale("03g", s, {&r.radialDistortLimit});
  scale("03h", inverse, {&r.decentDistort1});
  scale("03i", inverse, {&r.decentDistort2});
  r.calibrationUnit = "mm";
}

// The values of each data set (module 12 or 13) by the factor of its field.
template <class Set>
void scaleDatasets(std::vector<Set>& sets, const Scaler& scale) {
  for (Set& set : sets) {
    const double* factor = scale.factorOf(set.type);
    if (factor == nullptr) continue;
    for (auto& v : set.values) v.value *= *factor;
  }
}

// Variances of one field (both types the same) by that field's factor.
void scaleUncertainties(std::vector<SENSRB::UncertaintyData>& entries, const Scaler& scale) {
  for (SENSRB::UncertaintyData& entry : entries) {
    if (entry.firstType != entry.secondType) continue;
    const double* factor = scale.factorOf(entry.firstType);
    if (factor != nullptr) entry.value *= *factor;
  }
}

}  // namespace

void SENSRB::standardize() {
  requireStandardizable(generalData);
  Scaler scale;
  lengthsToSI(*this, scale);
  anglesToRadians(*this, scale);
  calibrationToMillimetres(*this, scale);
  scaleDatasets(timeStampedDatasets, scale);
  scaleDatasets(pixelReferencedDatasets, scale);
  scaleUncertainties(uncertainties, scale);
}
