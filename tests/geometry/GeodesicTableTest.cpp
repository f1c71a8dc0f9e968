#include <gtest/gtest.h>

#include <cmath>

#include <random>
#include <sstream>
#include <string>

#include "geometry/DecimalCoordinate.h"
#include "geometry/Geodesic.h"
#include "support/TestPaths.h"

namespace {

constexpr double WGS84_A = 6378137.0;
constexpr double WGS84_F = 1 / 298.257223563;

struct GeodesicCase {
  double lat1, lon1, lat2, lon2;
  double metres;
};

// WGS 84 geodesic distances from GeographicLib:
//   echo "lat1 lon1 lat2 lon2" | GeodSolve -i -p 6   (third column, s12)
const GeodesicCase NOT_ANTIPODAL[] = {
    {0, 0, 0, 1, 111319.490793},
    {0, 0, 1, 0, 110574.388558},
    {45, -75, 45.0001, -75.0001, 13.626109},
    {0.0001, 0, -0.0001, 0.0002, 31.380694},
    {10, 20, 10.5, 20.5, 77840.474369},
    {1, 1, -1, -1, 313799.136583},
    {-45, 170, -44, -170, 1590410.120778},  // across the antimeridian
    {0, -179.5, 0, 179.5, 111319.490793},
    {80, 0, 80, 180, 2233651.714752},  // over the pole
    {40.7128, -74.0060, 51.5074, -0.1278, 5585233.578931},
    {-33.8688, 151.2093, 35.6762, 139.6503, 7792174.827115},
    {-12.0464, -77.0428, 64.1466, -21.9426, 9632416.931518},
    {55.7558, 37.6173, -22.9068, -43.1729, 11528079.908434},
    {37.7749, -122.4194, -37.8136, 144.9631, 12644856.197255},
    {5, 0, -5, 150, 16710572.701337},
    {30, -100, -30, 70, 19064552.030034},
    {0, 0, 0, 179, 19926188.851996},
    {89.9, 0, -89.9, 10, 19981677.669672},
    {-89.99, 45, 89.99, 44, 20001697.664094},
};

// Nearly antipodal pairs, where Vincenty's iteration does not converge (or
// converges slowly), and the lines near them: equatorial ones up to and past
// (1 - f) * 180 degrees apart, meridians through a pole, exactly antipodal
// points. Same command as above.
const GeodesicCase NEARLY_ANTIPODAL[] = {
    {0, 0, 0, 180, 20003931.458625},
    {10, 20, -10, -160, 20003931.458625},
    {0, 0, 0, 179.8, 20000239.437725},
    {0, 0, 0.5, 179.7, 19944127.420750},
    {-30, 0, 30, 179.9, 20003008.421509},
    {0, 0, 0, 179.9, 20003008.421509},
    {0, 0, 0, 179.5, 19980861.908891},
    {0, 0, 0, 179.39, 19969603.453405},  // along the equator
    {0, 0, 0, 179.4, 19970715.516596},   // just past (1 - f) * 180 = 179.3965
    {0, 0, 0, 179.7, 19995624.889961},
    {0, 0, 0, 179.99, 20003922.228149},
    {0, 0, 0.0001, 179.9999, 20003920.400275},
    {-0.0001, 0, 0, 179.5, 19980855.718305},
    {0, 0, 1, 180, 19893357.070068},
    {-0.5, 0, 0.4, 179.9, 19992082.108051},
    {10, 0, -10.0001, 179.9999, 20003920.396926},
    {45, 30, -45, -150.0001, 20003931.457702},
    {-89.5, 0, 89.4, 179.99, 19992762.066002},
    {-30, 10, 30.01, -170.01, 20002813.901458},
    {60, -120, -59.9, 59.95, 19992651.319721},
};

// Equatorial, meridional, polar and very short lines. Same command as above.
const GeodesicCase SPECIAL[] = {
    {0, 0, 0, 90, 10018754.171395},       {0, -170, 0, 175, 1669792.361899},
    {90, 0, -90, 0, 20003931.458625},     {90, 0, -45, 123, 14986910.107290},
    {-90, 17, 30, -40, 13322079.127253},  {0, 0, 89, 0, 9890271.864399},
    {-60, 5, 70, 5, 14423053.547261},     {40, 10, 40.000000001, 10.000000001, 0.000140},
    {-20, -60, -20.00001, -60, 1.107043}, {0, 0, 0, 0.00001, 1.113195},
};

void expectAgreement(const GeodesicCase& c) {
  SCOPED_TRACE(testing::Message() << c.lat1 << " " << c.lon1 << " " << c.lat2 << " " << c.lon2);
  EXPECT_NEAR(zel::DecimalCoordinate::distance(c.lat1, c.lon1, c.lat2, c.lon2), c.metres, 0.001);
  EXPECT_NEAR(zel::DecimalCoordinate::distance(c.lat2, c.lon2, c.lat1, c.lon1), c.metres, 0.001);
  // The solver behind the lines Vincenty's iteration leaves, on every line.
  EXPECT_NEAR(zel::geodesic::inverseDistance(WGS84_A, WGS84_F, c.lat1, c.lon1, c.lat2, c.lon2),
              c.metres, 1e-6);
}

}  // namespace

TEST(GeodesicDistance, AgreesWithGeographicLibToAMillimetre) {
  for (const GeodesicCase& c : NOT_ANTIPODAL) {
    SCOPED_TRACE(testing::Message() << c.lat1 << " " << c.lon1 << " " << c.lat2 << " " << c.lon2);
    EXPECT_NEAR(zel::DecimalCoordinate::distance(c.lat1, c.lon1, c.lat2, c.lon2), c.metres, 0.001);
    // Symmetric, and the same through the member form.
    EXPECT_NEAR(zel::DecimalCoordinate::distance(c.lat2, c.lon2, c.lat1, c.lon1), c.metres, 0.001);
    zel::DecimalCoordinate from(c.lat1, c.lon1), to(c.lat2, c.lon2);
    EXPECT_NEAR(from.distance(&to), c.metres, 0.001);
  }
}

TEST(GeodesicDistance, NearlyAntipodalPairsAgreeWithGeographicLibToAMillimetre) {
  for (const GeodesicCase& c : NEARLY_ANTIPODAL) expectAgreement(c);
  for (const GeodesicCase& c : NOT_ANTIPODAL) expectAgreement(c);
  for (const GeodesicCase& c : SPECIAL) expectAgreement(c);
}

TEST(GeodesicDistance, InvalidArgumentsGiveNaN) {
  using zel::geodesic::inverseDistance;
  const double nan = std::nan("");
  EXPECT_TRUE(std::isnan(inverseDistance(WGS84_A, WGS84_F, 90.5, 0, 0, 180)));
  EXPECT_TRUE(std::isnan(inverseDistance(WGS84_A, WGS84_F, nan, 0, 0, 180)));
  EXPECT_TRUE(std::isnan(inverseDistance(WGS84_A, WGS84_F, 0, 0, 0, INFINITY)));
  EXPECT_TRUE(std::isnan(zel::DecimalCoordinate::distance(0, 0, nan, 179.9)));
}

// Random pairs, half of them within a degree of antipodal, against GeodSolve
// run on the spot.
TEST(GeodesicDistance, RandomPairsAgreeWithGeodSolve) {
  if (!testsupport::haveCommand("GeodSolve")) GTEST_SKIP() << "GeodSolve not installed";
  std::mt19937 random(2013);
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), unit(-1, 1);
  std::vector<GeodesicCase> cases;
  for (int i = 0; i < 3000; ++i) {
    GeodesicCase c{lat(random), lon(random), 0, 0, 0};
    const double spread = std::pow(10.0, -8 * std::fabs(unit(random)));  // 1e-8 to 1 degree
    if (i % 2 == 0) {
      c.lat2 = lat(random);
      c.lon2 = lon(random);
    } else if (i % 6 == 1) {  // near the equator
      c.lat1 *= spread / 90;
      c.lat2 = unit(random) * spread;
      c.lon2 = c.lon1 + 180 + unit(random) * spread;
    } else {
      c.lat2 = std::max(-90.0, std::min(90.0, -c.lat1 + unit(random) * spread));
      c.lon2 = c.lon1 + 180 + unit(random) * spread;
    }
    cases.push_back(c);
  }
  std::ostringstream input;
  input.setf(std::ios::fixed);
  input.precision(13);  // GeodSolve reads no exponents
  for (const GeodesicCase& c : cases) {
    input << c.lat1 << " " << c.lon1 << " " << c.lat2 << " " << c.lon2 << "\n";
  }
  const std::string file = testsupport::scratchPath("geodsolve-input.txt");
  testsupport::writeWholeFile(file, input.str());
  std::istringstream out(testsupport::runCommand("GeodSolve -i -p 9 --input-file " + file));
  for (GeodesicCase& c : cases) {
    double azimuth1 = 0, azimuth2 = 0;
    ASSERT_TRUE(out >> azimuth1 >> azimuth2 >> c.metres);
  }
  // The points as GeodSolve read them (13 decimals).
  std::istringstream points(input.str());
  for (GeodesicCase& c : cases) {
    points >> c.lat1 >> c.lon1 >> c.lat2 >> c.lon2;
    expectAgreement(c);
  }
}
