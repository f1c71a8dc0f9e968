/*
 * Computes geoid undulations by spherical-harmonic synthesis of fully normalised coefficients up
 * to degree nmax. The constructor sizes the tables, fills the square-root tables, reads the
 * correction coefficients into cc and cs, then reads the model coefficients into hc and hs through
 * dhcsin; the instance is marked initialised only if both files open. getInstance keeps one
 * instance per pair of file names. Each getUndulation call runs radgra for geocentric latitude,
 * radius and normal gravity. It rebuilds the Legendre table p through legfdn when the latitude
 * changes, fills sines and cosines of multiples of the longitude through dscml, and sums it all in
 * hundu.
 */
#include "Geoid.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "../geometry/GeoText.h"

namespace zel {

// Refreshed on every getInstance call while the shared lock is held.
std::string Geoid::current_egm_file;
std::string Geoid::current_coeff_file;
Geoid* Geoid::static_instance = nullptr;

namespace {

constexpr int MAX_DEGREE = 360;
// Returned by getUndulation when the instance is not initialised.
constexpr double FAILED = -999999.0;
// Offset between the undulation of the WGS 84 ellipsoid and the EGM96 zero
// degree term, metres (F477).
constexpr double ZERO_DEGREE_OFFSET_M = 0.53;

// Normal-field zonal terms of degree 8 and 10 removed from the model (F477).
constexpr double J8_TERM = 3.460524683954118e-12;
constexpr double J10_TERM = 2.6500222574756675e-12;

// The instances handed out by getInstance, one per pair of file names.
struct SharedGeoids {
  // Guards byNames and the three static members for the whole of getInstance, including the
  // construction of a new instance.
  std::mutex mutex;
  // Keyed by (model file, correction file); each unique_ptr owns its instance for as long as the
  // map exists.
  std::map<std::pair<std::string, std::string>, std::unique_ptr<Geoid>> byNames;
};

SharedGeoids& sharedGeoids() {
  static SharedGeoids shared;  // built once, on first use, by whichever thread comes first
  return shared;
}

// 1-based position of (n, m) in the triangular tables, with degrees in order and orders within a
// degree: (0,0) is 1, (1,0) is 2, (1,1) is 3 and (2,0) is 4. coefficientCount gives the last
// index; for degree 360 it is 361 * 362 / 2 = 65341, which equals coefficientIndex(360, 360).
int coefficientIndex(int n, int m) { return n * (n + 1) / 2 + m + 1; }
int coefficientCount(int maxDegree) { return (maxDegree + 1) * (maxDegree + 2) / 2; }

// One coefficient line: degree, order, C and S. With `fortranExponent` the
// first 'D' of each real is read as 'E'. False for lines that do not fit the
// tables of degree `maxDegree`.
bool parseCoefficientLine(std::string line, bool fortranExponent, int maxDegree, int& n, int& m,
                          double& c, double& s) {
  // Tabs and carriage returns become spaces before tokenising, so tab-separated files and CRLF
  // line endings split the same way.
  for (char& ch : line) {
    if (ch == '\t' || ch == '\r') ch = ' ';
  }
  std::istringstream in(line);
  std::string tokens[4];
  for (std::string& token : tokens) {
    nextToken(in, token);
    if (token.empty()) return false;
  }
  // Only the first 'D' in C and in S is replaced; the degree and order tokens are left as read.
  if (fortranExponent) {
    for (int i = 2; i < 4; ++i) {
      const std::size_t d = tokens[i].find('D');
      if (d != std::string::npos) tokens[i][d] = 'E';
    }
  }
  short degree = 0;
  short order = 0;
  // Stream extraction reads a leading number, so trailing characters after it in a token do not
  // make the conversion fail.
  if (!num_from_string(degree, tokens[0], std::dec) ||
      !num_from_string(order, tokens[1], std::dec) || !num_from_string(c, tokens[2], std::dec) ||
      !num_from_string(s, tokens[3], std::dec)) {
    return false;
  }
  // An order outside 0..degree, or a degree above maxDegree, would index past the tables or into
  // another degree's entries, so the line is dropped.
  if (degree < 0 || degree > maxDegree || order < 0 || order > degree) return false;
  n = degree;
  m = order;
  return true;
}

// Reads every fitting line of `path` into the coefficient arrays; false when
// the file cannot be opened.
bool readCoefficients(const std::string& path, bool fortranExponent, int maxDegree,
                      std::vector<double>& cs, std::vector<double>& ss) {
  std::ifstream in(path);
  if (!in.is_open()) return false;
  std::string line;
  // A later line with the same degree and order overwrites an earlier one; entries that no line
  // names keep their current value.
  while (std::getline(in, line)) {
    int n = 0, m = 0;
    double c = 0, s = 0;
    if (!parseCoefficientLine(line, fortranExponent, maxDegree, n, m, c, s)) continue;
    cs[coefficientIndex(n, m)] = c;
    ss[coefficientIndex(n, m)] = s;
  }
  return true;
}

}  // namespace

// No geodetic latitude equals 91, so the first query always rebuilds the Legendre table.
Geoid::Geoid(std::string egmFile, std::string coeffFile)
    : nmax(MAX_DEGREE),
      initialized(false),
      j2(0),
      j4(0),
      j6(0),
      lastLatitude(91.0),
      lastColatitude(0),
      lastLongitude(0),
      lastGeocentricLatitude(0),
      geocentricRadius(0),
      normalGravity(0),
      correction(0),
      derivativeFlag(1) {
  // The tables hold coefficientCount(nmax) entries starting at index 1; index 0 is never read.
  const std::size_t coefficients = coefficientCount(nmax) + 1;  // index 0 unused
  hc.assign(coefficients, 0.0);
  hs.assign(coefficients, 0.0);
  cc.assign(coefficients, 0.0);
  cs.assign(coefficients, 0.0);
  p.assign(coefficients, 0.0);
  // One more than the highest degree index (nmax + 1), so that the step to
  // degree m + 1 of the last order stays inside.
  rleg.assign(nmax + 3, 0.0);
  dleg.assign(nmax + 3, 0.0);
  rlnn.assign(nmax + 3, 0.0);
  sinml.assign(nmax + 2, 0.0);
  cosml.assign(nmax + 2, 0.0);
  sqrtOf_.assign(2 * nmax + 2, 0.0);
  inverseSqrtOf_.assign(2 * nmax + 2, 0.0);
  // sqrt(i) and 1/sqrt(i) for i = 1..2 nmax + 1; the largest argument legfdn uses is 2n + 1 at n =
  // nmax.
  for (int i = 1; i <= 2 * nmax + 1; ++i) {
    sqrtOf_[i] = std::sqrt(double(i));
    inverseSqrtOf_[i] = 1.0 / sqrtOf_[i];
  }

  // The correction file is read first, with Fortran 'D' exponents; if either file fails to open,
  // the constructor returns with initialized still false.
  if (!readCoefficients(coeffFile, true, nmax, cc, cs)) return;
  if (!dhcsin(nmax, egmFile)) return;
  initialized = true;
  lastLatitude = 91.0;
}

// The lock is held through construction, so concurrent first calls with the same names build one
// instance, and every caller waits while its files are read. operator[] inserts an empty pointer
// for new names, and an instance whose files failed stays cached under those names.
Geoid* Geoid::getInstance(std::string egmFile, std::string coeffFile) {
  SharedGeoids& shared = sharedGeoids();
  std::lock_guard<std::mutex> lock(shared.mutex);
  std::unique_ptr<Geoid>& instance = shared.byNames[{egmFile, coeffFile}];
  if (!instance) instance = std::make_unique<Geoid>(egmFile, coeffFile);
  static_instance = instance.get();
  current_egm_file = std::move(egmFile);
  current_coeff_file = std::move(coeffFile);
  return static_instance;
}

double Geoid::getUndulation(double latitude, double longitude) {
  // One query at a time per instance, because p, sinml, cosml and the last-query members are
  // shared between calls.
  std::lock_guard<std::mutex> lock(queryMutex_);
  if (!initialized) {
    std::cout << "Geoid has not been properly initialized." << std::endl;
    return FAILED;
  }
  // Height 0 sets lastGeocentricLatitude, geocentricRadius and normalGravity for this point on
  // every call.
  radgra(latitude, longitude, 0.0);
  if (latitude != lastLatitude) {
    lastLatitude = latitude;
    // The Legendre functions are taken at the geocentric colatitude, not the geodetic one.
    lastColatitude = 0.5 * PI - lastGeocentricLatitude;
    for (int m = 0; m <= nmax; ++m) {
      // derivativeFlag 1 asks for values only; each order m fills rleg[n + 1] for n = m..nmax,
      // which is then copied into p at (n, m).
      legfdn(m, lastColatitude, nmax, derivativeFlag);
      for (int n = m; n <= nmax; ++n) p[coefficientIndex(n, m)] = rleg[n + 1];
    }
  }
  // Degrees to radians; for example, 90 becomes about pi/2.
  lastLongitude = longitude / DEG_PER_RAD;
  dscml(lastLongitude);
  return hundu(0.0);
}

// The degree is clamped to 0..nmax, and only the entries up to that degree are zeroed and read.
bool Geoid::dhcsin(long maxDegree, std::string egmFile) {
  j2 = 0.00108262982131;
  j4 = -2.37091120053e-06;
  j6 = 6.08346498882e-09;
  const int degree = maxDegree < 0 ? 0 : (maxDegree > nmax ? nmax : int(maxDegree));
  for (int i = 1; i <= coefficientCount(degree); ++i) {
    hc[i] = 0.0;
    hs[i] = 0.0;
  }
  if (!readCoefficients(egmFile, false, degree, hc, hs)) return false;
  // A normalised zonal coefficient of degree n carries -J_n / sqrt(2n + 1), so these additions
  // take the normal field out: sqrt(5), sqrt(9) = 3 and sqrt(13) for n = 2, 4, 6. Degrees 8 and 10
  // use constants already in normalised form.
  hc[coefficientIndex(2, 0)] += j2 / std::sqrt(5.0);
  hc[coefficientIndex(4, 0)] += j4 / 3.0;
  hc[coefficientIndex(6, 0)] += j6 / std::sqrt(13.0);
  hc[coefficientIndex(8, 0)] -= J8_TERM;
  hc[coefficientIndex(10, 0)] += J10_TERM;
  return true;
}

bool Geoid::legfdn(int m, double theta, int maxDegree, long flag) {
  if (maxDegree > nmax) maxDegree = nmax;
  // An order outside 0..maxDegree returns true without touching the tables.
  if (m < 0 || m > maxDegree) return true;
  const double* root = sqrtOf_.data();
  const double* inverseRoot = inverseSqrtOf_.data();
  const double cosTheta = std::cos(theta);
  const double sinTheta = std::sin(theta);

  // Sectoral values Pkk, k = 0..m, at index k + 1.
  rlnn[1] = 1.0;
  // Sectoral start: P11 = sqrt(3) sin(theta), then Pkk = sqrt((2k + 1) / 2k) sin(theta)
  // P(k-1)(k-1); for k = 2 this gives sqrt(15)/2 sin^2(theta).
  if (m >= 1) rlnn[2] = sinTheta * root[3];
  for (int k = 2; k <= m; ++k) {
    rlnn[k + 1] = root[2 * k + 1] * inverseRoot[2 * k] * sinTheta * rlnn[k];
  }

  // Degrees m and m + 1, then the recursion in degree.
  rleg[m + 1] = rlnn[m + 1];
  // P(m+1)m = sqrt(2m + 3) cos(theta) Pmm; it is skipped when m is already the top degree.
  if (m + 1 <= maxDegree) rleg[m + 2] = root[2 * m + 3] * cosTheta * rleg[m + 1];
  for (int n = m + 2; n <= maxDegree; ++n) {
    // Two-term recursion in degree, where rleg[n] and rleg[n - 1] hold degrees n - 1 and n - 2.
    // Every square-root argument is at least 1 (2n - 3 is 1 at n = 2, m = 0), so index 0 of the
    // root tables is never read.
    rleg[n + 1] = root[2 * n + 1] * inverseRoot[n + m] * inverseRoot[n - m] *
                  (root[2 * n - 1] * cosTheta * rleg[n] -
                   root[n + m - 1] * root[n - m - 1] * inverseRoot[2 * n - 3] * rleg[n - 1]);
  }

  if (flag == 1) return true;
  // Derivatives divide by sin(theta), so colatitude 0 or pi stops here, after the values are done.
  if (sinTheta == 0.0) {
    std::cout << "LEGFDN does not compute derivatives at the poles!" << std::endl;
    return false;
  }
  // dPnm/dtheta = (n cos(theta) Pnm - sqrt((2n+1)/(2n-1)) sqrt((n+m)(n-m)) P(n-1)m) / sin(theta)
  const double cotTheta = cosTheta / sinTheta;
  dleg[m + 1] = m * cotTheta * rleg[m + 1];
  for (int n = m + 1; n <= maxDegree; ++n) {
    dleg[n + 1] = n * cotTheta * rleg[n + 1] - root[2 * n + 1] * inverseRoot[2 * n - 1] *
                                                   root[n + m] * root[n - m] * rleg[n] / sinTheta;
  }
  return true;
}

// Converts geodetic coordinates to Earth-centred ones using the prime-vertical radius N = a / w.
// The geocentric latitude is the angle of (x, y, z) above the equatorial plane, and normal gravity
// is gamma_e (1 + k sin^2 phi) / w.
bool Geoid::radgra(double latitude, double longitude, double height) {
  const double phi = latitude / DEG_PER_RAD;
  const double lambda = longitude / DEG_PER_RAD;
  const double sinPhi = std::sin(phi);
  const double w = std::sqrt(1.0 - CONST_E2 * sinPhi * sinPhi);
  const double primeVertical = CONST_A / w;
  const double z = (primeVertical * (1.0 - CONST_E2) + height) * sinPhi;
  const double equatorial = (primeVertical + height) * std::cos(phi);
  const double x = equatorial * std::cos(lambda);
  const double y = equatorial * std::sin(lambda);
  const double horizontal = std::sqrt(x * x + y * y);
  geocentricRadius = std::sqrt(x * x + y * y + z * z);
  lastGeocentricLatitude = std::atan(z / horizontal);
  normalGravity = CONST_GEQT * (1.0 + CONST_K * sinPhi * sinPhi) / w;
  return true;
}

// Uses the recurrence sin(m l) = 2 cos(l) sin((m-1) l) - sin((m-2) l), and likewise for cos. Index
// 0 holds 0, not cos(0) = 1, so m = 2 is set directly and the loop starts at 3.
bool Geoid::dscml(double longitude) {
  const double s = std::sin(longitude);
  const double c = std::cos(longitude);
  sinml[1] = s;
  cosml[1] = c;
  if (nmax >= 2) {
    sinml[2] = 2.0 * s * c;
    cosml[2] = 2.0 * c * c - 1.0;
  }
  for (int m = 3; m <= nmax; ++m) {
    sinml[m] = 2.0 * c * sinml[m - 1] - sinml[m - 2];
    cosml[m] = 2.0 * c * cosml[m - 1] - cosml[m - 2];
  }
  return true;
}

double Geoid::hundu(double /*unused*/) {
  // arn runs through (a/r)^n: it is multiplied before use, so it is (a/r)^2 at n = 2.
  const double ar = CONST_A / geocentricRadius;
  double arn = ar;
  double a = 0.0;
  double b = 0.0;
  // k starts just before coefficientIndex(2, 0) = 4 and steps through each degree's contiguous
  // entries, ending at coefficientIndex(nmax, nmax).
  int k = 3;
  for (int n = 2; n <= nmax; ++n) {
    arn *= ar;
    ++k;
    double sum = p[k] * hc[k];
    double sumCorrection = p[k] * cc[k];
    for (int m = 1; m <= n; ++m) {
      ++k;
      sum += p[k] * (hc[k] * cosml[m] + hs[k] * sinml[m]);
      sumCorrection += p[k] * (cc[k] * cosml[m] + cs[k] * sinml[m]);
    }
    b += sumCorrection;
    a += sum * arn;
  }
  // Degrees 0 and 1 enter only the correction sum: index 1 is (0,0), 2 is (1,0) and 3 is (1,1).
  b += cc[1] + p[2] * cc[2] + p[3] * (cc[3] * cosml[1] + cs[3] * sinml[1]);
  correction = b / 100.0;
  // Bruns' formula turns the disturbing potential, GM/r times the sum, into a height by dividing
  // by normal gravity; the correction and the zero-degree offset are then applied.
  return a * CONST_GM / (geocentricRadius * normalGravity) + correction - ZERO_DEGREE_OFFSET_M;
}

}  // namespace zel
