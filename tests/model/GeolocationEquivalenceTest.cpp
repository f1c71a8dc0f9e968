// The plain-double geolocation against the matrix-library implementation it
// replaced (ReferenceGeolocation.h), on random pixels, heights and ground
// points of several cameras: the answers must agree to 1e-9 degrees, 1e-6 m
// (elevation, CE90, LE90) and 1e-9 pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ReferenceGeolocation.h"
#include "model/TAV.h"
#include "support/SyntheticProduct.h"

namespace {

// Pairs a label with the scene options used to build one synthetic product.
struct Camera {
  std::string name;
  testsupport::SceneOptions options;
};

// Three scenes that share nadir's terrain settings and differ in geometry: the oblique one moves
// the camera and changes the focal length and terrain, and the last one is in the southern
// hemisphere with a half-resolution chip cut at (900, 1100).
std::vector<Camera> cameras() {
  std::vector<Camera> list;
  testsupport::SceneOptions nadir;
  nadir.terrain.base = 120;
  nadir.terrain.amplitude = 10;
  nadir.postSpacing = 16;
  nadir.searchRadius = 40;
  list.push_back({"nadir", nadir});

  testsupport::SceneOptions oblique = nadir;  // about 30 degrees off nadir, from the south
  oblique.cameraLat = 32.3;
  oblique.focalLength = 580000;
  oblique.terrain.base = 350;
  oblique.terrain.eastSlope = 0.05;
  oblique.terrain.amplitude = 15;
  oblique.terrain.wavelength = 900;
  list.push_back({"oblique", oblique});

  testsupport::SceneOptions scaled = nadir;  // a chip at half resolution, from the north-east
  scaled.targetLat = -33.9;
  scaled.targetLon = 18.4;
  scaled.cameraLat = -33.2;
  scaled.cameraLon = 19.9;
  scaled.scale = 2;
  scaled.rowOffset = 900;
  scaled.columnOffset = 1100;
  scaled.terrain.base = 1500;
  // The height range brackets the terrain base of 1500, so the camera model's height bounds cover
  // the elevated scene.
  scaled.minHeight = 1000;
  scaled.maxHeight = 2000;
  list.push_back({"southern, scaled chip", scaled});
  return list;
}

// Keeps each generated product next to the model built from its bytes.
struct Built {
  testsupport::SyntheticProduct product;
  std::unique_ptr<TAV> model;
};

// Builds all three models once, on first use, and shares them across every test in this file; the
// tests take non-const references, so they all see the same model objects.
std::vector<Built>& models() {
  static std::vector<Built> built = [] {
    std::vector<Built> b;
    for (const Camera& c : cameras()) {
      // The model starts out null and is built from the product bytes before the entry is moved
      // into the list.
      Built one{testsupport::makeSyntheticProduct(c.options), nullptr};
      one.model = testsupport::buildModel(one.product.bytes);
      b.push_back(std::move(one));
    }
    return b;
  }();
  return built;
}

// Absolute tolerances for latitude and longitude, for metric values (elevation, CE90, LE90, ECEF),
// and for pixel coordinates.
constexpr double DEGREES = 1e-9;
constexpr double METRES = 1e-6;
constexpr double PIXELS = 1e-9;

// |a - b| within `tolerance` relative to the larger magnitude (absolute below 1).
void expectRelative(double a, double b, double tolerance) {
  // Below a magnitude of 1 the tolerance is absolute; above 1 it scales with the larger value. For
  // example, a = 2e6, b = 2e6 + 0.1 and tolerance 1e-7 allow 0.2, so the check passes.
  EXPECT_LE(std::fabs(a - b), tolerance * std::max(1.0, std::max(std::fabs(a), std::fabs(b))))
      << a << " vs " << b;
}

TEST(GeolocationEquivalence, ImageToGroundMatchesTheMatrixImplementation) {
  // Fixed seeds make the random pixels and heights the same on every run, so a failure can be
  // reproduced.
  std::mt19937 random(42);
  std::uniform_real_distribution<double> pixel(0, 999);
  std::uniform_real_distribution<double> height(-100, 900);
  // Every fifth point at the edge of the posts' reach and far above or
  // below the camera model's heights, where the solution starts from
  // farther away.
  std::uniform_real_distribution<double> farPixel(-30, 1029);
  std::uniform_real_distribution<double> farHeight(-3000, 6000);
  int solved = 0;
  for (Built& b : models()) {
    TAV& m = *b.model;
    ASSERT_TRUE(m.getIsInitialized());
    const double heightOffset = m.HEIGHT_OFF;
    for (int i = 0; i < 150; ++i) {
      // With i % 5 == 4, 30 of the 150 points per camera are drawn from the far distributions.
      const bool far = i % 5 == 4;
      const zel::PixelCoordinate p = far ? zel::PixelCoordinate(farPixel(random), farPixel(random))
                                         : zel::PixelCoordinate(pixel(random), pixel(random));
      const bool override = i % 2 == 1;
      // Ordinary heights land within ±500 of HEIGHT_OFF; for example, a draw of 900 gives
      // HEIGHT_OFF + 500. Far heights land between -3000 and +6000 of it.
      const double h = heightOffset + (far ? farHeight(random) : height(random) - 400);
      SCOPED_TRACE(::testing::Message() << "pixel " << p.x << ", " << p.y << " override "
                                        << override << " height " << h);
      const reference::Answer want = reference::imageToGround(m, p, override, h);
      // When the reference finds no solution, our call must throw rather than return an answer;
      // the point does not count as solved.
      if (!want.solved) {
        EXPECT_ANY_THROW(m.I2GOverrideHeight(p, override, h));
        continue;
      }
      ++solved;
      const I2GResult got = m.I2GOverrideHeight(p, override, h);
      EXPECT_NEAR(got.latitude, want.latitude, DEGREES);
      EXPECT_NEAR(got.longitude, want.longitude, DEGREES);
      EXPECT_NEAR(got.elevation, want.elevation, METRES);
      EXPECT_NEAR(got.ce90, want.ce90, METRES);
      EXPECT_NEAR(got.le90, want.le90, METRES);
      // Reads ecefX and the two fields that follow it as a three-element array, to compare against
      // the reference ECEF vector.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR((&got.ecefX)[k], want.ecef[k], METRES);
      for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
          // Covariances are compared relatively because their entries span many orders of
          // magnitude.
          expectRelative(got.ecefCovariance(r, c), want.covariance(r, c), 1e-7);
          expectRelative(got.enuCovariance(r, c), want.enuCovariance(r, c), 1e-7);
        }
      }
      // The ErrorCoordinate entry points must reproduce the I2GResult exactly; without an
      // override, the plain imageToGround call is used.
      const zel::ErrorCoordinate e = override ? m.imageToGroundOverrideHeight(p, true, h)
                                              : m.imageToGround(p);
      EXPECT_EQ(e.lat, got.latitude);
      EXPECT_EQ(e.ce, got.ce90);
    }
  }
  // At least 400 of the 450 points (3 cameras × 150) must be solved, so the test cannot pass by
  // having both implementations fail.
  EXPECT_GT(solved, 400);
}

TEST(GeolocationEquivalence, GroundPointsFarOffTheImageMatchTheMatrixImplementation) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> pixel(-3000, 4000);
  std::uniform_real_distribution<double> height(-3000, 6000);
  // An identity image covariance is passed to our calcGroundPoint; the reference call takes none.
  Matrix imageCovariance(3, 3);
  imageCovariance = 0.0;
  imageCovariance(1, 1) = imageCovariance(2, 2) = imageCovariance(3, 3) = 1.0;
  int solved = 0;
  for (Built& b : models()) {
    TAV& m = *b.model;
    for (int i = 0; i < 60; ++i) {
      // Lines and samples are drawn far outside the 1000-pixel image, so many rays are expected to
      // fail.
      const double line = pixel(random), sample = pixel(random), h = m.HEIGHT_OFF + height(random);
      SCOPED_TRACE(::testing::Message()
                   << "line " << line << " sample " << sample << " height " << h);
      double X1 = 0, Y1 = 0, Z1 = 0, X2 = 0, Y2 = 0, Z2 = 0;
      Matrix covariance1, covariance2;
      const bool want =
          reference::calcGroundPoint(m, line, sample, h, 3.0, X1, Y1, Z1, covariance1);
      const bool got =
          m.calcGroundPoint(line, sample, imageCovariance, h, 3.0, X2, Y2, Z2, covariance2, 0.0);
      // Success and failure must agree for every point before the values are compared.
      ASSERT_EQ(got, want);
      if (!want) continue;
      ++solved;
      EXPECT_NEAR(X2, X1, METRES);
      EXPECT_NEAR(Y2, Y1, METRES);
      EXPECT_NEAR(Z2, Z1, METRES);
      for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) expectRelative(covariance2(r, c), covariance1(r, c), 1e-7);
      }
    }
  }
  // More than 150 of the 180 points (3 × 60) must still solve.
  EXPECT_GT(solved, 150);
}

TEST(GeolocationEquivalence, BatchAnswersEqualSingleCalls) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> pixel(0, 999);
  for (Built& b : models()) {
    TAV& m = *b.model;
    std::vector<zel::PixelCoordinate> pixels;
    std::vector<double> heights;
    for (int i = 0; i < 60; ++i) {
      pixels.emplace_back(pixel(random), pixel(random));
      // A NaN height means "use the posts"; every third point takes it, and the loop below then
      // compares that point with plain imageToGround.
      heights.push_back(i % 3 == 0 ? std::nan("") : m.HEIGHT_OFF + 10 * i);
    }
    pixels.emplace_back(-1e7, 5);  // far outside: no post, a failure in place
    heights.push_back(std::nan(""));
    std::vector<std::string> errors;
    const std::vector<zel::ErrorCoordinate> batch =
        m.imageToGroundOverrideHeight(pixels, heights, &errors);
    ASSERT_EQ(batch.size(), pixels.size());
    // Skips the last point, which is expected to fail.
    for (size_t i = 0; i + 1 < pixels.size(); ++i) {
      const zel::ErrorCoordinate one = std::isnan(heights[i])
                                           ? m.imageToGround(pixels[i])
                                           : m.imageToGroundOverrideHeight(pixels[i], true, heights[i]);
      EXPECT_EQ(batch[i].lat, one.lat);
      EXPECT_EQ(batch[i].lon, one.lon);
      EXPECT_EQ(batch[i].elev, one.elev);
      EXPECT_EQ(batch[i].ce, one.ce);
      EXPECT_EQ(batch[i].le, one.le);
      EXPECT_EQ(errors[i], "");
    }
    EXPECT_TRUE(std::isnan(batch.back().lat));
    EXPECT_NE(errors.back().find("Could not find a post"), std::string::npos) << errors.back();

    std::vector<zel::DecimalCoordinate> grounds;
    for (const zel::ErrorCoordinate& e : batch) grounds.emplace_back(e.lat, e.lon, e.elev);
    // Drops the failed last point, so ground-to-image only receives real answers.
    grounds.pop_back();
    const std::vector<zel::PixelCoordinate> back = m.groundToImage(grounds);
    for (size_t i = 0; i < grounds.size(); ++i) {
      const zel::PixelCoordinate one = m.groundToImage(grounds[i]);
      EXPECT_EQ(back[i].x, one.x);
      EXPECT_EQ(back[i].y, one.y);
      // The round trip back to the original pixel must land within a thousandth of a pixel.
      EXPECT_NEAR(back[i].x, pixels[i].x, 1e-3);
      EXPECT_NEAR(back[i].y, pixels[i].y, 1e-3);
    }
  }
}

TEST(GeolocationEquivalence, GroundToImageAndPartialsMatchTheMatrixImplementation) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (Built& b : models()) {
    TAV& m = *b.model;
    for (int i = 0; i < 300; ++i) {
      // Ground points stay within 0.8 of each normalising scale around the offsets, inside the
      // RPC's normalised range.
      const zel::DecimalCoordinate g(m.LAT_OFF + 0.8 * m.LAT_SCALE * unit(random),
                                     m.LONG_OFF + 0.8 * m.LONG_SCALE * unit(random),
                                     m.HEIGHT_OFF + 0.8 * m.HEIGHT_SCALE * unit(random));
      // The reference returns a full-image pixel, which full2chip converts so it can be compared
      // with our chip pixel.
      const zel::PixelCoordinate want = m.full2chip(reference::groundToFullImage(m, g));
      const zel::PixelCoordinate got = m.groundToImage(g);
      EXPECT_NEAR(got.x, want.x, PIXELS);
      EXPECT_NEAR(got.y, want.y, PIXELS);

      const RowVector ecef = m.calcECEF(g);
      const std::vector<double> wantPartials = reference::computeGroundPartials(m, ecef);
      const std::vector<double> gotPartials = m.computeGroundPartials(ecef);
      ASSERT_EQ(gotPartials.size(), 6u);
      for (int k = 0; k < 6; ++k) expectRelative(gotPartials[k], wantPartials[k], 1e-9);

      // The linearisation at an estimate near the ground (ECEF feet).
      RowVector estimate = ecef * TAV::FT_PER_M;
      // Moves each coordinate of the estimate by up to ±300 ft, so the linearisation is tested
      // slightly off the ground point.
      for (int k = 1; k <= 3; ++k) estimate(k) += 300 * unit(random);
      Matrix A1, B1, A2, B2;
      RowVector F1, F2;
      double az1 = 0, el1 = 0, az2 = 0, el2 = 0;
      // Line and sample fall between 100 and 900.
      const double line = 500 + 400 * unit(random), sample = 500 + 400 * unit(random);
      reference::calculateA_B_F_az_el(m, line, sample, 1000, estimate, A1, B1, F1, az1, el1);
      m.calculateA_B_F_az_el(line, sample, 1000, estimate, A2, B2, F2, az2, el2);
      for (int r = 1; r <= 3; ++r) {
        expectRelative(F2(r), F1(r), 1e-9);
        for (int c = 1; c <= 3; ++c) {
          expectRelative(A2(r, c), A1(r, c), 1e-12);
          expectRelative(B2(r, c), B1(r, c), 1e-9);
        }
      }
      EXPECT_NEAR(az2, az1, 1e-9);
      EXPECT_NEAR(el2, el1, 1e-9);
    }
  }
}

TEST(GeolocationEquivalence, UnweightedSolutionAndMensurationMatchTheMatrixImplementation) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> pixel(100, 900);
  std::uniform_real_distribution<double> lean(-20, 20);
  for (Built& b : models()) {
    TAV& m = *b.model;
    for (int i = 0; i < 40; ++i) {
      // The reference takes the full-image line and sample as (y, x); ours takes the
      // PixelCoordinate itself.
      const zel::PixelCoordinate full = m.chip2full(zel::PixelCoordinate(pixel(random), pixel(random)));
      double X1 = 0, Y1 = 0, Z1 = 0, e1 = 0, X2 = 0, Y2 = 0, Z2 = 0, e2 = 0;
      const bool want = reference::calcGroundPointNoProp(m, full.y, full.x, m.HEIGHT_OFF + 50, X1,
                                                         Y1, Z1, e1);
      const bool got = m.calcGroundPointNoProp(full, m.HEIGHT_OFF + 50, X2, Y2, Z2, e2, 0.0);
      ASSERT_EQ(got, want);
      EXPECT_NEAR(X2, X1, METRES);
      EXPECT_NEAR(Y2, Y1, METRES);
      EXPECT_NEAR(Z2, Z1, METRES);
      EXPECT_NEAR(e2, e1, 1e-9);

      // An upright object 5 to 45 m tall: its top imaged where the point above its base is.
      const zel::PixelCoordinate base(pixel(random), pixel(random));
      const zel::ErrorCoordinate g = m.imageToGround(base);
      const double tall = 25 + lean(random);
      const zel::PixelCoordinate top =
          m.groundToImage(zel::DecimalCoordinate(g.lat, g.lon, g.elev + tall));
      SCOPED_TRACE(::testing::Message() << "base " << base.x << ", " << base.y);
      const double height = m.getHeightOffsetBaseToTop(base, top);
      // The line of sight's iteration now starts at the top's ground point
      // rather than at the ground point of chip pixel (0, 0); it stops within
      // 1 mm of the line either way, so heights may move by less than 1 mm.
      EXPECT_NEAR(height, reference::heightBaseToTop(m, base, top), 1e-3);
      // The recovered height must be within 5 cm of the height used to place the top.
      EXPECT_NEAR(height, tall, 0.05);

      zel::PixelCoordinate fullTop = m.chip2full(top);
      // The locus iteration starts from latitude 0, longitude 0 at HEIGHT_OFF, with a tolerance of
      // 0.001; convergence receives the method's convergence output.
      zel::DecimalCoordinate ground(0, 0, m.HEIGHT_OFF);
      double convergence = 0;
      const zel::ECEFRay gotRay = m.getImagingLocus(fullTop, ground, 0.001, convergence);
      const zel::ECEFRay wantRay = reference::imagingLocus(m, fullTop, m.HEIGHT_OFF);
      for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(gotRay.direction(k), wantRay.direction(k), 1e-9);
        // The point is compared relatively because its coordinates are large; the direction is
        // compared with an absolute 1e-9.
        expectRelative(gotRay.point(k), wantRay.point(k), 1e-9);
      }
    }
  }
}

}  // namespace
