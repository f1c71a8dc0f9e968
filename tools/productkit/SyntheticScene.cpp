/*
 * Builds a synthetic frame-camera scene over an analytic terrain and produces the parts of an
 * RPC00B product: a fitted rational polynomial model with its 1041-character text, a residual
 * check, and elevation posts for an image chip. FrameCamera is a pinhole camera in Earth-centred
 * coordinates that projects ground to line and sample and casts rays back to a constant-height
 * ellipsoid or, by iteration, onto a Terrain. fitRpc intersects an image grid at several heights,
 * fits line and sample ratios by reweighted least squares, and swaps each coefficient for the
 * value its text holds. evaluateRpc and the residuals therefore use exactly what is stored.
 */
#include "productkit/SyntheticScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "geodesy/CommonModel.h"

namespace productkit {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double DEG = PI / 180.0;
// A is the semi-major axis in metres, and B is derived from it with flattening 1/298.257223563.
// intersectRaised uses both, while the geodetic conversions go through CommonModel.
constexpr double A = 6378137.0;
constexpr double B = 6378137.0 * (1.0 - 1.0 / 298.257223563);

Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(double s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// unit divides by the vector's length, so it needs a nonzero vector.
Vec3 unit(const Vec3& a) { return (1.0 / std::sqrt(dot(a, a))) * a; }

// lon - reference in (-180, 180]: a scene may straddle the antimeridian.
double longitudeFrom(double reference, double lon) {
  // std::remainder returns a value in [-180, 180], and -180 is mapped to 180 to make the range
  // half-open. Example: reference 179 and lon -179 give remainder(-358, 360) = 2.
  const double difference = std::remainder(lon - reference, 360.0);
  return difference == -180.0 ? 180.0 : difference;
}

Vec3 toEcef(double lat, double lon, double height) {
  Vec3 p;
  // CommonModel takes longitude before latitude, both in radians.
  CommonModel::geodeticToECEF(lon * DEG, lat * DEG, height, true, p.x, p.y, p.z);
  return p;
}

void toGeodetic(const Vec3& p, double& lat, double& lon, double& height) {
  double lambda = 0, phi = 0;
  CommonModel::ecefTogeodetic(p.x, p.y, p.z, true, lambda, phi, height);
  // The results come back in radians, longitude first, and are converted to degrees.
  lat = phi / DEG;
  lon = lambda / DEG;
}

// Nearest crossing of the line p + t d with the ellipsoid raised by h.
bool intersectRaised(const Vec3& p, const Vec3& d, double h, Vec3& out) {
  // Adding h to both semi-axes scales the ellipsoid rather than offsetting it along the normal.
  // Substituting p + t d into x²/a² + y²/a² + z²/b² = 1 gives qa t² + qb t + qc = 0.
  const double a2 = (A + h) * (A + h), b2 = (B + h) * (B + h);
  const double qa = (d.x * d.x + d.y * d.y) / a2 + d.z * d.z / b2;
  const double qb = 2 * ((p.x * d.x + p.y * d.y) / a2 + p.z * d.z / b2);
  const double qc = (p.x * p.x + p.y * p.y) / a2 + p.z * p.z / b2 - 1;
  const double disc = qb * qb - 4 * qa * qc;
  if (disc < 0) return false;
  const double t1 = (-qb - std::sqrt(disc)) / (2 * qa), t2 = (-qb + std::sqrt(disc)) / (2 * qa);
  // t1 is the smaller root. When it is not positive, p lies inside, so the far crossing t2 is
  // used. A non-positive t means the crossing lies behind p.
  const double t = t1 > 0 ? t1 : t2;
  if (t <= 0) return false;
  out = p + t * d;
  return true;
}

// Fixed-width decimal field: sign (optional), zero-filled, `decimals` places.
std::string decimalField(double value, int width, int decimals, bool sign) {
  char text[64];
  // The width includes the sign, so 12.5 with width 8, 4 decimals and a sign gives "+12.5000". A
  // printf width is only a minimum, so an oversized value comes out longer and is rejected below.
  std::snprintf(text, sizeof text, sign ? "%+0*.*f" : "%0*.*f", width, decimals, value);
  if (static_cast<int>(std::string(text).size()) != width)
    throw std::runtime_error("RPC field does not fit: " + std::string(text));
  return text;
}

// An RPC00B coefficient: +d.ddddddE+d; values below 1e-9 in magnitude become 0.
std::string coefficientField(double value, double& written) {
  written = 0;
  if (value == 0 || std::fabs(value) < 1e-9) return "+0.000000E+0";
  // This normalises to one leading digit. For example, 0.000123456789 gives exponent -4 and
  // mantissa 1.23456789, which rounds to 1.234568.
  int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  double mantissa = value / std::pow(10.0, exponent);
  mantissa = std::round(mantissa * 1e6) / 1e6;
  // Rounding can carry to 10. For example, 9.9999996e-10 gives exponent -10 and mantissa
  // 10.000000, which becomes 1.000000 with exponent -9.
  if (std::fabs(mantissa) >= 10) {
    mantissa /= 10;
    ++exponent;
  }
  // The format holds a single exponent digit, so magnitudes of 1e10 and above cannot be written
  // and abort the text.
  if (exponent > 9) throw std::runtime_error("RPC coefficient too large");
  if (exponent < -9) return "+0.000000E+0";
  char text[32];
  std::snprintf(text, sizeof text, "%+.6fE%+d", mantissa, exponent);
  // Parsing the text back gives the value actually stored, which the caller substitutes for the
  // fitted coefficient.
  written = std::strtod(text, nullptr);
  return text;
}

// L, P and H are normalised longitude, latitude and height. The 20 products are the cubic terms in
// the order the coefficient arrays use, and both fitting and evaluation go through this function,
// so they agree.
void terms(double L, double P, double H, double* T) {
  const double v[20] = {1,         L,         P,         H,         L * P,     L * H,     P * H,
                        L * L,     P * P,     H * H,     P * L * H, L * L * L, L * P * P, L * H * H,
                        L * L * P, P * P * P, P * H * H, L * L * H, P * P * H, H * H * H};
  std::copy(v, v + 20, T);
}

// Solves the (symmetric) system by Gaussian elimination with partial pivoting.
std::vector<long double> solve(std::vector<std::vector<long double>> m,
                               std::vector<long double> b) {
  const size_t n = b.size();
  for (size_t c = 0; c < n; ++c) {
    size_t pivot = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    std::swap(m[c], m[pivot]);
    std::swap(b[c], b[pivot]);
    for (size_t r = c + 1; r < n; ++r) {
      const long double f = m[r][c] / m[c][c];
      for (size_t k = c; k < n; ++k) m[r][k] -= f * m[c][k];
      b[r] -= f * b[c];
    }
  }
  std::vector<long double> x(n);
  for (size_t i = n; i-- > 0;) {
    long double s = b[i];
    for (size_t k = i + 1; k < n; ++k) s -= m[i][k] * x[k];
    x[i] = s / m[i][i];
  }
  return x;
}

// One ground sample: its 20 terms and the normalised image coordinate that the fitted ratio must
// reproduce.
struct Observation {
  double T[20];
  double value;  // normalised line or sample
};

// num . T / den . T = value, den_0 = 1, weighted iteratively by 1 / (den . T).
void fitRational(const std::vector<Observation>& obs, std::array<double, 20>& num,
                 std::array<double, 20>& den) {
  // There are 39 unknowns: num 0 to 19 and den 1 to 19, because den 0 is fixed at 1 to remove the
  // ratio's scale freedom.
  constexpr size_t n = 39;
  std::vector<double> weight(obs.size(), 1.0);
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<std::vector<long double>> m(n, std::vector<long double>(n, 0));
    std::vector<long double> rhs(n, 0);
    double row[n];
    for (size_t o = 0; o < obs.size(); ++o) {
      const Observation& ob = obs[o];
      for (int i = 0; i < 20; ++i) row[i] = ob.T[i];
      // Multiplying through by den . T makes the ratio linear: num . T - value * (den_1..19 . T) =
      // value, so these columns carry -value times the terms.
      for (int i = 1; i < 20; ++i) row[19 + i] = -ob.value * ob.T[i];
      // These are the normal equations of a weighted least-squares fit. The weight is squared
      // because it scales each residual.
      const double w = weight[o] * weight[o];
      for (size_t i = 0; i < n; ++i) {
        rhs[i] += w * row[i] * ob.value;
        for (size_t k = 0; k < n; ++k) m[i][k] += w * row[i] * row[k];
      }
    }
    long double trace = 0;
    for (size_t i = 0; i < n; ++i) trace += m[i][i];
    // Adding 1e-12 of the mean diagonal keeps the system solvable when columns are collinear. With
    // a single height level, for instance, H is constant and every H term is a multiple of another
    // column.
    for (size_t i = 0; i < n; ++i) m[i][i] += 1e-12L * trace / n;  // a touch of ridge
    const std::vector<long double> x = solve(m, rhs);
    for (int i = 0; i < 20; ++i) num[i] = static_cast<double>(x[i]);
    den[0] = 1;
    for (int i = 1; i < 20; ++i) den[i] = static_cast<double>(x[19 + i]);
    // The next pass divides each residual by the current denominator, so over three passes the
    // minimised error approaches the true ratio error rather than the linearised one.
    for (size_t o = 0; o < obs.size(); ++o) {
      double d = 0;
      for (int i = 0; i < 20; ++i) d += den[i] * obs[o].T[i];
      weight[o] = 1.0 / d;
    }
  }
}

double ceilTo(double value, double step) { return std::ceil(value / step - 1e-9) * step; }
double roundTo(double value, double step) { return std::round(value / step) * step; }

}  // namespace

double Terrain::heightAt(double lat, double lon) const {
  // This is a flat approximation around the origin. North and east distances are in metres from
  // the equatorial radius, and east is shrunk by the cosine of the origin latitude and measured
  // across the antimeridian. The height is the base plus two slopes plus a sinusoid of the given
  // wavelength.
  const double n = (lat - originLat) * DEG * A;
  const double e = longitudeFrom(originLon, lon) * DEG * A * std::cos(originLat * DEG);
  return base + eastSlope * e + northSlope * n +
         amplitude * std::sin(2 * PI * e / wavelength) * std::cos(2 * PI * n / wavelength);
}

FrameCamera::FrameCamera(double lat, double lon, double height, double targetLat, double targetLon,
                         double targetHeight, double focal, int rowCount, int columnCount)
    : rows(rowCount), columns(columnCount), focalLength(focal) {
  // forward points from the camera to the target, north is the local north direction at the
  // target, and right and down complete an orthonormal frame. forward must not be parallel to
  // north, or the cross product is zero.
  centre = toEcef(lat, lon, height);
  const Vec3 target = toEcef(targetLat, targetLon, targetHeight);
  forward = unit(target - centre);
  const double phi = targetLat * DEG, lambda = targetLon * DEG;
  const Vec3 north{-std::sin(phi) * std::cos(lambda), -std::sin(phi) * std::sin(lambda),
                   std::cos(phi)};
  right = unit(cross(forward, north));
  down = cross(forward, right);
}

void FrameCamera::project(const Vec3& p, double& line, double& sample) const {
  const Vec3 v = p - centre;
  // z is the depth along forward. The image centre is at (rows/2, columns/2), and focalLength is
  // in pixels.
  const double z = dot(v, forward);
  sample = columns / 2.0 + focalLength * dot(v, right) / z;
  line = rows / 2.0 + focalLength * dot(v, down) / z;
}

void FrameCamera::projectGround(double lat, double lon, double height, double& line,
                                double& sample) const {
  project(toEcef(lat, lon, height), line, sample);
}

Vec3 FrameCamera::rayDirection(double line, double sample) const {
  // This is the inverse of project: the pixel offsets from the centre, divided by focalLength, are
  // added to forward along right and down.
  return unit(forward + ((sample - columns / 2.0) / focalLength) * right +
              ((line - rows / 2.0) / focalLength) * down);
}

bool FrameCamera::intersectHeight(double line, double sample, double height, double& lat,
                                  double& lon) const {
  Vec3 p;
  if (!intersectRaised(centre, rayDirection(line, sample), height, p)) return false;
  double h = 0;
  toGeodetic(p, lat, lon, h);
  return true;
}

bool FrameCamera::intersectTerrain(double line, double sample, const Terrain& terrain, double& lat,
                                   double& lon, double& height) const {
  // This is a fixed-point iteration: intersect at the current height, look up the terrain there,
  // and repeat until the height changes by less than 1e-7. A final intersection makes lat and lon
  // match the returned height. It gives up after 200 rounds.
  height = terrain.base;
  for (int i = 0; i < 200; ++i) {
    if (!intersectHeight(line, sample, height, lat, lon)) return false;
    const double next = terrain.heightAt(lat, lon);
    const bool settled = std::fabs(next - height) < 1e-7;
    height = next;
    if (settled) return intersectHeight(line, sample, height, lat, lon);
  }
  return false;
}

RpcFit fitRpc(const FrameCamera& camera, double minHeight, double maxHeight, double errBias,
              double errRand, int gridSize, int heightLevels) {
  struct GroundSample {
    double lat, lon, h, line, sample;
  };
  std::vector<GroundSample> grid;
  for (int i = 0; i < gridSize; ++i) {
    for (int j = 0; j < gridSize; ++j) {
      const double line = (camera.rows - 1.0) * i / (gridSize - 1.0);
      const double sample = (camera.columns - 1.0) * j / (gridSize - 1.0);
      for (int k = 0; k < heightLevels; ++k) {
        // max(1, ...) keeps a single level from dividing by zero, and that level is minHeight.
        const double h = minHeight + (maxHeight - minHeight) * k / std::max(1, heightLevels - 1);
        GroundSample g{0, 0, h, line, sample};
        if (camera.intersectHeight(line, sample, h, g.lat, g.lon)) grid.push_back(g);
      }
    }
  }
  if (grid.empty()) throw std::runtime_error("camera does not see the earth");

  // Longitudes continue across the antimeridian from the first sample's.
  const double reference = grid.front().lon;
  // With a first sample at 179.9, a sample at -179.9 becomes 180.1, so min and max describe the
  // true span.
  for (GroundSample& g : grid) g.lon = reference + longitudeFrom(reference, g.lon);

  RpcFit fit;
  double minLat = 1e9, maxLat = -1e9, minLon = 1e9, maxLon = -1e9;
  for (const GroundSample& g : grid) {
    minLat = std::min(minLat, g.lat);
    maxLat = std::max(maxLat, g.lat);
    minLon = std::min(minLon, g.lon);
    maxLon = std::max(maxLon, g.lon);
  }
  fit.lineOff = std::floor(camera.rows / 2.0);
  fit.sampOff = std::floor(camera.columns / 2.0);
  fit.lineScale = std::ceil(camera.rows / 2.0) + 1;
  fit.sampScale = std::ceil(camera.columns / 2.0) + 1;
  // Offsets are rounded and scales raised to multiples of 1e-4 because the text stores four
  // decimals. Measuring from the rounded offset keeps every sample within ±1.
  fit.latOff = roundTo((minLat + maxLat) / 2, 1e-4);
  fit.longOff = roundTo((minLon + maxLon) / 2, 1e-4);
  // centreLon keeps the unwrapped centre for measuring the span. Only the stored offset is brought
  // into [-180, 180].
  const double centreLon = fit.longOff;
  fit.longOff = std::remainder(fit.longOff, 360.0);  // in [-180, 180]
  fit.latScale = std::max(1e-4, ceilTo(std::max(maxLat - fit.latOff, fit.latOff - minLat), 1e-4));
  fit.longScale = std::max(1e-4, ceilTo(std::max(maxLon - centreLon, centreLon - minLon), 1e-4));
  fit.heightOff = std::round((minHeight + maxHeight) / 2);
  fit.heightScale = std::max(1.0, std::ceil((maxHeight - minHeight) / 2));

  std::vector<Observation> lines, samples;
  for (const GroundSample& g : grid) {
    Observation o;
    // longitudeFrom undoes the wrap of longOff, so the terms see small longitude offsets even
    // across the antimeridian.
    terms(longitudeFrom(fit.longOff, g.lon) / fit.longScale, (g.lat - fit.latOff) / fit.latScale,
          (g.h - fit.heightOff) / fit.heightScale, o.T);
    o.value = (g.line - fit.lineOff) / fit.lineScale;
    lines.push_back(o);
    o.value = (g.sample - fit.sampOff) / fit.sampScale;
    samples.push_back(o);
  }
  fitRational(lines, fit.lineNum, fit.lineDen);
  fitRational(samples, fit.sampNum, fit.sampDen);

  // The record text; the coefficients keep the values it holds.
  std::string text = "1";
  text += decimalField(errBias, 7, 2, false) + decimalField(errRand, 7, 2, false);
  text += decimalField(fit.lineOff, 6, 0, false) + decimalField(fit.sampOff, 5, 0, false);
  text += decimalField(fit.latOff, 8, 4, true) + decimalField(fit.longOff, 9, 4, true);
  text += decimalField(fit.heightOff, 5, 0, true);
  text += decimalField(fit.lineScale, 6, 0, false) + decimalField(fit.sampScale, 5, 0, false);
  text += decimalField(fit.latScale, 8, 4, true) + decimalField(fit.longScale, 9, 4, true);
  text += decimalField(fit.heightScale, 5, 0, true);
  for (std::array<double, 20>* set : {&fit.lineNum, &fit.lineDen, &fit.sampNum, &fit.sampDen}) {
    for (double& c : *set) {
      double written = 0;
      text += coefficientField(c, written);
      // Each coefficient is replaced by what the text holds, so the residuals below measure the
      // stored model.
      c = written;
    }
  }
  if (text.size() != 1041) throw std::runtime_error("RPC00B text of wrong length");
  fit.text = text;

  double sum = 0;
  for (const GroundSample& g : grid) {
    double line = 0, sample = 0;
    evaluateRpc(fit, g.lat, g.lon, g.h, line, sample);
    // The residual is the pixel distance between the model and the camera at each grid sample.
    // rmsResidual averages the squared distances over all samples.
    const double r = std::hypot(line - g.line, sample - g.sample);
    sum += r * r;
    fit.maxResidual = std::max(fit.maxResidual, r);
  }
  fit.rmsResidual = std::sqrt(sum / grid.size());
  return fit;
}

void requireFit(const RpcFit& fit) {
  if (fit.maxResidual <= MAX_FIT_RESIDUAL_PIXELS) return;
  char text[160];
  std::snprintf(text, sizeof text,
                "the fitted RPC misses the camera by up to %.3g pixels (more than %.2g); no "
                "product written",
                fit.maxResidual, MAX_FIT_RESIDUAL_PIXELS);
  throw std::runtime_error(text);
}

void evaluateRpc(const RpcFit& rpc, double lat, double lon, double height, double& line,
                 double& sample) {
  double T[20];
  terms(longitudeFrom(rpc.longOff, lon) / rpc.longScale, (lat - rpc.latOff) / rpc.latScale,
        (height - rpc.heightOff) / rpc.heightScale, T);
  double ln = 0, ld = 0, sn = 0, sd = 0;
  for (int i = 0; i < 20; ++i) {
    ln += rpc.lineNum[i] * T[i];
    ld += rpc.lineDen[i] * T[i];
    sn += rpc.sampNum[i] * T[i];
    sd += rpc.sampDen[i] * T[i];
  }
  // The ratio times the scale plus the offset undoes fitRpc's normalisation.
  line = ln / ld * rpc.lineScale + rpc.lineOff;
  sample = sn / sd * rpc.sampScale + rpc.sampOff;
}

std::vector<Post> samplePosts(const FrameCamera& camera, const Terrain& terrain,
                              const ChipCorners& chip, int spacing, double unitsPerMetre,
                              int accuracy, int& baseElevation) {
  // chip.chip[3] holds the chip's last row and column. Posts fall every spacing rows and columns
  // from 0 up to it, so spacing must be positive for the loops to advance.
  const double lastRow = chip.chip[3][0], lastColumn = chip.chip[3][1];
  struct Raw {
    int row, column;
    long value;
  };
  std::vector<Raw> raw;
  for (int r = 0; r <= lastRow; r += spacing) {
    for (int c = 0; c <= lastColumn; c += spacing) {
      // Bilinear interpolation of the full-image corners (UL, UR, LL, LR).
      const double u = lastColumn > 0 ? c / lastColumn : 0, v = lastRow > 0 ? r / lastRow : 0;
      double full[2];
      for (int k = 0; k < 2; ++k) {
        full[k] = (1 - u) * (1 - v) * chip.full[0][k] + u * (1 - v) * chip.full[1][k] +
                  (1 - u) * v * chip.full[2][k] + u * v * chip.full[3][k];
      }
      double lat = 0, lon = 0, h = 0;
      // Posts whose ray misses the terrain are skipped, which leaves a gap.
      if (!camera.intersectTerrain(full[0], full[1], terrain, lat, lon, h)) continue;
      raw.push_back({r, c, std::lround(h * unitsPerMetre)});
    }
  }
  // The lowest rounded value becomes baseElevation, and posts are stored relative to it. For
  // example, 120.4 and 135.6 metres at one unit per metre round to 120 and 136, giving base 120
  // and posts 0 and 16. With no posts the base is 0.
  long lowest = 0;
  for (size_t i = 0; i < raw.size(); ++i)
    lowest = i == 0 ? raw[i].value : std::min(lowest, raw[i].value);
  baseElevation = static_cast<int>(lowest);
  std::vector<Post> posts;
  for (const Raw& p : raw) {
    const long stored = p.value - lowest;
    // Stored values must fit an unsigned 16-bit sample, 0 to 65535.
    if (stored > 0xFFFF) throw std::runtime_error("terrain relief too large for 16-bit posts");
    posts.push_back({p.row, p.column, static_cast<int>(stored), accuracy, accuracy});
  }
  return posts;
}

}  // namespace productkit
