#pragma once
// The sensor model's inner loops on plain doubles, with fixed-size 3 x 3
// algebra on the stack: the linearised condition equations, the weighted and
// unweighted image-to-ground adjustments, RPC ground-to-image and the partial
// derivatives of image position by ECEF position. Nothing here allocates
// (except to let the matrix library report a singular matrix, see inverse).
// The TAV members of the same names wrap these and keep the matrix library
// at the public interface. Internal header (not installed).
#include <array>
#include <cmath>

#include "RpcPolynomial.h"
#include "TAV.h"

// The functions below are the library's own (never called from outside):
// hidden, so that calls between its files go straight to them rather than
// through the shared library's symbol table.

#if defined(__GNUC__)
#define VUZIZA_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define VUZIZA_ALWAYS_INLINE inline
#endif

namespace geolocation {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // row by row

// Geodetic coordinates of an ECEF point: longitude and latitude in radians
// (with their sines and cosines), height in the unit of the point (feet or
// metres, given by the semi-major axis `a` in that unit). The fixed point of
// CommonModel::ecefTogeodetic (on the Z offset dz where the normal crosses
// the polar axis), reached by Newton steps instead of plain substitution and
// converged below 1e-13 m, with the arctangents taken once at the
// end. `dz` may bring a close start value (the dz of a nearby point; NaN for
// the usual start) and receives this point's.
struct Geodetic {
  double longitude = 0, latitude = 0, height = 0;
  double sinLongitude = 0, cosLongitude = 1, sinLatitude = 0, cosLatitude = 1;
  // With a frame: longitude and latitude less the frame's (radians, the
  // longitude difference in [-pi, pi]); NaN otherwise.
  double longitudeDifference = NAN, latitudeDifference = NAN;
  double normalRadius = NAN;  // N, the prime vertical radius of curvature (unit of `a`)
};

// A longitude and latitude (radians) with their sines and cosines, from
// which the angles of nearby points are measured directly (a small angle
// by its arctangent series instead of two arctangents and a subtraction).
struct Frame {
  double longitude = 0, latitude = 0;
  double sinLongitude = 0, cosLongitude = 1, sinLatitude = 0, cosLatitude = 1;
  Frame() = default;
  Frame(double longitudeRadians, double latitudeRadians);
};

// With `frame`, longitude and latitude are the frame's plus the
// differences, equal to the arctangents' to about 1e-15 radians.
VUZIZA_HIDDEN Geodetic geodeticOf(const Vec3& ecef, double a, double& dz,
                                  const Frame* frame = nullptr);

// Inverse of a 3 x 3 matrix. A matrix the matrix library finds singular
// raises that library's own exception (by value), as its inverse would.
VUZIZA_HIDDEN Mat3 inverse(const Mat3& m);

// The RPC00B camera of a model: normalisation offsets and scales as the
// model holds them (pixels, degrees, metres) and its four coefficient sets.
// A view reads the model's members when it is made; it stays valid while
// the model's coefficient vectors are neither resized nor reassigned.
struct RpcCamera {
  double lineOff = 0, sampOff = 0, latOff = 0, longOff = 0, heightOff = 0;
  double lineScale = 0, sampScale = 0, latScale = 0, longScale = 0, heightScale = 0;
  const double* lineNum = nullptr;
  const double* lineDen = nullptr;
  const double* sampNum = nullptr;
  const double* sampDen = nullptr;
  // 1 / longScale, 1 / latScale, 1 / heightScale: ground points are
  // normalised by a multiplication each.
  double inverseLongScale = 0, inverseLatScale = 0, inverseHeightScale = 0;

  // The coefficient vectors must hold 20 values each (the matrix library's
  // index exception otherwise, as element access would raise).
  // `inverseScales`: the three reciprocals above when the caller holds them
  // for the model's current scales (taken here otherwise).
  VUZIZA_HIDDEN explicit RpcCamera(const TAV& model, const double* inverseScales = nullptr);

  // Full-image (line, sample) of a ground point: latitude, longitude
  // degrees, height metres above the ellipsoid (no longitude wrap).
  // Inline (always): the single-point call of the model is mostly this.
  VUZIZA_HIDDEN VUZIZA_ALWAYS_INLINE void groundToImage(double latitude, double longitude, double height,
                                   double& line, double& sample) const {
    // longitude - longOff in degrees, brought into [-180, 180] so that a
    // scene at or across the antimeridian keeps its normalised longitude small.
    double dLongitude = longitude - longOff;
    if (dLongitude > 180.0) dLongitude -= 360.0;
    if (dLongitude < -180.0) dLongitude += 360.0;
    double v[4];
    rpc::dot4Terms(lineNum, lineDen, sampNum, sampDen, dLongitude * inverseLongScale,
                   (latitude - latOff) * inverseLatScale, (height - heightOff) * inverseHeightScale,
                   v);
    line = v[0] / v[1] * lineScale + lineOff;
    sample = v[2] / v[3] * sampScale + sampOff;
  }
};

inline RpcCamera::RpcCamera(const TAV& model, const double* inverseScales)
    : lineOff(model.LINE_OFF),
      sampOff(model.SAMP_OFF),
      latOff(model.LAT_OFF),
      longOff(model.LONG_OFF),
      heightOff(model.HEIGHT_OFF),
      lineScale(model.LINE_SCALE),
      sampScale(model.SAMP_SCALE),
      latScale(model.LAT_SCALE),
      longScale(model.LONG_SCALE),
      heightScale(model.HEIGHT_SCALE),
      lineNum(rpc::coefficients(model.LINE_NUM_COEFF)),
      lineDen(rpc::coefficients(model.LINE_DEN_COEFF)),
      sampNum(rpc::coefficients(model.SAMP_NUM_COEFF)),
      sampDen(rpc::coefficients(model.SAMP_DEN_COEFF)) {
  if (inverseScales != nullptr) {
    inverseLongScale = inverseScales[0];
    inverseLatScale = inverseScales[1];
    inverseHeightScale = inverseScales[2];
  } else {
    inverseLongScale = 1 / longScale;
    inverseLatScale = 1 / latScale;
    inverseHeightScale = 1 / heightScale;
  }
}

// The condition equations linearised at an estimate (ECEF feet), for one
// full-image (line, sample) on the ellipsoid raised by a height in feet:
// A = diag(1, 1, a33), B (3 x 3), the misclosure F, and the line of sight's
// azimuth and elevation angle (radians) when asked for.
struct Linearisation {
  double a33 = 0;
  Mat3 B{};
  Vec3 F{};
  double azimuth = 0, elevation = 0;
};

// What one adjustment solves for.
struct Observation {
  double line = 0, sample = 0;  // full-image pixels
  double heightFeet = 0;        // the ellipsoid raised by this much
};

// The part of the linearisation that depends on the estimate alone (not on
// the observation): the camera's normalised line and sample there, rows 1
// and 2 of B and the line of sight's angles. At the adjustment's start (the
// camera model's origin) it is the same for every pixel, so callers can
// compute it once.
struct ImageLinearisation {
  Frame frame;  // the camera model's origin when given (a frame at 0, 0 otherwise)
  Vec3 G{};     // the estimate, ECEF feet
  double dz = 0;
  Geodetic geodetic;  // of G, height in feet
  Mat3 Jinverse{};    // d(longitude, latitude radians, height feet) / d(X, Y, Z feet) at G
  double line = 0, sample = 0;
  Mat3 B{};  // rows 1 and 2
  double azimuth = 0, elevation = 0;
};
// `frame`: the camera model's origin (LONG_OFF, LAT_OFF in radians) when the
// caller holds it (see Frame), kept in the result; another frame is ignored.
VUZIZA_HIDDEN ImageLinearisation lineariseImage(const RpcCamera& rpc, const Vec3& estimateFeet,
                                                bool withAngles, double dz,
                                                const Frame* frame = nullptr);
// The same written into `image` (every member set).
VUZIZA_HIDDEN void lineariseImageInto(const RpcCamera& rpc, const Vec3& estimateFeet,
                                      bool withAngles, double dz, const Frame* frame,
                                      ImageLinearisation& image);

// What is left after the adjustment's first correction from a start, for
// one camera: the solution less the estimate that correction gives (ECEF
// feet), fitted as a cubic in the observation's normalised line, sample and
// height (the camera's own offsets and scales), over 4 x 4 x 4 nodes
// across that domain. From the camera model's origin the first correction leaves up to
// about a metre, which made a third linearisation necessary; the fit
// predicts it to about a micrometre on the cameras measured, so that the
// second linearisation is the last. Only the start of the second iteration
// moves: the iterations and their convergence test are unchanged, and the
// answers agree with those of the adjustment without the fit far within
// 1e-9 degree and 1e-6 m.
// Not usable when some node has no solution or the fit misses one by more
// than a tenth of a millimetre.
struct RemainderFit {
  bool usable = false;
  double coefficients[3][rpc::TERM_COUNT] = {};
  // The fitted remainder for an observation's normalised line, sample and
  // height into `remainder`; false (and nothing written) outside the fit's
  // domain or when it is not usable.
  VUZIZA_HIDDEN bool predict(double line, double sample, double height, Vec3& remainder) const;
};

// An adjustment's start: the linearisation at the start estimate and the
// fit of what the first correction from there leaves.
struct Start {
  ImageLinearisation linearisation;
  RemainderFit remainder;
};
// Fits the remainder for `rpc` and the start `linearisation`: 64
// solutions of two or three linearisations each (about 0.03 ms), once per
// camera.
VUZIZA_HIDDEN RemainderFit fitRemainder(const RpcCamera& rpc,
                                        const ImageLinearisation& linearisation);

// `dz` as for geodeticOf (feet), carried from one estimate to the next.
VUZIZA_HIDDEN void linearise(const RpcCamera& rpc, const Observation& observation, const Vec3& estimateFeet,
               bool withAngles, Linearisation& out, double& dz);

// How an adjustment ended.
enum class Outcome {
  CONVERGED,      // correction at most 0.001 m within the iteration limit; outputs written
  NOT_A_NUMBER,   // the correction became a non-number: outputs written, no solution
  NOT_CONVERGED,  // iteration limit reached: outputs not written
};

// Iterated weighted least squares from the start estimate (ECEF feet) with the
// observation covariance P (normalised line, sample, height in feet): up to
// ten iterations until the correction is at most 0.001 m; converged only
// when that happens within the first nine. Writes the solution (ECEF
// metres) and its covariance (square metres) unless NOT_CONVERGED.
// `start` holds lineariseImage at the start estimate; when its remainder fit
// is usable, the estimate after the first correction is moved by the
// fitted remainder (a better start for the second iteration). When `geodeticMetres` is
// given, it receives the solution's longitude, latitude (radians) and
// height (metres): the last estimate's, carried across the last correction
// (at most 1 mm) to first order, which leaves an error below 1e-12 m (near
// a pole, geodeticOf of the solution); `solutionFrame` (with
// `geodeticMetres` only) then receives that longitude and latitude with
// their sines and cosines.
VUZIZA_HIDDEN Outcome solveWeighted(const RpcCamera& rpc, const Observation& observation,
                                    const Mat3& P, const Start& start, Vec3& solutionMetres,
                                    Mat3& covariance, Vec3* geodeticMetres = nullptr,
                                    Frame* solutionFrame = nullptr);

// The unweighted solution: up to fifteen iterations (converged within the
// first fourteen), no covariance; writes the solution (ECEF metres) and the
// elevation angle of the last iteration (radians) unless NOT_CONVERGED.
VUZIZA_HIDDEN Outcome solveUnweighted(const RpcCamera& rpc, const Observation& observation,
                        const Vec3& startFeet, Vec3& solutionMetres, double& elevationAngle);

// d line/dX, dY, dZ, d sample/dX, dY, dZ at an ECEF point in metres, in
// full-image pixels per metre.
VUZIZA_HIDDEN void groundPartials(const RpcCamera& rpc, const Vec3& ecefMetres, double partials[6]);
// The same at a point whose geodeticOf (in metres) is known.
VUZIZA_HIDDEN void groundPartials(const RpcCamera& rpc, const Geodetic& geodeticMetres, double partials[6]);

}  // namespace geolocation
