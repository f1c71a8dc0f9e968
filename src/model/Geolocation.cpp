// The sensor model's inner loops on plain doubles (see Geolocation.h).
#include "Geolocation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "../geodesy/CommonModel.h"
#include "../internal/Constants.h"
#include "TAV.h"

#if defined(__GNUC__)
#define GEOLOCATION_INLINE inline __attribute__((always_inline))
#else
#define GEOLOCATION_INLINE inline
#endif

namespace geolocation {

namespace {

constexpr double DEG_TO_RAD = zel::internal::RADIANS_PER_DEGREE;
constexpr double RAD_TO_DEG = zel::internal::DEGREES_PER_RADIAN;
constexpr double ONE_MINUS_E2 = zel::internal::WGS84_ONE_MINUS_E2;
constexpr double A_SQUARED_M = zel::internal::WGS84_A_M * zel::internal::WGS84_A_M;  // square metres
constexpr double TOLERANCE_M = TAV::DESIRED_PRECISION;
constexpr int WEIGHTED_ITERATIONS = 10;
constexpr int UNWEIGHTED_ITERATIONS = 15;

Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  }
  return r;
}

Mat3 transpose(const Mat3& a) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i][j] = a[j][i];
  }
  return r;
}

GEOLOCATION_INLINE Vec3 multiply(const Mat3& a, const Vec3& v) {
  return {a[0][0] * v[0] + a[0][1] * v[1] + a[0][2] * v[2],
          a[1][0] * v[0] + a[1][1] * v[1] + a[1][2] * v[2],
          a[2][0] * v[0] + a[2][1] * v[1] + a[2][2] * v[2]};
}

// Normalised ground coordinates (L, P, H) of the camera model.
struct Normalised {
  double L = 0, P = 0, H = 0;
};

// Step 1 of the linearisation: the camera's normalised coordinates of a
// geodetic point (radians, feet); the longitude difference is taken across
// the antimeridian where that is shorter.
Normalised normalisedGround(const RpcCamera& rpc, const Geodetic& g) {
  Normalised n;
  const double dLongitude = std::isnan(g.longitudeDifference)
                                ? TAV::deltaAngle(g.longitude, rpc.longOff * DEG_TO_RAD)
                                : g.longitudeDifference;
  const double dLatitude = std::isnan(g.latitudeDifference) ? g.latitude - rpc.latOff * DEG_TO_RAD
                                                            : g.latitudeDifference;
  n.L = dLongitude * (rpc.inverseLongScale * RAD_TO_DEG);
  n.P = dLatitude * (rpc.inverseLatScale * RAD_TO_DEG);
  n.H = (g.height - TAV::toFeet(rpc.heightOff)) * (rpc.inverseHeightScale * TAV::M_PER_FT);
  return n;
}

// The angle of (cosine part `c`, sine part `s`), both scaled alike: for a
// small angle (|s| at most 1 % of c) its arctangent series to the ninth
// power (the next term is below 1e-22 of the angle), else atan2.
GEOLOCATION_INLINE double smallAngle(double s, double c) {
  if (!(c > 0) || !(std::fabs(s) <= 0.01 * c)) return std::atan2(s, c);
  const double t = s / c, t2 = t * t;
  return t + t * t2 * (-1.0 / 3 + t2 * (1.0 / 5 + t2 * (-1.0 / 7 + t2 * (1.0 / 9))));
}

constexpr double PI = zel::internal::PI;

// Step 2: the normalised line and sample the camera predicts, and M, the
// negated derivatives of both by longitude, latitude (radians) and height
// (feet), rows line and sample.
struct ImageDerivatives {
  double line = 0, sample = 0;
  double M[2][3] = {};
};

ImageDerivatives rpcDerivatives(const RpcCamera& rpc, const Normalised& g) {
  double T[rpc::TERM_COUNT];
  rpc::terms(g.L, g.P, g.H, T);
  ImageDerivatives d;
  const double* numerators[2] = {rpc.lineNum, rpc.sampNum};
  const double* denominators[2] = {rpc.lineDen, rpc.sampDen};
  // The scales' reciprocals (radians, feet), as the camera holds them.
  const double inverseScales[3] = {rpc.inverseLongScale * RAD_TO_DEG,
                                   rpc.inverseLatScale * RAD_TO_DEG,
                                   rpc.inverseHeightScale * TAV::M_PER_FT};
  for (int row = 0; row < 2; ++row) {
    const rpc::PolynomialValue n = rpc::evaluate(numerators[row], T);
    const rpc::PolynomialValue den = rpc::evaluate(denominators[row], T);
    const double inverse = 1 / den.value;
    (row == 0 ? d.line : d.sample) = n.value * inverse;
    const double f = -(inverse * inverse);
    d.M[row][0] = (den.value * n.dL - n.value * den.dL) * f * inverseScales[0];
    d.M[row][1] = (den.value * n.dP - n.value * den.dP) * f * inverseScales[1];
    d.M[row][2] = (den.value * n.dH - n.value * den.dH) * f * inverseScales[2];
  }
  return d;
}

// Step 3: azimuth and elevation angle of the line of sight toward the
// sensor (radians), from the horizontal drift of the ground point per foot
// of height at a fixed pixel.
void lineOfSightAngles(const double M[2][3], double cosPhi, double& azimuth, double& elevation) {
  const double D = M[0][0] * M[1][1] - M[0][1] * M[1][0];
  const double dLambda = (M[0][1] * M[1][2] - M[1][1] * M[0][2]) / D;
  const double dPhi = (M[1][0] * M[0][2] - M[0][0] * M[1][2]) / D;
  const double east = TAV::aFt * cosPhi * dLambda;
  const double north = TAV::aFt * dPhi;
  azimuth = std::atan2(east, north);
  elevation = std::atan2(1.0, std::sqrt(east * east + north * north));
}

// Step 4: the inverse of d(X, Y, Z)/d(lambda, phi, h) in feet at a geodetic
// point, that is d(lambda, phi, h)/d(X, Y, Z): rows longitude (1 / ((N + h)
// cos phi) across the meridian), latitude (1 / (M + h) along it, M the
// meridian radius of curvature) and height (the ellipsoid normal).
Mat3 inverseGeodeticJacobian(const Geodetic& g) {
  const double sinPhi = g.sinLatitude, cosPhi = g.cosLatitude;
  const double sinLambda = g.sinLongitude, cosLambda = g.cosLongitude;
  const double h = g.height;
  // N from geodeticOf when it was taken in feet; M = N (1 - e^2) / w^2 with
  // 1 / w^2 = (N / a)^2.
  const double N = std::isnan(g.normalRadius)
                       ? TAV::aFt / std::sqrt(1 - TAV::e2 * sinPhi * sinPhi)
                       : g.normalRadius;
  const double M = N * N * N * (ONE_MINUS_E2 / (TAV::aFt * TAV::aFt));
  const double across = 1 / ((N + h) * cosPhi);
  const double along = 1 / (M + h);
  Mat3 Jinverse{};
  Jinverse[0] = {-sinLambda * across, cosLambda * across, 0};
  Jinverse[1] = {-sinPhi * cosLambda * along, -sinPhi * sinLambda * along, cosPhi * along};
  Jinverse[2] = {cosPhi * cosLambda, cosPhi * sinLambda, sinPhi};
  return Jinverse;
}

// What the condition equations take from the observation alone, computed
// once per adjustment: the normalised line and sample, and the powers of
// the raised ellipsoid's semi-axes Ra = a + h, Rb = b + h (feet) that the
// ellipsoid condition divides by, as reciprocals.
struct ObservationTerms {
  double line = 0, sample = 0;
  double inverseRa2 = 0, inverseRb2 = 0, inverseRa3 = 0, inverseRb3 = 0;
};

ObservationTerms observationTerms(const RpcCamera& rpc, const Observation& observation) {
  ObservationTerms t;
  t.line = (observation.line - rpc.lineOff) / rpc.lineScale;
  t.sample = (observation.sample - rpc.sampOff) / rpc.sampScale;
  const double Ra = TAV::aFt + observation.heightFeet, Rb = TAV::bFt + observation.heightFeet;
  t.inverseRa2 = 1 / (Ra * Ra);
  t.inverseRb2 = 1 / (Rb * Rb);
  t.inverseRa3 = t.inverseRa2 / Ra;
  t.inverseRb3 = t.inverseRb2 / Rb;
  return t;
}

// The observation's height normalised by the camera (the fit's third variable).
double normalisedHeight(const RpcCamera& rpc, const Observation& observation) {
  return (observation.heightFeet * TAV::M_PER_FT - rpc.heightOff) * rpc.inverseHeightScale;
}

// Step 5: the condition that the point lies on the ellipsoid raised by
// the observation's height: its A element, its row of B and its misclosure.
void ellipsoidCondition(const Vec3& G, const ObservationTerms& t, Linearisation& out) {
  const double X = G[0], Y = G[1], Z = G[2];
  const double XY2 = X * X + Y * Y, Z2 = Z * Z;
  out.a33 = -2 * (XY2 * t.inverseRa3 + Z2 * t.inverseRb3);
  out.B[2] = {2 * X * t.inverseRa2, 2 * Y * t.inverseRa2, 2 * Z * t.inverseRb2};
  out.F[2] = 1 - XY2 * t.inverseRa2 - Z2 * t.inverseRb2;
}

double correctionMetres(const Vec3& delta) {
  return (std::fabs(delta[0]) + std::fabs(delta[1]) + std::fabs(delta[2])) * TAV::M_PER_FT;
}

Outcome outcomeOf(double conv, int iteration, int limit) {
  if (conv > TOLERANCE_M || iteration >= limit) return Outcome::NOT_CONVERGED;
  return std::isfinite(conv) ? Outcome::CONVERGED : Outcome::NOT_A_NUMBER;
}

}  // namespace

Frame::Frame(double longitudeRadians, double latitudeRadians)
    : longitude(longitudeRadians),
      latitude(latitudeRadians),
      sinLongitude(std::sin(longitudeRadians)),
      cosLongitude(std::cos(longitudeRadians)),
      sinLatitude(std::sin(latitudeRadians)),
      cosLatitude(std::cos(latitudeRadians)) {}

Geodetic geodeticOf(const Vec3& ecef, double a, double& dz, const Frame* frame) {
  constexpr int MAX_STEPS = 100;
  const double x = ecef[0], y = ecef[1], z = ecef[2];
  // Newton steps on dz = f(dz) converge quadratically (the remaining error
  // is about 1e-9 per metre times the square of the last step): a step of
  // 1 cm leaves less than 1e-13 m.
  const double tolerance = a * 1.5678e-9;  // 1 cm in the unit of `a`
  Geodetic g;
  const double rho2 = x * x + y * y;
  const double rho = std::sqrt(rho2);
  if (frame == nullptr) g.longitude = std::atan2(y, x);
  if (rho2 == 0.0 && z == 0.0) {
    g.longitude = std::atan2(y, x);
    g.latitude = g.height = std::nan("");
    g.sinLatitude = g.cosLatitude = std::nan("");
    return g;
  }
  const double inverseRho = 1.0 / rho;
  g.sinLongitude = rho > 0 ? y * inverseRho : 0.0;
  g.cosLongitude = rho > 0 ? x * inverseRho : 1.0;
  if (!std::isfinite(dz)) dz = TAV::e2 * z;
  double zc = 0, r = 0, inverseR = 0, s = 0, w = 0, n = 0, step = NAN;
  bool settled = false;
  for (int k = 0; k < MAX_STEPS; ++k) {
    zc = z + dz;
    const double r2 = rho2 + zc * zc;
    r = std::sqrt(r2);
    inverseR = 1.0 / r;
    s = zc * inverseR;  // sin(latitude)
    w = 1.0 - TAV::e2 * s * s;
    n = a / std::sqrt(w);
    const double f = n * TAV::e2 * s;  // the fixed-point map
    // Its derivative by dz is e^2 n rho^2 / (w r^3): the Newton step
    // (f - dz) / (1 - that) in one division.
    const double wr3 = w * r2 * r;
    step = (f - dz) * wr3 / (wr3 - TAV::e2 * n * rho2);
    dz += step;
    // A comparison with a non-number is false and ends the loop.
    settled = !(std::fabs(step) > tolerance);
    if (settled) break;
  }
  if (settled && std::isfinite(step)) {
    // The values at the new dz from those at the last to first order: the
    // step is at most 1 cm, so what the second order adds is below 1e-17 of
    // the radius, under the rounding of the values themselves.
    zc += step;
    r += s * step;
    const double ds = rho2 * inverseR * inverseR * inverseR * step;  // d sin(latitude)
    inverseR -= inverseR * inverseR * s * step;
    n += n * TAV::e2 * s / w * ds;
    s += ds;
  } else {
    zc = z + dz;
    r = std::sqrt(rho2 + zc * zc);
    inverseR = 1.0 / r;
    s = zc * inverseR;
    n = a / std::sqrt(1.0 - TAV::e2 * s * s);
  }
  g.sinLatitude = s;
  g.cosLatitude = rho * inverseR;
  if (frame != nullptr) {
    // Rotated into the frame: (x, y) by its longitude, (rho, zc) by its latitude.
    // On the polar axis the longitude is 0, as atan2(0, 0) makes it.
    g.longitudeDifference = rho > 0 ? smallAngle(y * frame->cosLongitude - x * frame->sinLongitude,
                                                 x * frame->cosLongitude + y * frame->sinLongitude)
                                    : TAV::deltaAngle(0.0, frame->longitude);
    g.latitudeDifference = smallAngle(zc * frame->cosLatitude - rho * frame->sinLatitude,
                                      rho * frame->cosLatitude + zc * frame->sinLatitude);
    double longitude = frame->longitude + g.longitudeDifference;
    if (longitude > PI) longitude -= 2 * PI;
    if (longitude < -PI) longitude += 2 * PI;
    g.longitude = longitude;
    g.latitude = frame->latitude + g.latitudeDifference;
  } else {
    g.latitude = std::atan2(zc, rho);
  }
  g.normalRadius = n;
  g.height = r - n;
  return g;
}

namespace {

// The matrix library's inverse, for a matrix whose determinant is zero: let
// it judge and raise its own exception. Kept out of line, so that the usual
// inverse stays small.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
Mat3 inverseByMatrixLibrary(const Mat3& m) {
  Matrix general(3, 3);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) general(i + 1, j + 1) = m[i][j];
  }
  const Matrix inverted = general.i();
  Mat3 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i][j] = inverted(i + 1, j + 1);
  }
  return r;
}

GEOLOCATION_INLINE double determinant(const Mat3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) +
         m[0][1] * (m[1][2] * m[2][0] - m[1][0] * m[2][2]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

GEOLOCATION_INLINE Mat3 inverseInline(const Mat3& m) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = determinant(m);
  if (det == 0) return inverseByMatrixLibrary(m);
  const double f = 1.0 / det;
  Mat3 r{};
  r[0] = {c00 * f, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * f,
          (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * f};
  r[1] = {c01 * f, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * f,
          (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * f};
  r[2] = {c02 * f, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * f,
          (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * f};
  return r;
}

}  // namespace

Mat3 inverse(const Mat3& m) { return inverseInline(m); }

ImageLinearisation lineariseImage(const RpcCamera& rpc, const Vec3& G, bool withAngles,
                                   double dz, const Frame* frame) {
  ImageLinearisation image;
  lineariseImageInto(rpc, G, withAngles, dz, frame, image);
  return image;
}

void lineariseImageInto(const RpcCamera& rpc, const Vec3& G, bool withAngles, double dz,
                        const Frame* frame, ImageLinearisation& image) {
  // Only a frame at the camera model's origin gives the differences the
  // camera model takes.
  const bool atOrigin = frame != nullptr && frame->longitude == rpc.longOff * DEG_TO_RAD &&
                        frame->latitude == rpc.latOff * DEG_TO_RAD;
  image.frame = atOrigin ? *frame : Frame();
  image.G = G;
  image.B[2] = Vec3{};
  image.azimuth = image.elevation = 0;
  const Geodetic geodetic = geodeticOf(G, TAV::aFt, dz, atOrigin ? &image.frame : nullptr);
  image.dz = dz;
  const ImageDerivatives d = rpcDerivatives(
      rpc, normalisedGround(rpc, geodetic));
  if (withAngles) lineOfSightAngles(d.M, geodetic.cosLatitude, image.azimuth, image.elevation);
  image.line = d.line;
  image.sample = d.sample;
  image.geodetic = geodetic;
  // Rows 1 and 2 of B: M . J^-1, the image equations by ECEF feet.
  image.Jinverse = inverseGeodeticJacobian(geodetic);
  const Mat3& Jinverse = image.Jinverse;
  for (int row = 0; row < 2; ++row) {
    for (int k = 0; k < 3; ++k) {
      image.B[row][k] = d.M[row][0] * Jinverse[0][k] + d.M[row][1] * Jinverse[1][k] +
                        d.M[row][2] * Jinverse[2][k];
    }
  }
}

namespace {

// The condition equations from the image part at the estimate and the
// observation.
void completeLinearisation(const ObservationTerms& observation, const ImageLinearisation& image,
                           Linearisation& out) {
  out.B[0] = image.B[0];
  out.B[1] = image.B[1];
  out.F[0] = image.line - observation.line;
  out.F[1] = image.sample - observation.sample;
  out.azimuth = image.azimuth;
  out.elevation = image.elevation;
  ellipsoidCondition(image.G, observation, out);
}

}  // namespace

void linearise(const RpcCamera& rpc, const Observation& observation, const Vec3& G,
               bool withAngles, Linearisation& out, double& dz) {
  const ImageLinearisation image = lineariseImage(rpc, G, withAngles, dz);
  dz = image.dz;
  completeLinearisation(observationTerms(rpc, observation), image, out);
}

namespace {

// The correction of one weighted iteration, delta = N^-1 B^T W F with
// N = B^T W B and W = (A P A^T)^-1, A = diag(1, 1, a33); N^-1 in Ninverse.
// `inverseP` holds 1 / P[0][0] and 1 / P[1][1].
Vec3 weightedCorrection(const Linearisation& lin, const Mat3& P, const double inverseP[2],
                        Mat3& Ninverse) {
  // Diagonal for every observation covariance the model makes: N is then
  // the sum of w_r b_r b_r^T over the rows b_r of B (symmetric), written out.
  // (A non-finite a33 makes the off-diagonal 0 x a33 of A P A^T no number.)
  const bool diagonal = P[0][1] == 0 && P[0][2] == 0 && P[1][0] == 0 && P[1][2] == 0 &&
                        P[2][0] == 0 && P[2][1] == 0 && std::isfinite(lin.a33);
  const double d0 = P[0][0], d1 = P[1][1], d2 = lin.a33 * P[2][2] * lin.a33;
  if (diagonal && d0 != 0 && d1 != 0 && d2 != 0) {
    const double w0 = inverseP[0], w1 = inverseP[1], w2 = 1 / d2;
    const Vec3 &b0 = lin.B[0], &b1 = lin.B[1], &b2 = lin.B[2];
    const Vec3 c0 = {w0 * b0[0], w0 * b0[1], w0 * b0[2]};
    const Vec3 c1 = {w1 * b1[0], w1 * b1[1], w1 * b1[2]};
    const Vec3 c2 = {w2 * b2[0], w2 * b2[1], w2 * b2[2]};
    const double n00 = c0[0] * b0[0] + c1[0] * b1[0] + c2[0] * b2[0];
    const double n01 = c0[0] * b0[1] + c1[0] * b1[1] + c2[0] * b2[1];
    const double n02 = c0[0] * b0[2] + c1[0] * b1[2] + c2[0] * b2[2];
    const double n11 = c0[1] * b0[1] + c1[1] * b1[1] + c2[1] * b2[1];
    const double n12 = c0[1] * b0[2] + c1[1] * b1[2] + c2[1] * b2[2];
    const double n22 = c0[2] * b0[2] + c1[2] * b1[2] + c2[2] * b2[2];
    const Mat3 N = {Vec3{n00, n01, n02}, Vec3{n01, n11, n12}, Vec3{n02, n12, n22}};
    const Vec3 u = {c0[0] * lin.F[0] + c1[0] * lin.F[1] + c2[0] * lin.F[2],
                    c0[1] * lin.F[0] + c1[1] * lin.F[1] + c2[1] * lin.F[2],
                    c0[2] * lin.F[0] + c1[2] * lin.F[1] + c2[2] * lin.F[2]};
    Ninverse = inverseInline(N);
    return multiply(Ninverse, u);
  }
  // W = (A P A^T)^-1 with A = diag(1, 1, a33).
  const Vec3 a = {1.0, 1.0, lin.a33};
  Mat3 APAt{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) APAt[i][j] = a[i] * P[i][j] * a[j];
  }
  const Mat3 W = inverse(APAt);
  const Mat3 BtW = multiply(transpose(lin.B), W);
  Ninverse = inverse(multiply(BtW, lin.B));
  return multiply(multiply(Ninverse, BtW), lin.F);
}

}  // namespace

Outcome solveWeighted(const RpcCamera& rpc, const Observation& observation, const Mat3& P,
                      const Start& begin, Vec3& solutionMetres, Mat3& covariance,
                      Vec3* geodeticMetres, Frame* solutionFrame) {
  const ImageLinearisation& start = begin.linearisation;
  Vec3 G = start.G;
  double dz = start.dz;
  const ObservationTerms terms = observationTerms(rpc, observation);
  const double inverseP[2] = {1 / P[0][0], 1 / P[1][1]};
  ImageLinearisation image;
  const ImageLinearisation* at = &start;  // the linearisation of the last iteration
  Mat3 Ninverse{};
  Vec3 delta{};
  double conv = 0;
  int iteration = 0;
  do {
    ++iteration;
    if (iteration > 1) {
      // The start of geodeticOf's iteration carried across the correction to
      // first order (dz = N e^2 sin(latitude) moves by e^2 N cos(latitude) / w
      // per radian of latitude), so that one step settles it.
      const Geodetic& last = at->geodetic;
      const Vec3& toLatitude = at->Jinverse[1];
      const double dLatitude =
          toLatitude[0] * delta[0] + toLatitude[1] * delta[1] + toLatitude[2] * delta[2];
      const double w = 1 - TAV::e2 * last.sinLatitude * last.sinLatitude;
      const double predicted =
          dz + TAV::e2 * last.normalRadius * last.cosLatitude / w * dLatitude;
      if (std::isfinite(predicted)) dz = predicted;
      lineariseImageInto(rpc, G, false, dz, &start.frame, image);
      dz = image.dz;
      at = &image;
    }
    Linearisation lin;
    completeLinearisation(terms, *at, lin);
    delta = weightedCorrection(lin, P, inverseP, Ninverse);
    for (int i = 0; i < 3; ++i) G[i] += delta[i];
    conv = correctionMetres(delta);
    Vec3 remainder;
    if (iteration == 1 && conv > TOLERANCE_M &&
        begin.remainder.predict(terms.line, terms.sample, normalisedHeight(rpc, observation),
                                remainder)) {
      // A better estimate for the next iteration; the move counts as part
      // of this correction where dz is carried across it.
      for (int i = 0; i < 3; ++i) {
        G[i] += remainder[i];
        delta[i] += remainder[i];
      }
    }
  } while (conv > TOLERANCE_M && iteration < WEIGHTED_ITERATIONS);

  const Outcome outcome = outcomeOf(conv, iteration, WEIGHTED_ITERATIONS);
  if (outcome == Outcome::NOT_CONVERGED) return outcome;
  for (int i = 0; i < 3; ++i) {
    solutionMetres[i] = G[i] * TAV::M_PER_FT;
    for (int j = 0; j < 3; ++j) covariance[i][j] = Ninverse[i][j] * (TAV::M_PER_FT * TAV::M_PER_FT);
  }
  if (geodeticMetres != nullptr) {
    const Geodetic& g = at->geodetic;
    if (outcome == Outcome::CONVERGED && std::fabs(g.cosLatitude) > 1e-3) {
      const Mat3& J = at->Jinverse;
      const Vec3 step = multiply(J, delta);
      double longitude = g.longitude + step[0];
      if (longitude > PI) longitude -= 2 * PI;
      if (longitude < -PI) longitude += 2 * PI;
      *geodeticMetres = {longitude, g.latitude + step[1], (g.height + step[2]) * TAV::M_PER_FT};
      if (solutionFrame != nullptr) {
        // Sines and cosines carried alike (the angles move by about 1e-10
        // radians: what the second order adds is below 1e-20).
        Frame& f = *solutionFrame;
        f.longitude = longitude;
        f.latitude = g.latitude + step[1];
        f.sinLongitude = g.sinLongitude + g.cosLongitude * step[0];
        f.cosLongitude = g.cosLongitude - g.sinLongitude * step[0];
        f.sinLatitude = g.sinLatitude + g.cosLatitude * step[1];
        f.cosLatitude = g.cosLatitude - g.sinLatitude * step[1];
      }
    } else {
      double z = dz * TAV::M_PER_FT;
      const Geodetic exact = geodeticOf(solutionMetres, TAV::SEMI_MAJOR_AXIS, z);
      *geodeticMetres = {exact.longitude, exact.latitude, exact.height};
      if (solutionFrame != nullptr) {
        Frame& f = *solutionFrame;
        f.longitude = exact.longitude;
        f.latitude = exact.latitude;
        f.sinLongitude = exact.sinLongitude;
        f.cosLongitude = exact.cosLongitude;
        f.sinLatitude = exact.sinLatitude;
        f.cosLatitude = exact.cosLatitude;
      }
    }
  }
  return outcome;
}

namespace {

// The fit is used a little beyond the nodes, never far outside them.
constexpr double FIT_DOMAIN = 1.05;
// Largest misfit (metres, summed over X, Y, Z as the convergence test sums
// a correction) at the nodes for the fit to be used.
constexpr double FIT_TOLERANCE_M = 1e-4;

// Solves the symmetric positive definite system a x = b (n x n, row by
// row) for `rhs` right-hand sides in place by Cholesky; false when a pivot
// is not positive.
bool choleskySolve(std::vector<double>& a, int n, std::vector<double>& b, int rhs) {
  for (int j = 0; j < n; ++j) {
    double d = a[j * n + j];
    for (int k = 0; k < j; ++k) d -= a[j * n + k] * a[j * n + k];
    if (!(d > 0)) return false;
    const double l = std::sqrt(d);
    a[j * n + j] = l;
    for (int i = j + 1; i < n; ++i) {
      double v = a[i * n + j];
      for (int k = 0; k < j; ++k) v -= a[i * n + k] * a[j * n + k];
      a[i * n + j] = v / l;
    }
  }
  for (int r = 0; r < rhs; ++r) {
    double* x = b.data() + r * n;
    for (int i = 0; i < n; ++i) {
      double v = x[i];
      for (int k = 0; k < i; ++k) v -= a[i * n + k] * x[k];
      x[i] = v / a[i * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
      double v = x[i];
      for (int k = i + 1; k < n; ++k) v -= a[k * n + i] * x[k];
      x[i] = v / a[i * n + i];
    }
  }
  return true;
}

// B^-1 F, the correction of an adjustment whatever its weights (three
// conditions on three unknowns), here without the rounding that weights far
// apart bring; false for a singular or non-finite B.
bool unweightedStep(const Linearisation& lin, Vec3& delta) {
  const double det = determinant(lin.B);
  if (!std::isfinite(det) || det == 0) return false;
  delta = multiply(inverseInline(lin.B), lin.F);
  return std::isfinite(delta[0]) && std::isfinite(delta[1]) && std::isfinite(delta[2]);
}

// For one observation: the estimate after the first correction from
// `start`, and the solution, converged far below the adjustment's
// tolerance (ECEF feet); false when there is none within 20 iterations.
bool firstAndSolution(const RpcCamera& rpc, const ImageLinearisation& start,
                      const Observation& observation, Vec3& first, Vec3& solution) {
  const ObservationTerms terms = observationTerms(rpc, observation);
  Linearisation lin;
  completeLinearisation(terms, start, lin);
  Vec3 delta{};
  if (!unweightedStep(lin, delta)) return false;
  Vec3 G = start.G;
  for (int i = 0; i < 3; ++i) G[i] += delta[i];
  first = G;
  ImageLinearisation image;
  double dz = start.dz;
  for (int iteration = 0; iteration < 2 * WEIGHTED_ITERATIONS; ++iteration) {
    lineariseImageInto(rpc, G, false, dz, &start.frame, image);
    dz = image.dz;
    completeLinearisation(terms, image, lin);
    if (!unweightedStep(lin, delta)) return false;
    for (int i = 0; i < 3; ++i) G[i] += delta[i];
    // Newton's steps: a correction of 0.1 mm leaves about 1e-13 m.
    if (correctionMetres(delta) <= 1e-4) {
      solution = G;
      return true;
    }
  }
  return false;
}

}  // namespace

bool RemainderFit::predict(double l, double s, double h, Vec3& remainder) const {
  if (!usable) return false;
  if (!(std::fabs(l) <= FIT_DOMAIN && std::fabs(s) <= FIT_DOMAIN && std::fabs(h) <= FIT_DOMAIN))
    return false;
  double v[4];  // X, Y, Z and a fourth sum that is not needed
  rpc::dot4Terms(coefficients[0], coefficients[1], coefficients[2], coefficients[2], l, s, h, v);
  remainder = {v[0], v[1], v[2]};
  return true;
}

RemainderFit fitRemainder(const RpcCamera& rpc, const ImageLinearisation& start) {
  RemainderFit fit;
  constexpr int N = rpc::TERM_COUNT;
  static constexpr double PLANE_NODES[] = {-1, -1.0 / 3, 1.0 / 3, 1};
  static constexpr double HEIGHT_NODES[] = {-1, -1.0 / 3, 1.0 / 3, 1};
  struct Node {
    double T[N];
    Vec3 remainder;
  };
  std::vector<Node> nodes;
  for (double h : HEIGHT_NODES) {
    for (double l : PLANE_NODES) {
      for (double s : PLANE_NODES) {
        const Observation observation{rpc.lineOff + l * rpc.lineScale,
                                      rpc.sampOff + s * rpc.sampScale,
                                      TAV::toFeet(rpc.heightOff + h * rpc.heightScale)};
        Vec3 first{}, solution{};
        if (!firstAndSolution(rpc, start, observation, first, solution)) return fit;
        Node node;
        // The node as the adjustment hands it to predict.
        const ObservationTerms terms = observationTerms(rpc, observation);
        rpc::terms(terms.line, terms.sample, normalisedHeight(rpc, observation), node.T);
        for (int i = 0; i < 3; ++i) node.remainder[i] = solution[i] - first[i];
        nodes.push_back(node);
      }
    }
  }
  // Least squares by the normal equations (well conditioned: the nodes
  // span the cube evenly).
  std::vector<double> normal(N * N, 0.0), right(3 * N, 0.0);
  for (const Node& node : nodes) {
    for (int i = 0; i < N; ++i) {
      for (int j = 0; j < N; ++j) normal[i * N + j] += node.T[i] * node.T[j];
      for (int k = 0; k < 3; ++k) right[k * N + i] += node.T[i] * node.remainder[k];
    }
  }
  if (!choleskySolve(normal, N, right, 3)) return fit;
  for (int k = 0; k < 3; ++k)
    std::copy(right.begin() + k * N, right.begin() + (k + 1) * N, fit.coefficients[k]);
  double worst = 0;
  for (const Node& node : nodes) {
    double misfit = 0;
    for (int k = 0; k < 3; ++k)
      misfit += std::fabs(rpc::dot(fit.coefficients[k], node.T) - node.remainder[k]);
    worst = std::max(worst, misfit * TAV::M_PER_FT);
  }
  fit.usable = worst <= FIT_TOLERANCE_M;
  return fit;
}

Outcome solveUnweighted(const RpcCamera& rpc, const Observation& observation,
                        const Vec3& startFeet, Vec3& solutionMetres, double& elevationAngle) {
  Vec3 G = startFeet;
  double dz = std::nan("");
  Linearisation lin;
  double conv = 0;
  int iteration = 0;
  do {
    ++iteration;
    linearise(rpc, observation, G, true, lin, dz);
    const Mat3 Bt = transpose(lin.B);
    const Vec3 delta = multiply(inverse(multiply(Bt, lin.B)), multiply(Bt, lin.F));
    for (int i = 0; i < 3; ++i) G[i] += delta[i];
    conv = correctionMetres(delta);
  } while (conv > TOLERANCE_M && iteration < UNWEIGHTED_ITERATIONS);

  const Outcome outcome = outcomeOf(conv, iteration, UNWEIGHTED_ITERATIONS);
  if (outcome == Outcome::NOT_CONVERGED) return outcome;
  for (int i = 0; i < 3; ++i) solutionMetres[i] = G[i] * TAV::M_PER_FT;
  elevationAngle = lin.elevation;
  return outcome;
}

void groundPartials(const RpcCamera& rpc, const Vec3& ecef, double partials[6]) {
  double dz = std::nan("");
  groundPartials(rpc, geodeticOf(ecef, TAV::SEMI_MAJOR_AXIS, dz), partials);
}

void groundPartials(const RpcCamera& rpc, const Geodetic& geodetic, double partials[6]) {
  const double lambda = geodetic.longitude, phi = geodetic.latitude, h = geodetic.height;
  // d(latitude, longitude, height)/d(X, Y, Z), metres.
  const double sinPhi = geodetic.sinLatitude, cosPhi = geodetic.cosLatitude;
  const double sinLambda = geodetic.sinLongitude, cosLambda = geodetic.cosLongitude;
  const double N = TAV::SEMI_MAJOR_AXIS / std::sqrt(1 - TAV::e2 * sinPhi * sinPhi);
  const double M = N * N * N * ONE_MINUS_E2 / A_SQUARED_M + h;
  const double Q = (N + h) * cosPhi;
  const double J[9] = {-sinPhi * cosLambda / M, -sinPhi * sinLambda / M, cosPhi / M,
                       -sinLambda / Q,          cosLambda / Q,           0,
                       cosPhi * cosLambda,      cosPhi * sinLambda,      sinPhi};

  const double latScale = rpc.latScale * DEG_TO_RAD;
  const double longScale = rpc.longScale * DEG_TO_RAD;
  const double P = TAV::deltaAngle(phi, rpc.latOff * DEG_TO_RAD) / latScale;
  const double L = TAV::deltaAngle(lambda, rpc.longOff * DEG_TO_RAD) / longScale;
  const double H = (h - rpc.heightOff) / rpc.heightScale;
  double T[rpc::TERM_COUNT];
  rpc::terms(L, P, H, T);

  const double* numerators[2] = {rpc.lineNum, rpc.sampNum};
  const double* denominators[2] = {rpc.lineDen, rpc.sampDen};
  const double scales[2] = {rpc.lineScale, rpc.sampScale};
  for (int set = 0; set < 2; ++set) {
    const rpc::PolynomialValue n = rpc::evaluate(numerators[set], T);
    const rpc::PolynomialValue d = rpc::evaluate(denominators[set], T);
    const double d2 = d.value * d.value;
    const double gLambda = (d.value * n.dL - n.value * d.dL) / d2 / longScale;
    const double gPhi = (d.value * n.dP - n.value * d.dP) / d2 / latScale;
    const double gHeight = (d.value * n.dH - n.value * d.dH) / d2 / rpc.heightScale;
    for (int k = 0; k < 3; ++k) {
      partials[set * 3 + k] = (gPhi * J[k] + gLambda * J[3 + k] + gHeight * J[6 + k]) * scales[set];
    }
  }
}

}  // namespace geolocation
