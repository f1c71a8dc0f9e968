// Height mensuration: the height of an object from two picked points (base,
// top, shadow tip), by the closest approach of two lines in ECEF space.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "../geodesy/CommonModel.h"
#include "../internal/Constants.h"
#include "../internal/Vectors.h"
#include "Geolocation.h"
#include "TAV.h"

namespace {

constexpr double RAD_TO_DEG = zel::internal::DEGREES_PER_RADIAN;
constexpr double LOCUS_TOLERANCE = 0.001;  // metres
constexpr int LOCUS_ITERATIONS = 10;
constexpr const char* SUN_BELOW_HORIZON =
    "No shadow measurement: the sun is at or below the horizon at the image time";

// Reads a fixed-width decimal field. atoi yields 0 when the text has no leading digits.
int field(const std::string& text, size_t position, size_t width) {
  return std::atoi(text.substr(position, width).c_str());  // out_of_range past the end
}

// Height of the closest approach of two lines above `reference` (ECEF
// metres) along the unit vector `up`; `midpoint` receives the approach.
double heightOfApproach(const zel::ECEFRay& a, const zel::ECEFRay& b, const RowVector& reference,
                        const RowVector& up, RowVector& midpoint) {
  // Only the midpoint is used; the separation is discarded.
  RowVector separation;
  a.calcPointOfClosestApproach(b, midpoint, separation);
  // Height is the projection of (midpoint − reference) onto the unit up vector.
  return DotProduct(up, midpoint - reference);
}

// The direction toward the sun at a shadow tip; a sun at or below the
// horizon casts no shadow to measure.
RowVector sunRayDirection(TAV& model, zel::ErrorCoordinate& shadowTip) {
  // getVectorToSun updates sunElevation as a side effect, so the check must come after the call.
  RowVector sun = model.getVectorToSun(shadowTip);
  // Written as !(x > 0), so a NaN elevation is rejected too.
  if (!(model.sunElevation > 0)) throw new BaseException(SUN_BELOW_HORIZON);
  return sun;
}

}  // namespace

// Fixed offsets: year at 0–3, then month, day, hour, minute and second as two digits each, from 4
// to 13.
void TAV::parseDateString(int& year, int& month, int& day, int& hour, int& minute, int& second) {
  year = field(imageDateTime, 0, 4);
  month = field(imageDateTime, 4, 2);
  day = field(imageDateTime, 6, 2);
  hour = field(imageDateTime, 8, 2);
  minute = field(imageDateTime, 10, 2);
  second = field(imageDateTime, 12, 2);
}

// Converts the azimuth and elevation to ENU, then rotates them to ECEF at the ground point's
// latitude and longitude, and returns the result as a row vector.
RowVector TAV::getVectorFromGroundToObject(zel::ErrorCoordinate& ground, const double& azimuth,
                                           const double& elevation) {
  const ColumnVector ecef =
      CommonModel::enuToECEF(ground.lat, ground.lon, CommonModel::azElToENU(azimuth, elevation));
  return ecef.t();
}

// Sensor angles are stored in radians and converted to degrees here.
RowVector TAV::getVectorToSensor(zel::ErrorCoordinate& ground) {
  return getVectorFromGroundToObject(ground, sensorAzimuth * RAD_TO_DEG,
                                     sensorElevation * RAD_TO_DEG);
}

// Overwrites sunAzimuth and sunElevation on every call, and passes them on unconverted.
RowVector TAV::getVectorToSun(zel::ErrorCoordinate& ground) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  parseDateString(year, month, day, hour, minute, second);
  CommonModel::calSunAngles(year, month, day, hour, minute, second, ground.lat, ground.lon,
                            sunAzimuth, sunElevation);
  return getVectorFromGroundToObject(ground, sunAzimuth, sunElevation);
}

// Always starts the iteration at the ground point of chip pixel (0,0), whatever the target is, and
// uses ground.elev as the surface height.
zel::ECEFRay TAV::getImagingLocus(zel::PixelCoordinate& target, zel::DecimalCoordinate& ground,
                                  double tolerance, double& convergence) {
  return imagingLocusFrom(groundPointOfPixel(zel::PixelCoordinate(0, 0)), target, ground.elev,
                          tolerance, convergence);
}

// Each pass projects the estimate to the image, builds the line where the linearised line and
// sample residuals are both zero, moves it to the estimate, and intersects it with the surface at
// `height`. The step is the largest coordinate change. The loop stops when the step is within
// tolerance, when a step fails to shrink (reporting the previous step), or after 10 passes.
zel::ECEFRay TAV::imagingLocusFrom(const std::array<double, 3>& start,
                                   const zel::PixelCoordinate& target, double height,
                                   double tolerance, double& convergence) {
  zel::ECEFRay ray;
  const geolocation::RpcCamera rpc(*this, inverseScalesOfGround());
  geolocation::Vec3 estimate = start;
  RowVector intersection = zel::internal::rowVector3(0, 0, 0);
  RowVector point, direction;
  // Starts very large so the first pass can never count as a step that fails to shrink.
  double previousStep = 1000000000.0;
  double step = 0;
  double dz = std::nan("");
  for (int iteration = 0; iteration < LOCUS_ITERATIONS; ++iteration) {
    const geolocation::Geodetic at = geolocation::geodeticOf(estimate, SEMI_MAJOR_AXIS, dz);
    double line = 0, sample = 0;
    rpc.groundToImage(at.latitude * RAD_TO_DEG, at.longitude * RAD_TO_DEG, at.height, line,
                      sample);
    double g[6];
    geolocation::groundPartials(rpc, at, g);
    ray.computeIntersectionOfPlanes(g[0], g[1], g[2], target.y - line, g[3], g[4], g[5],
                                    target.x - sample);
    ray.get(point, direction);
    // The plane intersection is relative to the estimate, so its point is shifted back to absolute
    // ECEF.
    for (int k = 0; k < 3; ++k) point(k + 1) += estimate[k];
    ray.set(point, direction);
    ray.groundIntersection(height, intersection);

    step = 0;
    for (int k = 0; k < 3; ++k) {
      step = std::max(step, std::fabs(intersection(k + 1) - estimate[k]));
      estimate[k] = intersection(k + 1);
    }
    if (step <= tolerance) {
      convergence = step;
      return ray;
    }
    if (step >= previousStep) {
      convergence = previousStep;
      return ray;
    }
    previousStep = step;
  }
  // Reached only after all passes: a direction with a positive dot product against its own point
  // is reversed.
  ray.get(point, direction);
  if (DotProduct(point, direction) > 0) {
    direction = direction * -1.0;
    ray.set(point, direction);
    convergence = step;
  }
  return ray;
}

double TAV::getHeightOffsetBaseToTop(zel::PixelCoordinate base, zel::PixelCoordinate top) {
  return getHeightOffsetBaseToTop(base, this, top);
}

// The base is found by this model. The top is found by `other`, at the base's elevation. The
// height comes from where the vertical through the base comes closest to the top's line of sight.
double TAV::getHeightOffsetBaseToTop(zel::PixelCoordinate base, TAV* other,
                                     zel::PixelCoordinate top) {
  zel::ErrorCoordinate groundBase = imageToGround(base);
  zel::PixelCoordinate fullTop = other->chip2full(top);
  zel::ErrorCoordinate groundTop = other->imageToGroundOverrideHeight(top, true, groundBase.elev);
  const RowVector baseEcef = calcECEF(groundBase);
  const RowVector up = getUpVector(groundBase);
  const zel::ECEFRay vertical(baseEcef, up);
  // The line of sight through the top, its iteration started at the top's
  // own ground point (the line it converges to is the same).
  const RowVector topEcef = calcECEF(groundTop);
  double convergence = 0;
  const zel::ECEFRay locus = other->imagingLocusFrom({topEcef(1), topEcef(2), topEcef(3)},
                                                     fullTop, groundTop.elev, LOCUS_TOLERANCE,
                                                     convergence);
  const zel::ECEFRay lineOfSight(topEcef, locus.direction);
  RowVector midpoint;
  return heightOfApproach(vertical, lineOfSight, baseEcef, up, midpoint);
}

double TAV::getHeightOffsetBaseToShadowTip(zel::PixelCoordinate base, zel::PixelCoordinate shadow) {
  return getHeightOffsetBaseToShadowTip(base, this, shadow);
}

// The shadow tip is found by `other`. The base is found by this model, at the shadow's elevation.
// The sun direction uses this model's image time.
double TAV::getHeightOffsetBaseToShadowTip(zel::PixelCoordinate base, TAV* other,
                                           zel::PixelCoordinate shadow) {
  zel::ErrorCoordinate groundShadow = other->imageToGround(shadow);
  zel::ErrorCoordinate groundBase = imageToGroundOverrideHeight(base, true, groundShadow.elev);
  const RowVector baseEcef = calcECEF(groundBase);
  const RowVector up = getUpVector(groundBase);
  const zel::ECEFRay vertical(baseEcef, up);
  const zel::ECEFRay sunRay(calcECEF(groundShadow), sunRayDirection(*this, groundShadow));
  RowVector midpoint;
  return heightOfApproach(vertical, sunRay, baseEcef, up, midpoint);
}

// Meets the line from the top toward the sensor with the sun ray. Returns the meeting point's
// latitude and longitude, with the height measured above the top along its up vector.
zel::DecimalCoordinate TAV::getHeightOffsetTopToShadowTip(zel::PixelCoordinate top,
                                                          zel::PixelCoordinate shadow) {
  zel::ErrorCoordinate groundShadow = imageToGround(shadow);
  zel::ErrorCoordinate groundTop = imageToGroundOverrideHeight(top, true, groundShadow.elev);
  const RowVector topEcef = calcECEF(groundTop);
  const zel::ECEFRay towardSensor(topEcef, getVectorToSensor(groundTop));
  const zel::ECEFRay sunRay(calcECEF(groundShadow), sunRayDirection(*this, groundShadow));
  RowVector midpoint;
  const double height =
      heightOfApproach(towardSensor, sunRay, topEcef, getUpVector(groundTop), midpoint);
  double lambda = 0, phi = 0, h = 0;
  CommonModel::ecefTogeodetic(midpoint(1), midpoint(2), midpoint(3), true, lambda, phi, h);
  return zel::DecimalCoordinate(phi * RAD_TO_DEG, lambda * RAD_TO_DEG, height);
}

// The top's line of sight comes from this model's locus iteration. Only the shadow tip is measured
// in `other`.
zel::DecimalCoordinate TAV::getHeightOffsetTopToShadowTip(zel::PixelCoordinate top, TAV* other,
                                                          zel::PixelCoordinate shadow) {
  zel::ErrorCoordinate groundShadow = other->imageToGround(shadow);
  zel::ErrorCoordinate groundTop = imageToGroundOverrideHeight(top, true, groundShadow.elev);
  const RowVector topEcef = calcECEF(groundTop);
  zel::PixelCoordinate fullTop = chip2full(top);
  double convergence = 0;
  const zel::ECEFRay locus = imagingLocusFrom({topEcef(1), topEcef(2), topEcef(3)}, fullTop,
                                              groundTop.elev, LOCUS_TOLERANCE, convergence);
  const zel::ECEFRay sunRay(calcECEF(groundShadow), sunRayDirection(*this, groundShadow));
  RowVector midpoint;
  const double height = heightOfApproach(locus, sunRay, topEcef, getUpVector(groundTop), midpoint);
  double lambda = 0, phi = 0, h = 0;
  CommonModel::ecefTogeodetic(midpoint(1), midpoint(2), midpoint(3), true, lambda, phi, h);
  return zel::DecimalCoordinate(phi * RAD_TO_DEG, lambda * RAD_TO_DEG, height);
}
