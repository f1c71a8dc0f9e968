/*
 * Recomputes the sensor model's image-to-ground, ground-to-image, ground partials, imaging locus
 * and base-to-top height with newmat Matrix and RowVector arithmetic, reading only the TAV's
 * public coefficients, offsets and scales. terms and termDerivatives build the 20-term cubic and
 * its partials. calculateA_B_F_az_el linearises the rational functions plus an ellipsoid condition
 * at an ECEF estimate in feet, and calcGroundPoint or calcGroundPointNoProp iterate it to a ground
 * point reported in metres. imageToGround adds chip mapping and error propagation, and
 * imagingLocus and heightBaseToTop chain it with groundToFullImage and computeGroundPartials.
 */
#pragma once
// The sensor model's geolocation as it was written on the matrix library
// (every product, inverse and vector a newmat temporary), kept as the
// reference the plain-double implementation is compared against. Only the
// model's public members and the geodesy conversions are used.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geodesy/CommonModel.h"
#include "geodesy/ECEFRay.h"
#include "model/TAV.h"

namespace reference {

// ONE_MINUS_E2 and A_FT_E2 enter only the Jacobian J in calculateA_B_F_az_el; the two angle
// factors turn the model's degree offsets and scales into the radians the geodesy conversions use.
constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double RAD_TO_DEG = 57.29577951308232;
constexpr double ONE_MINUS_E2 = 0.9933056200098587;
constexpr double A_FT_E2 = 140084.22804192902;

// Every coefficient vector is dotted against T, so the coefficients line up only with exactly this
// order of the 20 terms.
inline void terms(double L, double P, double H, double* T) {
  const double v[20] = {1,         L,         P,         H,         L * P,     L * H,    P * H,
                        L * L,     P * P,     H * H,     P * L * H, L * L * L, L * P * P, L * H * H,
                        L * L * P, P * P * P, P * H * H, L * L * H, P * P * H, H * H * H};
  std::copy(v, v + 20, T);
}

// Each entry is the partial of the same-numbered term in terms(); zeroing first leaves 0 wherever
// a variable is absent. Term 10 is P*L*H, so TL[10] is P*H; term 14 is L*L*P, so TL[14] is 2*L*P.
inline void termDerivatives(double L, double P, double H, double* TL, double* TP, double* TH) {
  for (int i = 0; i < 20; ++i) TL[i] = TP[i] = TH[i] = 0;
  TL[1] = 1, TP[2] = 1, TH[3] = 1;
  TL[4] = P, TP[4] = L;
  TL[5] = H, TH[5] = L;
  TP[6] = H, TH[6] = P;
  TL[7] = 2 * L, TP[8] = 2 * P, TH[9] = 2 * H;
  TL[10] = P * H, TP[10] = L * H, TH[10] = L * P;
  TL[11] = 3 * L * L;
  TL[12] = P * P, TP[12] = 2 * L * P;
  TL[13] = H * H, TH[13] = 2 * L * H;
  TL[14] = 2 * L * P, TP[14] = L * L;
  TP[15] = 3 * P * P;
  TP[16] = H * H, TH[16] = 2 * P * H;
  TL[17] = 2 * L * H, TH[17] = L * L;
  TP[18] = 2 * P * H, TH[18] = P * P;
  TH[19] = 3 * H * H;
}

// num . T through the matrix library.
inline double dot(const RowVector& c, const double* T) {
  // newmat indexes from 1, so the plain doubles are copied into a 1-based vector before
  // DotProduct.
  RowVector t(20);
  for (int i = 0; i < 20; ++i) t(i + 1) = T[i];
  return DotProduct(c, t);
}

// Linearises at the ECEF estimate in feet: F holds the misclosures, B their derivatives in X, Y,
// Z, and A those in the observed line, sample and height. estimate is taken by value, so the
// caller's vector is untouched.
inline void calculateA_B_F_az_el(const TAV& m, double line, double sample, double heightFeet,
                                 RowVector estimate, Matrix& A, Matrix& B, RowVector& F,
                                 double& azimuth, double& elevation) {
  const double X = estimate(1), Y = estimate(2), Z = estimate(3);
  const RowVector geodetic = CommonModel::geocentricToGeodetic(estimate);
  const double lambda = geodetic(1), phi = geodetic(2), hG = geodetic(3);
  A = Matrix(3, 3);
  B = Matrix(3, 3);
  F = RowVector(3);
  A = 0.0;
  B = 0.0;
  F = 0.0;
  const double longScale = m.LONG_SCALE * DEG_TO_RAD;
  const double latScale = m.LAT_SCALE * DEG_TO_RAD;
  const double heightScale = TAV::toFeet(m.HEIGHT_SCALE);
  // Offsets go to radians and feet to match the estimate's geodetic units; l and s normalise the
  // observed pixel the same way.
  const double L = (lambda - m.LONG_OFF * DEG_TO_RAD) / longScale;
  const double P = (phi - m.LAT_OFF * DEG_TO_RAD) / latScale;
  const double H = (hG - TAV::toFeet(m.HEIGHT_OFF)) / heightScale;
  const double l = (line - m.LINE_OFF) / m.LINE_SCALE;
  const double s = (sample - m.SAMP_OFF) / m.SAMP_SCALE;
  double T[20], TL[20], TP[20], TH[20];
  terms(L, P, H, T);
  termDerivatives(L, P, H, TL, TP, TH);
  const double nl = dot(m.LINE_NUM_COEFF, T), dl = dot(m.LINE_DEN_COEFF, T);
  const double ns = dot(m.SAMP_NUM_COEFF, T), ds = dot(m.SAMP_DEN_COEFF, T);
  const double* derivatives[] = {TL, TP, TH};
  const double scales[] = {longScale, latScale, heightScale};
  Matrix M(2, 3);
  // M(r,k) is the negated quotient-rule derivative (d*n' - n*d')/d² of normalised line (r=1) or
  // sample (r=2), divided by the scale so it is per radian or per foot.
  for (int k = 0; k < 3; ++k) {
    const double* Tk = derivatives[k];
    M(1, k + 1) = -(dl * dot(m.LINE_NUM_COEFF, Tk) - nl * dot(m.LINE_DEN_COEFF, Tk)) /
                  (dl * dl * scales[k]);
    M(2, k + 1) = -(ds * dot(m.SAMP_NUM_COEFF, Tk) - ns * dot(m.SAMP_DEN_COEFF, Tk)) /
                  (ds * ds * scales[k]);
  }
  // Cramer's rule on the horizontal columns: dLambda and dPhi are the ground move that keeps line
  // and sample fixed when the height rises one foot; a zero D makes them non-finite.
  const double D = M(1, 1) * M(2, 2) - M(1, 2) * M(2, 1);
  const double dLambda = (M(1, 2) * M(2, 3) - M(2, 2) * M(1, 3)) / D;
  const double dPhi = (M(2, 1) * M(1, 3) - M(1, 1) * M(2, 3)) / D;
  const double east = TAV::aFt * std::cos(phi) * dLambda;
  const double north = TAV::aFt * dPhi;
  azimuth = std::atan2(east, north);
  // Elevation is the angle whose tangent is one foot of rise over that horizontal move, so a look
  // with no horizontal move gives pi/2.
  elevation = std::atan2(1.0, std::sqrt(east * east + north * north));
  const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
  // N is the prime vertical radius in feet and dN its latitude derivative; J maps longitude,
  // latitude and height changes to ECEF, so Q = M * J.i() carries the image derivatives over to X,
  // Y, Z.
  const double w = std::sqrt(1 - TAV::e2 * sinPhi * sinPhi);
  const double N = TAV::aFt / w;
  const double dN = A_FT_E2 * sinPhi * cosPhi / (w * w * w);
  Matrix J(3, 3);
  J(1, 1) = -(N + hG) * cosPhi * sinLambda;
  J(1, 2) = cosLambda * (dN * cosPhi - (N + hG) * sinPhi);
  J(1, 3) = cosPhi * cosLambda;
  J(2, 1) = (N + hG) * cosPhi * cosLambda;
  J(2, 2) = sinLambda * (dN * cosPhi - (N + hG) * sinPhi);
  J(2, 3) = cosPhi * sinLambda;
  J(3, 1) = 0;
  J(3, 2) = ONE_MINUS_E2 * dN * sinPhi + (ONE_MINUS_E2 * N + hG) * cosPhi;
  J(3, 3) = sinPhi;
  const Matrix Q = M * J.i();
  const double Ra = TAV::aFt + heightFeet, Rb = TAV::bFt + heightFeet;
  A(1, 1) = 1;
  A(2, 2) = 1;
  // F(3) is zero on the ellipsoid whose semi-axes are raised by heightFeet; A(3,3) and B's third
  // row are its negated derivatives in height and in X, Y, Z.
  A(3, 3) = -2 * ((X * X + Y * Y) / (Ra * Ra * Ra) + Z * Z / (Rb * Rb * Rb));
  for (int k = 1; k <= 3; ++k) {
    B(1, k) = Q(1, k);
    B(2, k) = Q(2, k);
  }
  B(3, 1) = 2 * X / (Ra * Ra);
  B(3, 2) = 2 * Y / (Ra * Ra);
  B(3, 3) = 2 * Z / (Rb * Rb);
  // Misclosures are model minus observed: an observed line half a LINE_SCALE past the computed one
  // gives F(1) = -0.5.
  F(1) = nl / dl - l;
  F(2) = ns / ds - s;
  F(3) = 1 - (X * X + Y * Y) / (Ra * Ra) - Z * Z / (Rb * Rb);
}

// sigma combines ERR_BIAS, ERR_RAND and gsd in quadrature, and dividing by scale times g gives
// normalised units: with errors 0, gsd 1, elevationAngle pi/2 and LINE_SCALE 1000, P(1,1) =
// (1/1000)^2 = 1e-6.
inline Matrix calculateP(const TAV& m, double heightSigma) {
  const double sigma = std::sqrt(m.ERR_BIAS * m.ERR_BIAS + m.ERR_RAND * m.ERR_RAND + m.gsd * m.gsd);
  const double g = std::sqrt(std::fabs(std::sin(m.elevationAngle))) * m.gsd;
  Matrix P(3, 3);
  P = 0.0;
  P(1, 1) = std::pow(sigma / (m.LINE_SCALE * g), 2);
  P(2, 2) = std::pow(sigma / (m.SAMP_SCALE * g), 2);
  P(3, 3) = std::pow(heightSigma * TAV::FT_PER_M, 2);
  return P;
}

// Returns false where the weighted solution does not converge.
inline bool calcGroundPoint(const TAV& m, double line, double sample, double heightMetres,
                            double heightSigma, double& X, double& Y, double& Z,
                            Matrix& covariance) {
  const Matrix P = calculateP(m, heightSigma);
  RowVector G = m.originECEF;
  const double h = TAV::toFeet(heightMetres);
  Matrix A, B, Ninverse;
  RowVector F;
  double azimuth = 0, elevation = 0, conv = 0;
  int iteration = 0;
  // Each pass weights by W = (A P Aᵀ)⁻¹, solves the normal equations for the correction and adds
  // it to G; conv is the summed absolute correction, feet to metres.
  do {
    ++iteration;
    calculateA_B_F_az_el(m, line, sample, h, G, A, B, F, azimuth, elevation);
    const Matrix W = (A * P * A.t()).i();
    const Matrix N = B.t() * W * B;
    Ninverse = N.i();
    const Matrix delta = Ninverse * B.t() * W * F.t();
    for (int i = 1; i <= 3; ++i) G(i) += delta(i, 1);
    conv = (std::fabs(delta(1, 1)) + std::fabs(delta(2, 1)) + std::fabs(delta(3, 1))) * 0.3048;
  } while (conv > TAV::DESIRED_PRECISION && iteration < 10);
  if (conv > TAV::DESIRED_PRECISION || iteration >= 10) return false;
  X = G(1) * 0.3048;
  Y = G(2) * 0.3048;
  Z = G(3) * 0.3048;
  // The inverse normal matrix is the ECEF covariance in square feet; 0.3048 squared turns it into
  // square metres.
  covariance = Ninverse * (0.3048 * 0.3048);
  // A NaN correction fails every > comparison, ends the loop and passes the check above; only
  // isfinite reports it as unsolved.
  return std::isfinite(conv);
}

// Unweighted variant: the correction solves BᵀB delta = Bᵀ Fᵀ for up to fifteen passes, and
// elevationAngle is the elevation from the last linearisation.
inline bool calcGroundPointNoProp(const TAV& m, double line, double sample, double heightMetres,
                                  double& X, double& Y, double& Z, double& elevationAngle) {
  RowVector G = m.originECEF;
  const double h = TAV::toFeet(heightMetres);
  Matrix A, B;
  RowVector F;
  double azimuth = 0, elevation = 0, conv = 0;
  int iteration = 0;
  do {
    ++iteration;
    calculateA_B_F_az_el(m, line, sample, h, G, A, B, F, azimuth, elevation);
    const Matrix normal = B.t() * B;
    const Matrix inverse = normal.i();
    const ColumnVector misclosure = F.t();
    const Matrix delta = inverse * (B.t() * misclosure);
    for (int i = 1; i <= 3; ++i) G(i) += delta(i, 1);
    conv = (std::fabs(delta(1, 1)) + std::fabs(delta(2, 1)) + std::fabs(delta(3, 1))) * 0.3048;
  } while (conv > TAV::DESIRED_PRECISION && iteration < 15);
  if (conv > TAV::DESIRED_PRECISION || iteration >= 15) return false;
  X = G(1) * 0.3048;
  Y = G(2) * 0.3048;
  Z = G(3) * 0.3048;
  elevationAngle = elevation;
  return std::isfinite(conv);
}

// solved stays false when the weighted solution fails, leaving position and accuracy fields at
// their zero defaults.
struct Answer {
  bool solved = false;
  double latitude = 0, longitude = 0, elevation = 0, ce90 = 0, le90 = 0;
  double ecef[3] = {};
  Matrix covariance, enuCovariance;
};

// Image to ground at a chip pixel: the elevation from the posts, or
// `heightMetres` when `overrideHeight`.
inline Answer imageToGround(TAV& m, zel::PixelCoordinate chipPixel, bool overrideHeight,
                            double heightMetres) {
  Answer a;
  I2GResult lookup;
  const zel::PixelCoordinate full = m.chip2full(chipPixel);
  // The posts are looked up at the full-image pixel, whose y is the line and x the sample; their
  // elevationSigma sets the height variance even when the height is overridden.
  m.getElevation(full, lookup);
  a.elevation = overrideHeight ? heightMetres : lookup.elevation;
  a.covariance = Matrix(3, 3);
  a.covariance = 0.0;
  if (!calcGroundPoint(m, full.y, full.x, a.elevation, lookup.elevationSigma, a.ecef[0], a.ecef[1],
                       a.ecef[2], a.covariance))
    return a;
  ColumnVector position(3);
  for (int i = 0; i < 3; ++i) position(i + 1) = a.ecef[i];
  a.enuCovariance = Matrix(3, 3);
  CommonModel::calculatePositionError(position, a.covariance, a.ce90, a.le90, a.enuCovariance);
  const RowVector geodetic = CommonModel::geocentricToGeodeticMetric(position.t());
  a.longitude = geodetic(1) * RAD_TO_DEG;
  a.latitude = geodetic(2) * RAD_TO_DEG;
  a.solved = true;
  return a;
}

// Ground to image in full-image pixels (before the chip mapping).
inline zel::PixelCoordinate groundToFullImage(const TAV& m, const zel::DecimalCoordinate& g) {
  // Normalises in degrees and with elev compared directly to HEIGHT_OFF, unlike the radians and
  // feet of calculateA_B_F_az_el; the result holds the sample as x and the line as y.
  double T[20];
  terms((g.lon - m.LONG_OFF) / m.LONG_SCALE, (g.lat - m.LAT_OFF) / m.LAT_SCALE,
        (g.elev - m.HEIGHT_OFF) / m.HEIGHT_SCALE, T);
  const double line = dot(m.LINE_NUM_COEFF, T) / dot(m.LINE_DEN_COEFF, T) * m.LINE_SCALE + m.LINE_OFF;
  const double sample =
      dot(m.SAMP_NUM_COEFF, T) / dot(m.SAMP_DEN_COEFF, T) * m.SAMP_SCALE + m.SAMP_OFF;
  return zel::PixelCoordinate(sample, line, 0);
}

// Pixel derivatives of line then sample with respect to X, Y, Z: normalised derivatives become per
// radian or per height, chain through J read as latitude, longitude and height rows, and are
// scaled back by LINE_SCALE or SAMP_SCALE.
inline std::vector<double> computeGroundPartials(const TAV& m, const RowVector& ecef) {
  const RowVector geodetic = CommonModel::geocentricToGeodeticMetric(ecef);
  const double lambda = geodetic(1), phi = geodetic(2), h = geodetic(3);
  double J[9];
  m.computeWGS84PartialDerivs(phi, lambda, h, J);
  const double latScale = m.LAT_SCALE * DEG_TO_RAD;
  const double longScale = m.LONG_SCALE * DEG_TO_RAD;
  const double P = TAV::deltaAngle(phi, m.LAT_OFF * DEG_TO_RAD) / latScale;
  const double L = TAV::deltaAngle(lambda, m.LONG_OFF * DEG_TO_RAD) / longScale;
  const double H = (h - m.HEIGHT_OFF) / m.HEIGHT_SCALE;
  double T[20], TL[20], TP[20], TH[20];
  terms(L, P, H, T);
  termDerivatives(L, P, H, TL, TP, TH);
  std::vector<double> result(6);
  const RowVector* numerators[] = {&m.LINE_NUM_COEFF, &m.SAMP_NUM_COEFF};
  const RowVector* denominators[] = {&m.LINE_DEN_COEFF, &m.SAMP_DEN_COEFF};
  const double scales[] = {m.LINE_SCALE, m.SAMP_SCALE};
  for (int set = 0; set < 2; ++set) {
    const RowVector& n = *numerators[set];
    const RowVector& d = *denominators[set];
    const double nv = dot(n, T), dv = dot(d, T), d2 = dv * dv;
    const double gL = (dv * dot(n, TL) - nv * dot(d, TL)) / d2;
    const double gP = (dv * dot(n, TP) - nv * dot(d, TP)) / d2;
    const double gH = (dv * dot(n, TH) - nv * dot(d, TH)) / d2;
    const double gLambda = gL / longScale, gPhi = gP / latScale, gHeight = gH / m.HEIGHT_SCALE;
    for (int k = 0; k < 3; ++k)
      result[set * 3 + k] = (gPhi * J[k] + gLambda * J[3 + k] + gHeight * J[6 + k]) * scales[set];
  }
  return result;
}

// Starting under chip pixel (0,0), each pass projects the estimate, intersects the two linearised
// planes on which line and sample reach the target, shifts that ray to the estimate and moves the
// estimate to where it meets the given height.
inline zel::ECEFRay imagingLocus(TAV& m, const zel::PixelCoordinate& target, double height) {
  zel::ECEFRay ray;
  const Answer start = imageToGround(m, zel::PixelCoordinate(0, 0), false, 0);
  RowVector estimate(3);
  for (int i = 0; i < 3; ++i) estimate(i + 1) = start.ecef[i];
  RowVector intersection(3);
  intersection = 0.0;
  double previousStep = 1e9, step = 0;
  for (int iteration = 0; iteration < 10; ++iteration) {
    const RowVector g = CommonModel::geocentricToGeodeticMetric(estimate);
    const zel::PixelCoordinate p = groundToFullImage(
        m, zel::DecimalCoordinate(g(2) * RAD_TO_DEG, g(1) * RAD_TO_DEG, g(3)));
    const std::vector<double> d = computeGroundPartials(m, estimate);
    ray.computeIntersectionOfPlanes(d[0], d[1], d[2], target.y - p.y, d[3], d[4], d[5],
                                    target.x - p.x);
    RowVector point, direction;
    ray.get(point, direction);
    point = point + estimate;
    ray.set(point, direction);
    ray.groundIntersection(height, intersection);
    const RowVector delta = intersection - estimate;
    estimate = intersection;
    step = delta.MaximumAbsoluteValue();
    // Stops when the largest coordinate change is at most 0.001 or stops shrinking; previousStep
    // starts at 1e9 so the first pass never counts as growth.
    if (step <= 0.001 || step >= previousStep) return ray;
    previousStep = step;
  }
  RowVector point, direction;
  ray.get(point, direction);
  // The flip is applied only after all ten passes, leaving the direction's dot product with the
  // point not positive.
  if (DotProduct(point, direction) > 0) ray.set(point, direction * -1.0);
  return ray;
}

// The base is resolved on the posts and the top forced to the base's elevation; the height is the
// distance along the base's up vector to the midpoint of closest approach between the vertical and
// the top's line of sight.
inline double heightBaseToTop(TAV& m, zel::PixelCoordinate base, zel::PixelCoordinate top) {
  const Answer b = imageToGround(m, base, false, 0);
  const Answer t = imageToGround(m, top, true, b.elevation);
  const zel::DecimalCoordinate gb(b.latitude, b.longitude, b.elevation);
  const zel::DecimalCoordinate gt(t.latitude, t.longitude, t.elevation);
  const RowVector baseEcef = m.calcECEF(gb);
  const RowVector up = m.getUpVector(gb);
  const zel::ECEFRay vertical(baseEcef, up);
  const zel::ECEFRay locus = imagingLocus(m, m.chip2full(top), t.elevation);
  const zel::ECEFRay lineOfSight(m.calcECEF(gt), locus.direction);
  RowVector midpoint, separation;
  vertical.calcPointOfClosestApproach(lineOfSight, midpoint, separation);
  return DotProduct(up, midpoint - baseEcef);
}

}  // namespace reference
