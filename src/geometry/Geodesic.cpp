#include "Geodesic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zel {
namespace geodesic {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEGREE = PI / 180.0;
constexpr int ORDER = 6;  // series in the expansion parameter epsilon to epsilon^6
constexpr double TINY = 1.4916681462400413e-154;  // sqrt(DBL_MIN)
// Newton's method stops when lambda12 is met to this (radians: 6e-9 m on
// the earth); bisection takes over after NEWTON_STEPS.
constexpr double TOLERANCE = 1e-15;
constexpr int NEWTON_STEPS = 20, MAX_STEPS = 200;

// sin and cos of an angle in degrees, exact at multiples of 90 degrees.
void sinCosDegrees(double degrees, double& s, double& c) {
  double r = std::remainder(degrees, 360.0);
  const long quadrant = std::lround(r / 90.0);
  r = (r - 90.0 * static_cast<double>(quadrant)) * DEGREE;
  const double sr = std::sin(r), cr = std::cos(r);
  switch (quadrant & 3) {
    case 0:
      s = sr;
      c = cr;
      break;
    case 1:
      s = cr;
      c = -sr;
      break;
    case 2:
      s = -sr;
      c = -cr;
      break;
    default:
      s = -cr;
      c = sr;
      break;
  }
}

void normalise(double& s, double& c) {
  const double h = std::hypot(s, c);
  s /= h;
  c /= h;
}

// sum over l = 1..n of coefficients[l] * sin(2 l sigma)
double sinSeries(const double* coefficients, int n, double sigma) {
  double sum = 0;
  for (int l = n; l >= 1; --l) sum += coefficients[l] * std::sin(2.0 * l * sigma);
  return sum;
}

// The ellipsoid and the series coefficients of the three integrals along a
// geodesic (Karney 2013, eqs. 15-18, 24-25, 42-43): distance I1, the part of
// the reduced length I2, and the longitude I3.
struct Ellipsoid {
  double a, f, b, e2, ep2, n;
  Ellipsoid(double a_, double f_)
      : a(a_),
        f(f_),
        b(a_ * (1 - f_)),
        e2(f_ * (2 - f_)),
        ep2(e2 / ((1 - f_) * (1 - f_))),
        n(f_ / (2 - f_)) {}
};

struct Series {
  double A1, C1[ORDER + 1], A2, C2[ORDER + 1], A3, C3[ORDER];
};

Series series(const Ellipsoid& el, double k2) {
  Series s{};
  const double e = k2 / (2 * (1 + std::sqrt(1 + k2)) + k2);  // (sqrt(1+k2)-1)/(sqrt(1+k2)+1)
  const double e2 = e * e, e3 = e2 * e, e4 = e3 * e, e5 = e4 * e, e6 = e5 * e;
  const double n = el.n, n2 = n * n;

  s.A1 = (1 + e2 / 4 + e4 / 64 + e6 / 256) / (1 - e);
  s.C1[1] = -e / 2 + 3 * e3 / 16 - e5 / 32;
  s.C1[2] = -e2 / 16 + e4 / 32 - 9 * e6 / 2048;
  s.C1[3] = -e3 / 48 + 3 * e5 / 256;
  s.C1[4] = -5 * e4 / 512 + 3 * e6 / 1024;
  s.C1[5] = -7 * e5 / 1280;
  s.C1[6] = -7 * e6 / 2048;

  s.A2 = (1 + e2 / 4 + 9 * e4 / 64 + 25 * e6 / 256) * (1 - e);
  s.C2[1] = e / 2 + e3 / 16 + e5 / 32;
  s.C2[2] = 3 * e2 / 16 + e4 / 32 + 35 * e6 / 1024;
  s.C2[3] = 5 * e3 / 48 + 5 * e5 / 256;
  s.C2[4] = 35 * e4 / 512 + 7 * e6 / 1024;
  s.C2[5] = 63 * e5 / 1280;
  s.C2[6] = 77 * e6 / 2048;

  s.A3 = 1 - (0.5 - n / 2) * e - (0.25 + n / 8 - 3 * n2 / 8) * e2 -
         (1.0 / 16 + 3 * n / 16 + n2 / 16) * e3 - (3.0 / 64 + n / 32) * e4 - 3 * e5 / 128;
  s.C3[1] = (0.25 - n / 4) * e + (1.0 / 8 - n2 / 8) * e2 + (3.0 / 64 + 3 * n / 64 - n2 / 64) * e3 +
            (5.0 / 128 + n / 64) * e4 + 3 * e5 / 128;
  s.C3[2] = (1.0 / 16 - 3 * n / 32 + n2 / 32) * e2 + (3.0 / 64 - n / 32 - 3 * n2 / 64) * e3 +
            (3.0 / 128 + n / 128) * e4 + 5 * e5 / 256;
  s.C3[3] =
      (5.0 / 192 - 3 * n / 64 + 5 * n2 / 192) * e3 + (3.0 / 128 - 5 * n / 192) * e4 + 7 * e5 / 512;
  s.C3[4] = (7.0 / 512 - 7 * n / 256) * e4 + 7 * e5 / 512;
  s.C3[5] = 21 * e5 / 2560;
  return s;
}

// Distance (over b) and reduced length (over b) of the arc from sigma1 to
// sigma2 on the auxiliary sphere (eqs. 7, 38-40).
struct Lengths {
  double s12b, m12b;
};

Lengths lengths(const Series& c, double k2, double ssig1, double csig1, double ssig2, double csig2,
                double sig12) {
  const double sigma1 = std::atan2(ssig1, csig1), sigma2 = std::atan2(ssig2, csig2);
  const double i1 =
      c.A1 * (sig12 + sinSeries(c.C1, ORDER, sigma2) - sinSeries(c.C1, ORDER, sigma1));
  const double i2 =
      c.A2 * (sig12 + sinSeries(c.C2, ORDER, sigma2) - sinSeries(c.C2, ORDER, sigma1));
  const double dn1 = std::sqrt(1 + k2 * ssig1 * ssig1), dn2 = std::sqrt(1 + k2 * ssig2 * ssig2);
  const double m12b = dn2 * csig1 * ssig2 - dn1 * ssig1 * csig2 - csig1 * csig2 * (i1 - i2);
  return {i1, m12b};
}

double arc(double ssig1, double csig1, double ssig2, double csig2) {
  return std::atan2(std::max(0.0, csig1 * ssig2 - ssig1 * csig2), csig1 * csig2 + ssig1 * ssig2);
}

// The geodesic leaving point 1 (reduced latitude beta1) at azimuth alpha1,
// followed to reduced latitude beta2: how far its longitude falls short of
// or overshoots the target lambda12 (v), the derivative of v with respect to
// alpha1, and its length.
struct Trial {
  double v, dv, s12b, m12b;
};

struct Problem {
  const Ellipsoid& el;
  double sbet1, cbet1, sbet2, cbet2, slam12, clam12;

  // alpha1 as its sine and cosine, which keep their precision near 0, 90
  // and 180 degrees alike.
  Trial evaluate(double salp1, double calp1) const {
    const double salp0 = salp1 * cbet1;  // Clairaut
    const double calp0 = std::hypot(calp1, salp1 * sbet1);
    // Point 1: arc from the equator crossing (node) sigma1, and omega1.
    double ssig1 = sbet1, csig1 = calp1 * cbet1;
    const double somg1 = salp0 * sbet1, comg1 = calp1 * cbet1;
    normalise(ssig1, csig1);
    // Point 2, reached while heading north (cos alpha2 >= 0).
    const double calp2 = (cbet2 != cbet1 || std::fabs(sbet2) != -sbet1)
                             ? std::sqrt(calp1 * cbet1 * calp1 * cbet1 +
                                         (cbet1 < -sbet1 ? (cbet2 - cbet1) * (cbet1 + cbet2)
                                                         : (sbet1 - sbet2) * (sbet1 + sbet2))) /
                                   cbet2
                             : std::fabs(calp1);
    double ssig2 = sbet2, csig2 = calp2 * cbet2;
    const double somg2 = salp0 * sbet2, comg2 = calp2 * cbet2;
    normalise(ssig2, csig2);

    const double sig12 = arc(ssig1, csig1, ssig2, csig2);
    const double somg12 = std::max(0.0, comg1 * somg2 - somg1 * comg2);
    const double comg12 = comg1 * comg2 + somg1 * somg2;
    // omega12 - lambda12, reduced to (-pi, pi].
    const double eta =
        std::atan2(somg12 * clam12 - comg12 * slam12, comg12 * clam12 + somg12 * slam12);

    const double k2 = el.ep2 * calp0 * calp0;
    const Series c = series(el, k2);
    const double sigma1 = std::atan2(ssig1, csig1), sigma2 = std::atan2(ssig2, csig2);
    const double i3 =
        c.A3 * (sig12 + sinSeries(c.C3, ORDER - 1, sigma2) - sinSeries(c.C3, ORDER - 1, sigma1));
    Trial t;
    t.v = eta - el.f * salp0 * i3;  // lambda12(alpha1) - lambda12
    const Lengths l = lengths(c, k2, ssig1, csig1, ssig2, csig2, sig12);
    t.s12b = l.s12b;
    t.m12b = l.m12b;
    // d lambda12 / d alpha1 = m12 / (a cos alpha2 cos beta2)
    t.dv = calp2 > 0 ? l.m12b * (1 - el.f) / (calp2 * cbet2) : 0.0;
    return t;
  }
};

// The two points in canonical position (lambda12 in [0, 180] degrees,
// |lat1| >= |lat2|, lat1 <= 0), which leaves the distance unchanged: reduced
// latitudes beta as sine and cosine, lambda12 in degrees and as sine and
// cosine.
struct Canonical {
  double lat1, lat2, lam12;
  double sbet1, cbet1, sbet2, cbet2, slam12, clam12;
};

void reducedLatitude(double f, double lat, double& sbet, double& cbet) {
  sinCosDegrees(lat, sbet, cbet);
  sbet *= 1 - f;
  normalise(sbet, cbet);
  cbet = std::max(TINY, cbet);  // poles stay just off the axis
}

Canonical canonicalPosition(double f, double lat1, double lon1, double lat2, double lon2) {
  Canonical c{};
  c.lam12 =
      std::fabs(std::remainder(std::remainder(lon2, 360.0) - std::remainder(lon1, 360.0), 360.0));
  if (std::fabs(lat1) < std::fabs(lat2)) std::swap(lat1, lat2);
  if (lat1 > 0) {
    lat1 = -lat1;
    lat2 = -lat2;
  }
  c.lat1 = lat1 + 0.0;  // no negative zeros
  c.lat2 = lat2 + 0.0;
  reducedLatitude(f, c.lat1, c.sbet1, c.cbet1);
  reducedLatitude(f, c.lat2, c.sbet2, c.cbet2);
  // Latitudes of equal size stay exactly equal in size.
  if (c.cbet1 < -c.sbet1) {
    if (c.cbet2 == c.cbet1) c.sbet2 = c.sbet2 < 0 ? c.sbet1 : -c.sbet1;
  } else if (std::fabs(c.sbet2) == -c.sbet1) {
    c.cbet2 = c.cbet1;
  }
  sinCosDegrees(c.lam12, c.slam12, c.clam12);
  return c;
}

// Lines along a meridian (lambda12 = 0, or 180 through the pole) and lines
// from a pole: false when the meridian is not the shortest line (it passes a
// conjugate point, m12 < 0).
bool meridianDistance(const Ellipsoid& el, const Canonical& p, double& s12) {
  const double calp1 = p.lat1 == -90 ? p.clam12 : (p.lam12 == 0 ? 1.0 : -1.0);
  double ssig1 = p.sbet1, csig1 = calp1 * p.cbet1, ssig2 = p.sbet2, csig2 = p.cbet2;
  normalise(ssig1, csig1);
  normalise(ssig2, csig2);
  const double sig12 = arc(ssig1, csig1, ssig2, csig2);
  const Lengths l = lengths(series(el, el.ep2), el.ep2, ssig1, csig1, ssig2, csig2, sig12);
  if (!(sig12 < 1 || l.m12b >= 0)) return false;
  s12 = l.s12b * el.b;
  return true;
}

// The general case: Newton's method on alpha1 (eq. 38 gives the derivative),
// kept inside a bracket of the root and falling back on bisection.
// lambda12 grows with alpha1 on (0, pi); between two equator points the
// second crossing of the equator is sought, southward. Azimuths are
// (sin, cos) pairs, ordered by cot alpha1. Returns the distance.
double solvedDistance(const Ellipsoid& el, const Canonical& p) {
  const Problem problem{el, p.sbet1, p.cbet1, p.sbet2, p.cbet2, p.slam12, p.clam12};
  double sLo = TINY, cLo = 1, sHi = TINY, cHi = -1;
  if (p.sbet1 == 0 && p.sbet2 == 0) {
    sLo = 1;
    cLo = 0;
  }
  const auto inside = [&](double s, double c) {
    return s > 0 && c * sLo < cLo * s && c * sHi > cHi * s;
  };

  // Start from the great circle on the auxiliary sphere, longitudes scaled
  // by the mean of sqrt(1 - e^2 cos^2 beta).
  const double cbetm = 0.5 * (p.cbet1 + p.cbet2);
  const double omg12 = p.lam12 * DEGREE / std::sqrt(1 - el.e2 * cbetm * cbetm);
  double salp1 = p.cbet2 * std::sin(omg12);
  double calp1 = p.cbet1 * p.sbet2 - p.sbet1 * p.cbet2 * std::cos(omg12);
  normalise(salp1, calp1);
  if (!(omg12 < PI && inside(salp1, calp1))) {
    salp1 = sLo + sHi;
    calp1 = cLo + cHi;
    normalise(salp1, calp1);
  }

  Trial t = problem.evaluate(salp1, calp1);
  for (int step = 0; step < MAX_STEPS && std::fabs(t.v) > TOLERANCE; ++step) {
    if (t.v > 0) {
      sHi = salp1;
      cHi = calp1;
    } else {
      sLo = salp1;
      cLo = calp1;
    }
    double sNext = sLo + sHi, cNext = cLo + cHi;  // the bisector
    normalise(sNext, cNext);
    if (step < NEWTON_STEPS && t.dv > 0) {
      // Turn alpha1 by -v/dv.
      const double turn = -t.v / t.dv;
      if (std::fabs(turn) < 1) {
        const double st = std::sin(turn), ct = std::cos(turn);
        double sTurned = salp1 * ct + calp1 * st, cTurned = calp1 * ct - salp1 * st;
        normalise(sTurned, cTurned);
        if (inside(sTurned, cTurned)) {
          sNext = sTurned;
          cNext = cTurned;
        }
      }
    }
    if (sNext == salp1 && cNext == calp1) break;  // no further progress
    salp1 = sNext;
    calp1 = cNext;
    t = problem.evaluate(salp1, calp1);
  }
  return t.s12b * el.b;
}

}  // namespace

double inverseDistance(double a, double f, double lat1, double lon1, double lat2, double lon2) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (!(std::isfinite(lat1) && std::isfinite(lon1) && std::isfinite(lat2) && std::isfinite(lon2)))
    return nan;
  if (std::fabs(lat1) > 90 || std::fabs(lat2) > 90) return nan;
  const Ellipsoid el(a, f);
  const Canonical p = canonicalPosition(f, lat1, lon1, lat2, lon2);

  double s12 = 0;
  if ((p.lam12 == 0 || p.lam12 == 180 || p.lat1 == -90) && meridianDistance(el, p, s12)) return s12;
  // Along the equator, while that is shortest.
  if (p.lat1 == 0 && p.lat2 == 0 && p.lam12 <= (1 - f) * 180) return a * p.lam12 * DEGREE;
  s12 = solvedDistance(el, p);
  return std::isfinite(s12) ? s12 : nan;
}

}  // namespace geodesic
}  // namespace zel
