// make-product: synthetic products with known truth at and across the
// antimeridian, checked with GDAL's RPC transformer, and the refusal of a
// product whose RPC does not reproduce its camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "productkit/SyntheticScene.h"
#include "support/TestPaths.h"

namespace {

struct ToolRun {
  int status = 0;
  std::string out, err;
};

std::string scratch(const std::string& suffix) {
  static int count = 0;
  return testsupport::scratchPath("make-product-" + std::to_string(getpid()) + "-" +
                                  std::to_string(count++) + suffix);
}

ToolRun makeProduct(const std::string& arguments) {
  const std::string out = scratch(".out"), err = scratch(".err");
  const int status = std::system((std::string(VUZIZA_TOOL) + " make-product " + arguments + " >" +
                                  out + " 2>" + err + " </dev/null")
                                     .c_str());
  return {WEXITSTATUS(status), testsupport::readWholeFile(out), testsupport::readWholeFile(err)};
}

double valueOf(const std::string& listing, const std::string& key) {
  const size_t at = listing.find(key + ": ");
  return at == std::string::npos ? NAN : std::stod(listing.substr(at + key.size() + 2));
}

// "KEY=value" of gdalinfo's metadata listing.
double metadataValue(const std::string& listing, const std::string& key) {
  const size_t at = listing.find(key + "=");
  return at == std::string::npos ? NAN : std::stod(listing.substr(at + key.size() + 1));
}

// Longitude difference in (-180, 180].
double longitudeDifference(double a, double b) { return std::remainder(a - b, 360.0); }

struct TruthPoint {
  double x, y, lat, lon, height;
};

std::vector<TruthPoint> readTruth(const std::string& path) {
  std::ifstream in(path);
  std::vector<TruthPoint> points;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    TruthPoint p{};
    std::istringstream(line) >> p.x >> p.y >> p.lat >> p.lon >> p.height;
    points.push_back(p);
  }
  return points;
}

}  // namespace

// Scenes on, just short of and across the antimeridian (which used to fail
// with "terrain relief too large for 16-bit posts", or to write a product
// whose RPC missed its camera by 1,621 pixels), and one far from it.
TEST(MakeProduct, ScenesAtAndAcrossTheAntimeridianFitTheirCamera) {
  struct Scene {
    double lat, lon;
  } scenes[] = {{0, 179.999}, {0, 180}, {0, -180}, {-45, -179.9995}, {62, 179.9999}, {-33.9, 18.4}};
  const bool gdal =
      testsupport::haveCommand("gdaltransform") && testsupport::haveCommand("gdalinfo");
  for (const Scene& scene : scenes) {
    char where[64];
    std::snprintf(where, sizeof where, "--lat %g --lon %.4f", scene.lat, scene.lon);
    SCOPED_TRACE(where);
    const std::string product = scratch(".ntf"), truthFile = scratch(".truth");
    const ToolRun made = makeProduct(product + " --size 400 " + where + " --truth " + truthFile);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_LT(valueOf(made.out, "RPC fit max (pixels)"), productkit::MAX_FIT_RESIDUAL_PIXELS);
    EXPECT_NEAR(longitudeDifference(valueOf(made.out, "longitude"), scene.lon), 0, 0.01);
    const std::vector<TruthPoint> truth = readTruth(truthFile);
    ASSERT_EQ(truth.size(), 100u);
    // The scene is continuous: no jump of 360 degrees between neighbours.
    for (const TruthPoint& p : truth) {
      EXPECT_LT(std::fabs(longitudeDifference(p.lon, scene.lon)), 0.01) << p.x << " " << p.y;
    }
    if (!gdal) continue;

    // GDAL's RPC transformer on the file's RPC00B reaches the true ground
    // point of each chip pixel. GDAL does not apply ICHIPB: the chip's place
    // in the full image comes from its ICHIP_FI_ROW_11 / _COL_11, and GDAL's
    // pixel (0.5, 0.5) is the RPC's pixel (0, 0).
    const std::string info = testsupport::runCommand("gdalinfo " + product);
    const double rowOffset = metadataValue(info, "ICHIP_FI_ROW_11");
    const double columnOffset = metadataValue(info, "ICHIP_FI_COL_11");
    ASSERT_FALSE(std::isnan(rowOffset) || std::isnan(columnOffset)) << info;
    std::ostringstream pixels;
    pixels.precision(12);
    for (const TruthPoint& p : truth) {
      pixels << p.x + columnOffset + 0.5 << " " << p.y + rowOffset + 0.5 << " " << p.height << "\n";
    }
    const std::string input = scratch(".pixels");
    testsupport::writeWholeFile(input, pixels.str());
    std::istringstream ground(testsupport::runCommand(
        "gdaltransform -rpc -to RPC_PIXEL_ERROR_THRESHOLD=0.0001 " + product + " < " + input));
    for (const TruthPoint& p : truth) {
      double lon = 0, lat = 0, height = 0;
      ASSERT_TRUE(ground >> lon >> lat >> height);
      // The truth file holds ten digits: 2e-7 degrees, 2 cm at most.
      EXPECT_NEAR(lat, p.lat, 2e-7) << p.x << " " << p.y;
      EXPECT_NEAR(longitudeDifference(lon, p.lon), 0, 2e-7) << p.x << " " << p.y;
    }
  }
}

// The tool writes nothing when the fitted RPC misses its camera by more than
// a hundredth of a pixel: a wide-angle camera looking 2 degrees off nadir
// cannot be fitted that closely.
TEST(MakeProduct, AnRpcThatMissesItsCameraIsRefused) {
  const productkit::FrameCamera wide(35.0, -119.0, 500000, 35.0, -117.0, 300, 2000, 4000, 4000);
  const productkit::RpcFit poor = productkit::fitRpc(wide, -100, 900);
  EXPECT_GT(poor.maxResidual, 0.05);
  try {
    productkit::requireFit(poor);
    ADD_FAILURE() << "a fit " << poor.maxResidual << " pixels off was accepted";
  } catch (const std::runtime_error& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("misses the camera by up to 0.0"), std::string::npos) << text;
    EXPECT_NE(text.find("no product written"), std::string::npos) << text;
  }
  const productkit::FrameCamera narrow(35.0, -117.0, 500000, 35.0, -117.0, 300, 500000, 4000, 4000);
  EXPECT_NO_THROW(productkit::requireFit(productkit::fitRpc(narrow, -100, 900)));
}
