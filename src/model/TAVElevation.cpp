// Elevation under a pixel: inverse-distance weighting of the nearest post in
// each quadrant around it, with the accuracy that goes with it.
#include <algorithm>
#include <cmath>
#include <string>

#include "../internal/Constants.h"
#include "../internal/ExceptionText.h"

#include "TAV.h"

namespace {

constexpr double DEG_TO_RAD = zel::internal::RADIANS_PER_DEGREE;
constexpr const char* NO_POST =
    "Could not find a post close enough to                                 calculate an elevation "
    "value.";
constexpr const char* NO_SPACING = "Error, couldn't determine elevation post spacing";
constexpr int QUADRANTS = 4;

// elevationFormat == "1.7" (form 1 segments), without a call per lookup.
bool isForm1(const std::string& format) {
  return format.size() == 3 && format[0] == '1' && format[1] == '.' && format[2] == '7';
}

bool isRoughSource(DataSource::DataSource source) {
  return source == DataSource::SOURCE_6 || source == DataSource::SOURCE_8;
}

// Converts a post's stored value to metres.
double toMetres(double value, bool form1, int units) {
  if (form1) return value / 10;
  switch (units) {
    case 1: return TAV::toMeters(value);
    case 2: return value / 10;
    default: return value;
  }
}

// One selected post: its distance, weight, the post and its segment's source.
struct Selected {
  double distance = 0, weight = 0;
  const ElevationPoint* post = nullptr;
  DataSource::DataSource source = DataSource::UNKNOWN;
};

// Inverse-distance weighting of the nearest post of each quadrant around
// (line, sample) in chip pixels over all segments, within `searchRadius`
// pixels (0: each segment's own radius): elevation and LE90 in metres.
// The posts are taken in order of distance (the earlier of equal
// distances first), as the model's sorted insertion orders them; nothing
// is allocated.
void interpolate(const TAV& model, std::vector<ElevationSegmentData>& segments, double line,
                 double sample, double searchRadius, double& elevation, double& le90) {
  // The nearest post of each quadrant over all segments: the first segment
  // wins a tie, as it would in a scan in segment order.
  struct Best {
    int segment = -1;
    int index = -1;
    double distance = 0;
  } best[QUADRANTS];
  double slope = 0;
  for (size_t s = 0; s < segments.size(); ++s) {
    ElevationSegmentData& segment = segments[s];
    if (isRoughSource(segment.dataSource)) {
      if (segment.slope90 == -999.0) segment.slope90 = segment.computeSlope90(model.gsd);
      slope = segment.slope90;
    }
    const double radius = searchRadius == 0 ? segment.searchRadius : searchRadius;
    PostGrid::Nearest nearest[QUADRANTS];
    segment.postIndex().nearestByQuadrant(segment.points, line, sample, radius, nearest);
    for (int q = 0; q < QUADRANTS; ++q) {
      if (nearest[q].index < 0) continue;
      if (best[q].segment < 0 || nearest[q].distance < best[q].distance) {
        best[q].segment = static_cast<int>(s);
        best[q].index = nearest[q].index;
        best[q].distance = nearest[q].distance;
      }
    }
  }

  // Sorted by distance: each inserted before the first of strictly greater distance.
  Selected selection[QUADRANTS];
  int selected = 0;
  for (const Best& b : best) {
    if (b.segment < 0) continue;
    const ElevationSegmentData& segment = segments[static_cast<size_t>(b.segment)];
    Selected entry;
    entry.distance = b.distance;
    entry.weight = b.distance < 0.01 ? 99.9 : 1.0 / b.distance;
    entry.post = &segment.points[static_cast<size_t>(b.index)];
    entry.source = segment.dataSource;
    int at = selected;
    while (at > 0 && selection[at - 1].distance > b.distance) {
      selection[at] = selection[at - 1];
      --at;
    }
    selection[at] = entry;
    ++selected;
  }
  if (selected == 0) throw new BaseException(NO_POST);

  double totalWeight = 0;
  for (int i = 0; i < selected; ++i) totalWeight += selection[i].weight;
  const bool form1 = isForm1(model.elevationFormat);
  const int units = model.elevationSegments.empty() ? 0 : model.elevationSegments.front().units;
  double sum = 0, variance = 0;
  for (int i = 0; i < selected; ++i) {
    const Selected& r = selection[i];
    const double e = toMetres(r.post->elevation, form1, units);
    const double a = toMetres(r.post->verticalAccuracy, form1, units);
    const double wn = r.weight / totalWeight;
    sum += wn * e;
    variance += wn * a * a;
  }
  for (int i = 0; i < selected; ++i) {
    if (isRoughSource(selection[i].source)) {
      variance += selection[i].distance + (slope * model.gsd) * (slope * model.gsd);
      break;
    }
  }
  elevation = sum;
  le90 = std::sqrt(variance);
}

}  // namespace

double TAV::getElevation(zel::PixelCoordinate chipPixel) {
  double elevation = 0, sigma = 0;
  elevationAt(chip2full(chipPixel), elevation, sigma);
  return elevation;
}

void TAV::getElevation(zel::PixelCoordinate fullPixel, I2GResult& result) {
  const zel::PixelCoordinate cp = full2chip(fullPixel);
  result.latitude = cp.y;
  result.longitude = cp.x;
  elevationAt(fullPixel, result.elevation, result.elevationSigma);
}

void TAV::elevationAt(const zel::PixelCoordinate& fullPixel, double& elevation, double& sigma) {
  if (std::isnan(fullPixel.x) || std::isnan(fullPixel.y))
    throw new BaseException(zel::internal::PIXEL_NOT_A_NUMBER);
  const zel::PixelCoordinate cp = full2chip(fullPixel);
  double radius = 0;
  if (isForm1(elevationFormat)) {
    // A "1.7" product without segments has no spacing to go by and no post to find.
    if (elevationSegments.empty()) throw new BaseException(NO_POST);
    ElevationSegmentData* chosen = &elevationSegments.front();
    for (ElevationSegmentData& segment : elevationSegments) {
      const int source = segment.dataSource;
      if ((source >= 0 && source <= 2) || source == 8) {
        chosen = &segment;
        break;
      }
    }
    radius = 1.5 * getApproximateDTEDPostSpacing(*chosen);
  }
  double le90 = 0;
  interpolate(*this, elevationSegments, cp.y, cp.x, radius, elevation, le90);
  sigma = le90 * LE90_TO_SIGMA;
  if (sigma <= 0) throw new BaseException(zel::internal::BAD_ELEVATION_ACCURACY);
}

std::vector<double> TAV::IDW_Interpolation(std::vector<ElevationSegmentData>& segments, double line,
                                           double sample, int postCount, double searchRadius) {
  (void)postCount;  // the selection is one post per quadrant whatever its value
  double elevation = 0, le90 = 0;
  interpolate(*this, segments, line, sample, searchRadius, elevation, le90);
  return {elevation, le90};
}

void TAV::savePostSorted(std::vector<PostRec>& posts, double distance, double weight,
                         ElevationPoint& post, DataSource::DataSource& source) {
  const auto at = std::find_if(posts.begin(), posts.end(),
                               [distance](const PostRec& r) { return r.distance > distance; });
  posts.insert(at, PostRec(distance, weight, post, source));
}

double TAV::getApproximateDTEDPostSpacing(ElevationSegmentData& segment) {
  // Post spacing of DTED levels 0 to 3, arc-seconds.
  static constexpr double SPACING_ARC_SECONDS[] = {30, 3, 1, 0};
  // Levels outside the table have no known spacing.
  if (segment.dtedLevel < 0 || segment.dtedLevel > 3) throw new BaseException(NO_SPACING);
  const double spacing =
      SPACING_ARC_SECONDS[segment.dtedLevel] / 3600 * DEG_TO_RAD * SEMI_MAJOR_AXIS / gsd;
  if (spacing <= 0) throw new BaseException(NO_SPACING);
  return spacing;
}
