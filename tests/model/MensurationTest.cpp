// Height mensuration on synthetic scenes with known truth: a vertical object
// of known height, its shadow under the sun at the image time, seen by one
// or two fitted frame cameras.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <memory>
#include <stdexcept>

#include "geodesy/CommonModel.h"
#include "model/TAV.h"
#include "support/SyntheticProduct.h"

namespace {

// DEG converts degrees to radians. It is used both for the CommonModel calls, which take radians,
// and for the trigonometry on latitudes and longitudes given in degrees.
constexpr double DEG = M_PI / 180;
// Fourteen fixed-width digits (year, month, day, hour, minute, second), as DateParsing reads them.
// Object passes the same fields (2020, 6, 21, 16, 0, 0) to calSunAngles, so the two must change
// together.
const char* IMAGE_TIME = "20200621160000";  // about 08:10 local solar time at 117 W

// Every scene shares the same height, focal length, terrain base, post spacing and image time;
// only the camera position and the east slope vary. Models of the same date therefore see the same
// sun.
testsupport::SceneOptions sceneFrom(double cameraLat, double cameraLon, double eastSlope = 0) {
  testsupport::SceneOptions o;
  o.cameraLat = cameraLat;
  o.cameraLon = cameraLon;
  o.cameraHeight = 600000;
  o.focalLength = 600000;
  o.terrain.base = 250;
  o.terrain.eastSlope = eastSlope;
  o.postSpacing = 10;
  o.searchRadius = 40;
  o.dateTime = IMAGE_TIME;
  return o;
}

// The model is filled in after the product exists, because it is built from the product's bytes.
struct Scene {
  testsupport::SyntheticProduct product;
  std::unique_ptr<TAV> model;
};

// Built once, on first use, and shared by the tests. Tests that change model state (sensor angles,
// date, sun angles) work on a copy so that later tests still see the model as built.
Scene& fromSouth() {
  static Scene scene = [] {
    Scene s{testsupport::makeSyntheticProduct(sceneFrom(32.5, -117.0)), nullptr};
    s.model = testsupport::buildModel(s.product.bytes);
    return s;
  }();
  return scene;
}

// A second camera, east of the target at longitude -117. It gives the second image for the
// two-image measurements of the same scene.
Scene& fromEast() {
  static Scene scene = [] {
    Scene s{testsupport::makeSyntheticProduct(sceneFrom(35.2, -114.2)), nullptr};
    s.model = testsupport::buildModel(s.product.bytes);
    return s;
  }();
  return scene;
}

// A plain 3-vector for ECEF arithmetic in metres, kept apart from the model's RowVector.
struct Vec {
  double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }

// geodeticToECEF takes longitude before latitude, both in radians, with the height in metres.
Vec ecef(double lat, double lon, double h) {
  Vec p{};
  CommonModel::geodeticToECEF(lon * DEG, lat * DEG, h, true, p.x, p.y, p.z);
  return p;
}

// Inverse of ecef that keeps only the height; the shadow search below needs nothing else.
double heightOf(Vec p) {
  double lon = 0, lat = 0, h = 0;
  CommonModel::ecefTogeodetic(p.x, p.y, p.z, true, lon, lat, h);
  return h;
}

// A vertical object of height `height` standing at (lat, lon) on the terrain,
// and where its base, top and shadow tip image in a scene.
struct Object {
  Vec base, top, shadow;

  // The object is placed on the terrain of product p. Because both scenes in a test share their
  // terrain settings, the same object serves both images.
  Object(const testsupport::SyntheticProduct& p, double lat, double lon, double height) {
    const double ground = p.options.terrain.heightAt(lat, lon);
    base = ecef(lat, lon, ground);
    // The ellipsoid normal at the geodetic latitude, so top lies straight above base along the
    // local vertical.
    const Vec up{std::cos(lat * DEG) * std::cos(lon * DEG),
                 std::cos(lat * DEG) * std::sin(lon * DEG), std::sin(lat * DEG)};
    top = base + height * up;
    // The sun at the image time, as east-north-up, turned into ECEF axes.
    double azimuth = 0, elevation = 0;
    // Angles come back in degrees. The east/north weights below show the azimuth is counted from
    // north toward east.
    CommonModel::calSunAngles(2020, 6, 21, 16, 0, 0, lat, lon, azimuth, elevation);
    const Vec east{-std::sin(lon * DEG), std::cos(lon * DEG), 0};
    const Vec north{-std::sin(lat * DEG) * std::cos(lon * DEG),
                    -std::sin(lat * DEG) * std::sin(lon * DEG), std::cos(lat * DEG)};
    // A unit vector pointing from the ground toward the sun.
    const Vec sun = (std::sin(azimuth * DEG) * std::cos(elevation * DEG)) * east +
                    (std::cos(azimuth * DEG) * std::cos(elevation * DEG)) * north +
                    std::sin(elevation * DEG) * up;
    // The shadow tip: down the sun ray from the top to the (flat) ground.
    double lo = 0, hi = 10 * height / std::sin(elevation * DEG);
    // Bisection on the distance down the ray from the top: lo stays above the base's height and hi
    // at or below it. For 80 m at a 30 degree elevation the slant length is 160 m, so hi starts at
    // 1600 m. After 200 halvings the bracket is far below double precision.
    for (int i = 0; i < 200; ++i) {
      const double mid = (lo + hi) / 2;
      (heightOf(top + (-mid) * sun) > ground ? lo : hi) = mid;
    }
    // The tip lies on the horizontal surface at the base's terrain height, not on sloped terrain.
    shadow = top + (-(lo + hi) / 2) * sun;
  }
};

// The camera gives full-image line and sample, which are moved into the chip. PixelCoordinate
// takes the sample (x) first, then the line (y).
zel::PixelCoordinate chipPixel(const Scene& scene, Vec p) {
  double line = 0, sample = 0;
  scene.product.camera.project({p.x, p.y, p.z}, line, sample);
  return zel::PixelCoordinate(scene.product.chipSample(sample), scene.product.chipLine(line));
}

// One percent of the height, never less than 0.2 m: 5 m gives 0.2, 80 m gives 0.8, 300 m gives 3.
double tolerance(double height) { return std::max(0.01 * height, 0.2); }

}  // namespace

TEST(Mensuration, OneImageMeasurementsRecoverKnownHeights) {
  Scene& scene = fromSouth();
  ASSERT_TRUE(scene.model->getIsInitialized());
  for (double height : {5.0, 20.0, 80.0, 300.0}) {
    SCOPED_TRACE(height);
    // The object stands just east of the scene centre, so its shadow and top stay inside the chip
    // for every height tried.
    const Object object(scene.product, 35.0, -116.996, height);
    const zel::PixelCoordinate base = chipPixel(scene, object.base);
    const zel::PixelCoordinate top = chipPixel(scene, object.top);
    const zel::PixelCoordinate shadow = chipPixel(scene, object.shadow);
    // A point outside the chip would make the measurement meaningless, so the test stops instead
    // of comparing heights.
    for (const zel::PixelCoordinate& p : {base, top, shadow}) {
      ASSERT_TRUE(p.x > 0 && p.x < 999 && p.y > 0 && p.y < 999) << p.x << " " << p.y;
    }
    EXPECT_NEAR(scene.model->getHeightOffsetBaseToTop(base, top), height, tolerance(height));
    EXPECT_NEAR(scene.model->getHeightOffsetBaseToShadowTip(base, shadow), height,
                tolerance(height));
    const zel::DecimalCoordinate topAndHeight =
        scene.model->getHeightOffsetTopToShadowTip(top, shadow);
    EXPECT_NEAR(topAndHeight.elev, height, tolerance(height));
    // Latitude and longitude of the object's top, that is of its base.
    EXPECT_LT(zel::DecimalCoordinate::distance(35.0, -116.996, topAndHeight.lat, topAndHeight.lon),
              tolerance(height));
  }
}

// The base is always measured in the first image; the top or shadow tip is measured in the second,
// through the other model passed in.
TEST(Mensuration, TwoImageMeasurementsRecoverKnownHeights) {
  Scene& first = fromSouth();
  Scene& second = fromEast();
  ASSERT_TRUE(second.model->getIsInitialized());
  for (double height : {5.0, 20.0, 80.0, 300.0}) {
    SCOPED_TRACE(height);
    const Object object(first.product, 35.0, -116.996, height);
    const zel::PixelCoordinate base = chipPixel(first, object.base);
    const zel::PixelCoordinate topInSecond = chipPixel(second, object.top);
    const zel::PixelCoordinate shadowInSecond = chipPixel(second, object.shadow);
    // The top-to-shadow case takes its top from the first image and its shadow from the second.
    const zel::PixelCoordinate top = chipPixel(first, object.top);
    EXPECT_NEAR(first.model->getHeightOffsetBaseToTop(base, second.model.get(), topInSecond),
                height, tolerance(height));
    EXPECT_NEAR(
        first.model->getHeightOffsetBaseToShadowTip(base, second.model.get(), shadowInSecond),
        height, tolerance(height));
    EXPECT_NEAR(
        first.model->getHeightOffsetTopToShadowTip(top, second.model.get(), shadowInSecond).elev,
        height, tolerance(height));
  }
}

TEST(Mensuration, BaseToTopOnSlopedTerrain) {
  const testsupport::SyntheticProduct product =
      testsupport::makeSyntheticProduct(sceneFrom(32.5, -117.0, 0.04));
  // The product is copied into the Scene, so the model and the product it was built from stay
  // together.
  Scene scene{product, testsupport::buildModel(product.bytes)};
  for (double height : {5.0, 60.0, 300.0}) {
    const Object object(scene.product, 34.999, -117.001, height);
    EXPECT_NEAR(scene.model->getHeightOffsetBaseToTop(chipPixel(scene, object.base),
                                                      chipPixel(scene, object.top)),
                height, tolerance(height))
        << height;
  }
}

// Identical base and top pixels give zero height. Passing this same model as the other model must
// give exactly the one-image answer, hence EXPECT_EQ, not a tolerance.
TEST(Mensuration, SamePixelGivesZeroAndOtherModelEqualToThisOneAgrees) {
  TAV& model = *fromSouth().model;
  const zel::PixelCoordinate p(400.5, 512.25), q(420, 470);
  EXPECT_NEAR(model.getHeightOffsetBaseToTop(p, p), 0, 1e-3);
  EXPECT_NEAR(model.getHeightOffsetBaseToShadowTip(p, p), 0, 1e-3);
  EXPECT_EQ(model.getHeightOffsetBaseToTop(p, &model, q), model.getHeightOffsetBaseToTop(p, q));
  EXPECT_EQ(model.getHeightOffsetBaseToShadowTip(p, &model, q),
            model.getHeightOffsetBaseToShadowTip(p, q));
}

TEST(Mensuration, DefaultSensorDirectionComesFromTheCamera) {
  Scene& scene = fromSouth();
  TAV& model = *scene.model;
  // The direction from the scene centre to the camera, in east-north-up.
  const productkit::Vec3 c = scene.product.camera.centre;
  // The scene centre at the terrain base height of 250 m.
  const Vec g = ecef(35, -117, 250);
  const Vec v{c.x - g.x, c.y - g.y, c.z - g.z};
  const double lat = 35 * DEG, lon = -117 * DEG;
  // Rows of the ECEF-to-east-north-up rotation at latitude 35, longitude -117, applied to the
  // vector from ground to camera.
  const double east = -std::sin(lon) * v.x + std::cos(lon) * v.y;
  const double north = -std::sin(lat) * std::cos(lon) * v.x - std::sin(lat) * std::sin(lon) * v.y +
                       std::cos(lat) * v.z;
  const double up = std::cos(lat) * std::cos(lon) * v.x + std::cos(lat) * std::sin(lon) * v.y +
                    std::sin(lat) * v.z;
  // deltaAngle compares azimuths across the wrap. The model's angles are in radians, like atan2.
  EXPECT_NEAR(TAV::deltaAngle(model.sensorAzimuth, std::atan2(east, north)), 0, 2e-3);
  EXPECT_NEAR(model.sensorElevation, std::atan2(up, std::hypot(east, north)), 2e-3);

  // Without it (azimuth 0, elevation 0: the northern horizon) the one-image
  // top-to-shadow measurement is far off.
  TAV blind(model);
  blind.setSensorAzimuth(0);
  blind.setSensorElevation(0);
  EXPECT_EQ(blind.sensorAzimuth, 0);
  const Object object(scene.product, 35.0, -116.996, 80);
  const double wrong = blind
                           .getHeightOffsetTopToShadowTip(chipPixel(scene, object.top),
                                                          chipPixel(scene, object.shadow))
                           .elev;
  EXPECT_GT(std::fabs(wrong - 80), 10);
}

TEST(Mensuration, DateParsing) {
  TAV& model = *fromSouth().model;
  TAV copy(model);
  int y = -1, mo = -1, d = -1, h = -1, mi = -1, s = -1;
  copy.imageDateTime = "19700101000000";
  copy.parseDateString(y, mo, d, h, mi, s);
  EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({1970, 1, 1, 0, 0, 0}));
  copy.imageDateTime = "20200621161530";
  copy.parseDateString(y, mo, d, h, mi, s);
  EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2020, 6, 21, 16, 15, 30}));
  // Seven digits: year, month and the day from one character, then the hour
  // starts beyond the end.
  copy.imageDateTime = "1999123";
  // Reset to -1, so the checks can tell which fields were written before the throw.
  y = mo = d = h = -1;
  // year, month and day are written before the failure and the hour is not, so the fields are
  // parsed in order and the first one past the end stops the parse.
  EXPECT_THROW(copy.parseDateString(y, mo, d, h, mi, s), std::out_of_range);
  EXPECT_EQ(y, 1999);
  EXPECT_EQ(mo, 12);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(h, -1);
  // A field starting exactly at the end reads 0.
  copy.imageDateTime = "19991231";
  EXPECT_THROW(copy.parseDateString(y, mo, d, h, mi, s), std::out_of_range);
  EXPECT_EQ(h, 0);
  zel::ErrorCoordinate g(35, -117, 250);
  // getVectorToSun takes its date from imageDateTime, so a bad date fails it too.
  EXPECT_THROW(copy.getVectorToSun(g), std::out_of_range);
}

TEST(Mensuration, DirectionsAtTheOrigin) {
  TAV& model = *fromSouth().model;
  zel::ErrorCoordinate origin(0, 0, 0);
  // At latitude 0, longitude 0, elevation 90 (degrees) points along +X, the local up; azimuth 0 at
  // elevation 0 points north, along +Z.
  const RowVector up = model.getVectorFromGroundToObject(origin, 0, 90);
  EXPECT_NEAR(up(1), 1, 1e-8);
  EXPECT_NEAR(up(2), 0, 1e-8);
  EXPECT_NEAR(up(3), 0, 1e-8);
  const RowVector north = model.getVectorFromGroundToObject(origin, 0, 0);
  EXPECT_NEAR(north(1), 0, 1e-8);
  EXPECT_NEAR(north(2), 0, 1e-8);
  EXPECT_NEAR(north(3), 1, 1e-8);
  // The sun: updates the model's angles.
  TAV copy(model);
  zel::ErrorCoordinate scene(35, -117, 250);
  const RowVector sun = copy.getVectorToSun(scene);
  double azimuth = 0, elevation = 0;
  CommonModel::calSunAngles(2020, 6, 21, 16, 0, 0, 35, -117, azimuth, elevation);
  // Exact equality holds because the model uses the same date fields and the same ground latitude
  // and longitude as this call.
  EXPECT_EQ(copy.sunAzimuth, azimuth);
  EXPECT_EQ(copy.sunElevation, elevation);
  EXPECT_NEAR(std::sqrt(DotProduct(sun, sun)), 1, 1e-12);
}

TEST(Mensuration, ImagingLocusIsTheLineOfSight) {
  TAV& model = *fromSouth().model;
  zel::PixelCoordinate full = model.chip2full(zel::PixelCoordinate(300, 700));
  zel::DecimalCoordinate ground(35, -117, 250);
  // Starts at -1, so the checks show the call wrote it.
  double convergence = -1;
  const zel::ECEFRay ray = model.getImagingLocus(full, ground, 0.001, convergence);
  EXPECT_GE(convergence, 0);
  EXPECT_LE(convergence, 0.001);
  // Points 2 km before and 3 km beyond the ray origin project back to the same full-image pixel,
  // so the ray is the line of sight and not just a point on it.
  for (double along : {-2000.0, 0.0, 3000.0}) {
    const RowVector p = ray.point + ray.direction * along;
    double lon = 0, lat = 0, h = 0;
    CommonModel::ecefTogeodetic(p(1), p(2), p(3), true, lon, lat, h);
    const zel::PixelCoordinate seen =
        model.groundToFullImage(zel::DecimalCoordinate(lat / DEG, lon / DEG, h));
    EXPECT_NEAR(seen.x, full.x, 0.01) << along;
    EXPECT_NEAR(seen.y, full.y, 0.01) << along;
  }
  // With a tolerance no step can meet, the iteration stops when its step no
  // longer shrinks and reports the step before.
  double stalled = -1;
  model.getImagingLocus(full, ground, -1.0, stalled);
  EXPECT_GE(stalled, 0);
  EXPECT_LT(stalled, 0.001);
}

// At the image time of this product the sun is below the horizon (about
// 00:10 local solar time): there is no shadow, and every shadow measurement
// says so instead of answering a height.
TEST(Mensuration, ShadowMeasurementsAtNightFail) {
  testsupport::SceneOptions o = sceneFrom(32.5, -117.0);
  // 08:00 UTC on the same day, with the camera and terrain unchanged.
  o.dateTime = "20200621080000";
  const testsupport::SyntheticProduct product = testsupport::makeSyntheticProduct(o);
  const std::unique_ptr<TAV> model = testsupport::buildModel(product.bytes);
  ASSERT_TRUE(model->getIsInitialized());
  // The other model is in daylight, so any failure in the two-image cases comes from this model's
  // sun.
  TAV* other = fromSouth().model.get();
  const zel::PixelCoordinate a(480, 500), b(500, 520);
  const std::vector<std::pair<std::string, std::function<void()>>> measurements = {
      {"base to shadow", [&] { model->getHeightOffsetBaseToShadowTip(a, b); }},
      {"base to shadow, two images", [&] { model->getHeightOffsetBaseToShadowTip(a, other, b); }},
      {"top to shadow", [&] { model->getHeightOffsetTopToShadowTip(a, b); }},
      {"top to shadow, two images", [&] { model->getHeightOffsetTopToShadowTip(a, other, b); }}};
  for (const auto& [name, measure] : measurements) {
    SCOPED_TRACE(name);
    try {
      measure();
      ADD_FAILURE() << "a height was answered with the sun at " << model->sunElevation
                    << " degrees";
    } catch (BaseException* e) {
      // The exception is thrown as a pointer and deleted here. Its message is read through the
      // static BaseException::what(), not through the deleted object.
      delete e;
      EXPECT_NE(std::string(BaseException::what()).find("the sun is at or below the horizon"),
                std::string::npos)
          << BaseException::what();
    }
    // sunElevation is already stored when the measurement throws.
    EXPECT_LT(model->sunElevation, 0);
  }
  // The same scene in daylight measures.
  EXPECT_NO_THROW(fromSouth().model->getHeightOffsetBaseToShadowTip(a, b));
}
