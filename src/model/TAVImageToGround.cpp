// Image to ground: the iterated (weighted) least-squares intersection of the
// RPC line and sample equations with the ellipsoid raised by the terrain
// height, in ECEF feet, and its error propagation to CE90/LE90.
#include <algorithm>
#include <array>
#include <cmath>

#include "../geodesy/CommonModel.h"
#include "../geodesy/PositionError.h"
#include "../internal/Constants.h"
#include "../internal/ExceptionText.h"
#include "Geolocation.h"
#include "TAV.h"

namespace {

constexpr double RAD_TO_DEG = zel::internal::DEGREES_PER_RADIAN;
constexpr double DEG_TO_RAD = zel::internal::RADIANS_PER_DEGREE;
constexpr const char* NOT_CONVERGED = "Image to ground solution did not converge";
constexpr const char* HEIGHT_NOT_A_NUMBER = "The height is not a number";

// Reads only the top-left 3×3 block of a 1-based Matrix into a 0-based array.
geolocation::Mat3 toMat3(const Matrix& m) {
  geolocation::Mat3 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i][j] = m(i + 1, j + 1);
  }
  return r;
}

// Reshapes the target to 3×3 only when its size differs, then fills it in row-major order from
// nine values.
void copyInto(Matrix& target, const double* values) {
  if (target.Nrows() != 3 || target.Ncols() != 3) target = Matrix(3, 3);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) target(i + 1, j + 1) = values[3 * i + j];
  }
}

// The observation covariance of calculateP for an image variance `m` and a
// height sigma in metres: variances of the normalised line, the normalised
// sample and the height in feet.
geolocation::Mat3 observationCovariance(const TAV& model, double m, double heightSigma) {
  // Clamps the image variance m to at least 1, and treats a negative m as 1. So m = 0.25 gives k =
  // 1, and m = 4 gives k = 4. Note that k scales the gsd directly, not its square root.
  const double k = m < 0 ? 1.0 : std::max(1.0, m);
  const double gsd = model.gsd;
  // Root sum of squares. For example, bias 3, random 4 and k·gsd 12 give sigma 13.
  const double sigma = std::sqrt(model.ERR_BIAS * model.ERR_BIAS +
                                 model.ERR_RAND * model.ERR_RAND + (k * gsd) * (k * gsd));
  // Scales the gsd by √|sin elevationAngle|. With an elevation angle of π/2, gsd 12 and LINE_SCALE
  // 1000, the line variance is (13/12000)².
  const double g = std::sqrt(std::fabs(std::sin(model.elevationAngle))) * gsd;
  geolocation::Mat3 P{};
  P[0][0] = std::pow(sigma / (model.LINE_SCALE * g), 2);
  P[1][1] = std::pow(sigma / (model.SAMP_SCALE * g), 2);
  // The height variance is in feet squared, while the sigma arrives in metres. Off-diagonal terms
  // stay zero.
  P[2][2] = std::pow(heightSigma * TAV::FT_PER_M, 2);
  return P;
}

// Converts the 1-based RowVector to a 0-based triple.
geolocation::Vec3 vec3Of(const RowVector& v) { return {v(1), v(2), v(3)}; }

// Everything the adjustment's start depends on: the camera's offsets and
// scales, its 80 coefficients and the origin (ECEF feet).
constexpr size_t START_KEY_SIZE = 10 + 4 * rpc::TERM_COUNT + 3;
using StartKey = std::array<double, START_KEY_SIZE>;

// The camera's offsets and scales, in the key's order.
std::array<double, 10> scalarsOf(const geolocation::RpcCamera& rpc) {
  // This order must match the offsets keyedBy reads; both rely on it.
  return {rpc.lineOff,   rpc.sampOff,   rpc.latOff,   rpc.longOff,   rpc.heightOff,
          rpc.lineScale, rpc.sampScale, rpc.latScale, rpc.longScale, rpc.heightScale};
}

// Key layout: 10 scalars, then the line numerator, line denominator, sample numerator and sample
// denominator (TERM_COUNT values each), then the 3 origin coordinates.
StartKey startKeyOf(const geolocation::RpcCamera& rpc, const geolocation::Vec3& origin) {
  StartKey key{};
  const std::array<double, 10> scalars = scalarsOf(rpc);
  double* out = std::copy(scalars.begin(), scalars.end(), key.begin());
  for (const double* c : {rpc.lineNum, rpc.lineDen, rpc.sampNum, rpc.sampDen})
    out = std::copy(c, c + rpc::TERM_COUNT, out);
  std::copy(origin.begin(), origin.end(), out);
  return key;
}

}  // namespace

// A cache held by the model through a shared pointer and created lazily by startOfAdjustment or
// solvePixel. It stores the linearised start for one camera and origin, plus the image part of the
// observation covariance.
struct TAV::AdjustmentStart {
  StartKey key{};
  geolocation::Start start;

  // True when `key` is startKeyOf(rpc, origin), read in place (no key is
  // built on the way of every query).
  bool keyedBy(const geolocation::RpcCamera& rpc, const geolocation::Vec3& origin) const {
    // Compares block by block in startKeyOf's layout and stops at the first block that differs, so
    // a matching query builds no array.
    const double* k = key.data();
    constexpr size_t N = rpc::TERM_COUNT;
    return sameBits(k, scalarsOf(rpc).data(), 10) && sameBits(k + 10, rpc.lineNum, N) &&
           sameBits(k + 10 + N, rpc.lineDen, N) && sameBits(k + 10 + 2 * N, rpc.sampNum, N) &&
           sameBits(k + 10 + 3 * N, rpc.sampDen, N) && sameBits(k + 10 + 4 * N, origin.data(), 3);
  }

  // The image part of a pixel's observation covariance (image variance 1:
  // the line and sample variances of observationCovariance) for the model
  // values it depends on, so that a point does not take a sine, two square
  // roots and two powers again.
  std::array<double, 7> imageKey{};
  // Stays false until the first pixelCovariance call, so the first call always computes the
  // variances.
  bool imageTaken = false;
  double lineVariance = 0, sampleVariance = 0;

  // Recomputes the line and sample variances only when one of the six model values changes; the
  // seventh entry is the fixed image variance 1. The height variance is rebuilt on every call,
  // because each pixel brings its own sigma.
  geolocation::Mat3 pixelCovariance(const TAV& model, double heightSigma) {
    const double values[7] = {model.ERR_BIAS,   model.ERR_RAND,   model.gsd,
                              model.elevationAngle, model.LINE_SCALE, model.SAMP_SCALE, 1.0};
    if (!imageTaken || !sameBits(values, imageKey.data(), 7)) {
      // An image variance of 1 gives k = 1. The height sigma of 0 does not matter, because the
      // height term is replaced below.
      const geolocation::Mat3 P = observationCovariance(model, 1.0, 0.0);
      lineVariance = P[0][0];
      sampleVariance = P[1][1];
      std::copy(values, values + 7, imageKey.begin());
      imageTaken = true;
    }
    geolocation::Mat3 P{};
    P[0][0] = lineVariance;
    P[1][1] = sampleVariance;
    P[2][2] = std::pow(heightSigma * TAV::FT_PER_M, 2);
    return P;
  }
};

// Returns the cached start when the key matches the camera and origin. Otherwise it linearises
// about the origin in a frame at the camera's longitude and latitude offsets, then fits the
// remainder to that linearisation, so the two must run in this order. The returned reference
// points into the cache and is overwritten in place by the next recompute.
const geolocation::Start& TAV::startOfAdjustment(const geolocation::RpcCamera& rpc) {
  const geolocation::Vec3 origin = vec3Of(originECEF);
  if (!adjustmentStart) adjustmentStart = std::make_shared<AdjustmentStart>();
  else if (adjustmentStart->keyedBy(rpc, origin))
    return adjustmentStart->start;
  // The key is built before the work, but it is stored only after both steps have run.
  const StartKey key = startKeyOf(rpc, origin);
  const geolocation::Frame frame(rpc.longOff * DEG_TO_RAD, rpc.latOff * DEG_TO_RAD);
  geolocation::Start& start = adjustmentStart->start;
  start.linearisation = geolocation::lineariseImage(rpc, origin, false, std::nan(""), &frame);
  start.remainder = geolocation::fitRemainder(rpc, start.linearisation);
  adjustmentStart->key = key;
  return adjustmentStart->start;
}

// Takes the height and its sigma from the elevation posts.
I2GResult TAV::I2G(zel::PixelCoordinate chipPixel) {
  return I2GOverrideHeight(chipPixel, false, 0.0);
}

void TAV::solvePixel(const geolocation::RpcCamera& rpc, const zel::PixelCoordinate& chipPixel,
                     const HeightChoice& height, PointSolution& out,
                     const geolocation::Start* start) {
  if (std::isnan(chipPixel.x) || std::isnan(chipPixel.y))
    throw new BaseException(zel::internal::PIXEL_NOT_A_NUMBER);
  const zel::PixelCoordinate full = chip2full(chipPixel);
  double postsElevation = 0;
  // With sigmaGiven, the caller's sigma is checked and used, and no post lookup is made. Otherwise
  // the posts supply both an elevation and a sigma. Whether the caller's height replaces the post
  // elevation is decided separately, by heightGiven.
  if (height.sigmaGiven) {
    if (!std::isfinite(height.height)) throw new BaseException(HEIGHT_NOT_A_NUMBER);
    if (!(height.sigma > 0) || !std::isfinite(height.sigma))
      throw new BaseException(zel::internal::BAD_ELEVATION_ACCURACY);
    out.elevationSigma = height.sigma;
  } else {
    elevationAt(full, postsElevation, out.elevationSigma);
  }
  out.line = full.y + (blockRow - 1) * BLOCKSIZE;
  out.sample = full.x + (blockColumn - 1) * BLOCKSIZE;
  out.elevation = height.heightGiven ? height.height : postsElevation;

  // The solver takes the height in feet.
  const geolocation::Observation observation{out.line, out.sample, toFeet(out.elevation)};
  geolocation::Mat3 covariance{};
  // The cache is created here as well, because pixelCovariance needs it even when the caller
  // passes its own start.
  if (!adjustmentStart) adjustmentStart = std::make_shared<AdjustmentStart>();
  geolocation::Frame at;
  // A caller's start lets one linearisation serve many pixels; without one, the model's cached
  // start is used.
  const geolocation::Outcome outcome = geolocation::solveWeighted(
      rpc, observation, adjustmentStart->pixelCovariance(*this, out.elevationSigma),
      start != nullptr ? *start : startOfAdjustment(rpc), out.ecef, covariance, &out.geodetic, &at);
  // A point that was never solved has no position to report.
  if (outcome != geolocation::Outcome::CONVERGED) throw new BaseException(NOT_CONVERGED);
  // Flattens the solver's covariance in row-major order.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.ecefCovariance[3 * i + j] = covariance[i][j];
  }
  // The local axes calculatePositionError takes at the ECEF position, with
  // east from the solution's longitude (the same direction, without a
  // square root).
  double up[3], north[3];
  zel::internal::upAxisAt(out.ecef.data(), up);
  // East is (−sin λ, cos λ, 0) at the solution's longitude. North follows from up and east.
  const double east[3] = {-at.sinLongitude, at.cosLongitude, 0.0};
  zel::internal::northAxisOf(up, east, north);
  zel::internal::positionErrorInAxes(east, north, up, out.ecefCovariance.data(), out.ce90, out.le90,
                                     out.enuCovariance.data());
  // geodetic holds longitude, then latitude, in radians.
  out.longitude = out.geodetic[0] * RAD_TO_DEG;
  out.latitude = out.geodetic[1] * RAD_TO_DEG;
}

// Returns only the ECEF position, with the height taken from the posts.
std::array<double, 3> TAV::groundPointOfPixel(const zel::PixelCoordinate& chipPixel) {
  PointSolution s;
  solvePixel(geolocation::RpcCamera(*this, inverseScalesOfGround()), chipPixel,
             HeightChoice::fromPosts(), s);
  return s.ecef;
}

// When overrideHeight is false, heightMetres is ignored and the post elevation is used.
I2GResult TAV::I2GOverrideHeight(zel::PixelCoordinate chipPixel, bool overrideHeight,
                                 double heightMetres) {
  I2GResult result;
  PointSolution s;
  solvePixel(geolocation::RpcCamera(*this, inverseScalesOfGround()), chipPixel,
             HeightChoice::overriding(overrideHeight, heightMetres), s);
  result.line = s.line;
  result.sample = s.sample;
  result.elevation = s.elevation;
  result.elevationSigma = s.elevationSigma;
  result.ecefX = s.ecef[0];
  result.ecefY = s.ecef[1];
  result.ecefZ = s.ecef[2];
  // copyInto reshapes the result's matrices to 3×3 if they arrive with another size.
  copyInto(result.ecefCovariance, s.ecefCovariance.data());
  copyInto(result.enuCovariance, s.enuCovariance.data());
  result.ce90 = s.ce90;
  result.le90 = s.le90;
  for (int i = 0; i < 3; ++i) result.geodetic(i + 1) = s.geodetic[i];
  result.latitude = s.latitude;
  result.longitude = s.longitude;
  return result;
}

zel::ErrorCoordinate TAV::imageToGround(zel::PixelCoordinate chipPixel) {
  return imageToGroundOverrideHeight(chipPixel, false, 0.0);
}

zel::ErrorCoordinate TAV::imageToGroundOverrideHeight(zel::PixelCoordinate chipPixel,
                                                      bool overrideHeight, double heightMetres) {
  return solveOnePixel(chipPixel, HeightChoice::overriding(overrideHeight, heightMetres));
}

zel::ErrorCoordinate TAV::imageToGroundAtHeight(zel::PixelCoordinate chipPixel,
                                                double heightMetres, double heightSigmaMetres) {
  return solveOnePixel(chipPixel, HeightChoice::atHeight(heightMetres, heightSigmaMetres));
}

// Returns latitude and longitude in degrees and the elevation in metres, with CE90 and LE90 from
// the solution.
zel::ErrorCoordinate TAV::solveOnePixel(const zel::PixelCoordinate& chipPixel,
                                        const HeightChoice& height) {
  PointSolution s;
  solvePixel(geolocation::RpcCamera(*this, inverseScalesOfGround()), chipPixel, height, s);
  return zel::ErrorCoordinate(s.latitude, s.longitude, s.elevation, s.ce90, s.le90);
}

// Rebuilds the ECEF position from the rounded-trip geodetic degrees rather than taking the
// solver's ECEF output.
RowVector TAV::toECEF(zel::PixelCoordinate chipPixel) { return calcECEF(imageToGround(chipPixel)); }

RowVector TAV::toECEF(zel::PixelCoordinate chipPixel, double heightMetres) {
  return calcECEF(imageToGroundOverrideHeight(chipPixel, true, heightMetres));
}

// solverParameter is ignored. On NOT_CONVERGED, the outputs are left untouched and the result is
// false. Any other non-converged outcome writes the outputs but still returns false.
bool TAV::calcGroundPoint(double line, double sample, Matrix imageCovariance, double heightMetres,
                          double heightSigma, double& X, double& Y, double& Z, Matrix& covariance,
                          double solverParameter) {
  (void)solverParameter;
  // calculateP reads only imageCovariance(1,1) as the image variance.
  const geolocation::Mat3 P = toMat3(calculateP(imageCovariance, heightSigma));
  geolocation::Vec3 solution{};
  geolocation::Mat3 solutionCovariance{};
  const geolocation::RpcCamera rpc(*this, inverseScalesOfGround());
  const geolocation::Outcome outcome =
      geolocation::solveWeighted(rpc, geolocation::Observation{line, sample, toFeet(heightMetres)},
                                 P, startOfAdjustment(rpc), solution, solutionCovariance);
  if (outcome == geolocation::Outcome::NOT_CONVERGED) return false;
  X = solution[0];
  Y = solution[1];
  Z = solution[2];
  copyInto(covariance, solutionCovariance[0].data());
  // A correction that is not a number ends the loop like a small one, but
  // the point it leaves is no solution.
  return outcome == geolocation::Outcome::CONVERGED;
}

// Unweighted solve with no covariance. The full pixel is passed as the line and sample directly,
// without the block offset solvePixel adds.
bool TAV::calcGroundPointNoProp(zel::PixelCoordinate fullPixel, double heightMetres, double& X,
                                double& Y, double& Z, double& sensorElevationAngle,
                                double solverParameter) {
  (void)solverParameter;
  geolocation::Vec3 solution{};
  double elevation = 0;
  const geolocation::Outcome outcome = geolocation::solveUnweighted(
      geolocation::RpcCamera(*this, inverseScalesOfGround()),
      geolocation::Observation{fullPixel.y, fullPixel.x, toFeet(heightMetres)}, vec3Of(originECEF),
      solution, elevation);
  if (outcome == geolocation::Outcome::NOT_CONVERGED) return false;
  X = solution[0];
  Y = solution[1];
  Z = solution[2];
  sensorElevationAngle = elevation;
  return outcome == geolocation::Outcome::CONVERGED;
}

void TAV::calculateA_B_F_az_el(double line, double sample, double heightFeet, RowVector estimate,
                               Matrix& A, Matrix& B, RowVector& F, double& azimuth,
                               double& elevation) {
  geolocation::Linearisation lin;
  double dz = std::nan("");
  geolocation::linearise(geolocation::RpcCamera(*this, inverseScalesOfGround()),
                         geolocation::Observation{line, sample, heightFeet}, vec3Of(estimate), true,
                         lin, dz);
  A = Matrix(3, 3);
  B = Matrix(3, 3);
  F = RowVector(3);
  // Zeroes every element first, so A ends as the identity except for the (3,3) term.
  A = 0.0;
  A(1, 1) = 1;
  A(2, 2) = 1;
  A(3, 3) = lin.a33;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) B(i + 1, j + 1) = lin.B[i][j];
    F(i + 1) = lin.F[i];
  }
  azimuth = lin.azimuth;
  elevation = lin.elevation;
}

// Wraps observationCovariance in a 1-based Matrix, using only the (1,1) image variance.
Matrix TAV::calculateP(Matrix imageCovariance, double heightSigma) {
  const geolocation::Mat3 P = observationCovariance(*this, imageCovariance(1, 1), heightSigma);
  Matrix result(3, 3);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) result(i + 1, j + 1) = P[i][j];
  }
  return result;
}
