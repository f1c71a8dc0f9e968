// RPC ground-to-image, ECEF helpers and the partial derivatives of image
// coordinates by ECEF position.
#include <cmath>

#include "../geodesy/CommonModel.h"
#include "../internal/Constants.h"
#include "Geolocation.h"
#include "TAV.h"

namespace {

constexpr double PI = zel::internal::PI;
constexpr double DEG_TO_RAD = zel::internal::RADIANS_PER_DEGREE;
constexpr double RAD_TO_DEG = zel::internal::DEGREES_PER_RADIAN;

}  // namespace

// Runs the RPC camera built from the model's own coefficients with default ground scales, and
// returns a full-image pixel with x as the sample, y as the line and a zero third component.
zel::PixelCoordinate TAV::groundToFullImage(const zel::DecimalCoordinate& ground) const {
  double line = 0, sample = 0;
  geolocation::RpcCamera(*this).groundToImage(ground.lat, ground.lon, ground.elev, line, sample);
  return zel::PixelCoordinate(sample, line, 0);
}

// Copies the longitude, latitude and height scales into the model's cache in that order, with
// their reciprocals, and marks the cache taken. The returned pointer points into the member, not a
// local array, so it stays valid for as long as the model does.
const double* TAV::takeInverseScalesOfGround() {
  const double scales[3] = {LONG_SCALE, LAT_SCALE, HEIGHT_SCALE};
  InverseGroundScales& cache = inverseGroundScales;
  for (int i = 0; i < 3; ++i) {
    cache.scales[i] = scales[i];
    cache.inverse[i] = 1 / scales[i];
  }
  cache.taken = true;
  return cache.inverse;
}

// When the chip mapping is singular, this falls back to a full-image projection followed by
// full2chip. Otherwise it projects with the cached inverse ground scales and applies the chip
// mapping itself.
zel::PixelCoordinate TAV::groundToImage(zel::DecimalCoordinate ground) {
  const ChipTransform& chip = chipTransform();
  if (chip.fullToChip.singular) return full2chip(groundToFullImage(ground));
  double line = 0, sample = 0;
  geolocation::RpcCamera(*this, inverseScalesOfGround()).groundToImage(ground.lat, ground.lon, ground.elev, line, sample);
  // full2chip, with the mapping already at hand.
  const double* c = chip.fullToChip.coefficients.data();
  return zel::PixelCoordinate(c[0] * sample + c[1] * line + c[2] * sample * line + c[3],
                              c[4] * sample + c[5] * line + c[6] * sample * line + c[7], 0);
}

// RowVector indices start at 1. The geodetic result is in radians and is converted to degrees,
// because groundToImage takes degrees.
zel::PixelCoordinate TAV::ecefGroundToImage(RowVector ecef) {
  double longitude = 0, latitude = 0, h = 0;
  CommonModel::ecefTogeodetic(ecef(1), ecef(2), ecef(3), true, longitude, latitude, h);
  return groundToImage(zel::DecimalCoordinate(latitude * RAD_TO_DEG, longitude * RAD_TO_DEG, h));
}

// The geodetic vector is ordered longitude, then latitude (both in radians), then height.
RowVector TAV::calcECEF(zel::DecimalCoordinate ground) {
  RowVector geodetic(3);
  geodetic(1) = ground.lon * DEG_TO_RAD;
  geodetic(2) = ground.lat * DEG_TO_RAD;
  geodetic(3) = ground.elev;
  return CommonModel::geodeticToGeocentricMetric(geodetic);
}

// Unit ellipsoid normal at the geodetic latitude and longitude; the height is ignored. For
// example, latitude 0 and longitude 0 give (1,0,0), and latitude 90 gives (0,0,1).
RowVector TAV::getUpVector(zel::DecimalCoordinate ground) {
  const double phi = ground.lat * DEG_TO_RAD;
  const double lambda = ground.lon * DEG_TO_RAD;
  RowVector up(3);
  up(1) = std::cos(lambda) * std::cos(phi);
  up(2) = std::sin(lambda) * std::cos(phi);
  up(3) = std::sin(phi);
  return up;
}

// Takes angles in radians and fills nine values in row-major order. Values 0–2 are the latitude
// derivatives by X, Y and Z, values 3–5 the longitude derivatives (Q is the distance from the spin
// axis), and values 6–8 the height derivatives, which equal the up vector.
void TAV::computeWGS84PartialDerivs(double latitude, double longitude, double h,
                                    double* partials) const {
  const double sinPhi = std::sin(latitude), cosPhi = std::cos(latitude);
  const double sinLambda = std::sin(longitude), cosLambda = std::cos(longitude);
  const double N = SEMI_MAJOR_AXIS / std::sqrt(1 - e2 * sinPhi * sinPhi);
  const double M = N * N * N * 0.9933056200098587 / 40680631590769.0 + h;
  const double Q = (N + h) * cosPhi;
  partials[0] = -sinPhi * cosLambda / M;
  partials[1] = -sinPhi * sinLambda / M;
  partials[2] = cosPhi / M;
  partials[3] = -sinLambda / Q;
  partials[4] = cosLambda / Q;
  partials[5] = 0;
  partials[6] = cosPhi * cosLambda;
  partials[7] = cosPhi * sinLambda;
  partials[8] = sinPhi;
}

// Applies the quotient rule to each of the three inputs: the derivative of n/d is (d·n′ −
// n·d′)/d². The terms are computed once and shared by the numerator and the denominator.
void TAV::rpcDerivatives(const RowVector& num, const RowVector& den, double L, double P, double H,
                         double& dL, double& dP, double& dH) {
  double T[rpc::TERM_COUNT];
  rpc::terms(L, P, H, T);
  const rpc::PolynomialValue n = rpc::evaluate(rpc::coefficients(num), T);
  const rpc::PolynomialValue d = rpc::evaluate(rpc::coefficients(den), T);
  const double d2 = d.value * d.value;
  dL = (d.value * n.dL - n.value * d.dL) / d2;
  dP = (d.value * n.dP - n.value * d.dP) / d2;
  dH = (d.value * n.dH - n.value * d.dH) / d2;
}

// Returns six partials for an ECEF point given as a 1-based RowVector, using a camera with default
// ground scales.
std::vector<double> TAV::computeGroundPartials(const RowVector& ecef) const {
  std::vector<double> result(6);
  const geolocation::Vec3 point{ecef(1), ecef(2), ecef(3)};
  geolocation::groundPartials(geolocation::RpcCamera(*this), point, result.data());
  return result;
}

// Wraps a − b into the range [−π, π] with a single correction, so the inputs must differ by less
// than 3π. For example, a = 3.0 and b = −3.0 give 6.0 − 2π ≈ −0.283.
double TAV::deltaAngle(double a, double b) {
  double d = a - b;
  if (d > PI) d = d - 2 * PI;
  if (d < -PI) d = d + 2 * PI;
  return d;
}
