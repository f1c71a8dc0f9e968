// Image to ground at a height and height accuracy the caller gives: no posts
// are needed, so every pixel of the image is answered, and the answers agree
// with GDAL's RPC transformer at that height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "internal/ExceptionText.h"
#include "model/TAV.h"
#include "support/SyntheticProduct.h"
#include "support/TestPaths.h"

namespace {

const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// An oblique camera; the chip is 1000 x 1000 pixels cut at (1500, 1500).
const testsupport::SyntheticProduct& obliqueProduct() {
  static const testsupport::SyntheticProduct product = [] {
    testsupport::SceneOptions o;
    o.cameraLat = 33.5;
    o.cameraHeight = 600000;
    o.focalLength = 550000;
    o.terrain.base = 400;
    return testsupport::makeSyntheticProduct(o);
  }();
  return product;
}

// The model of obliqueProduct with its posts cut down to those within 50
// pixels of the chip's centre: the chip's corners are far from every post.
std::unique_ptr<TAV> modelWithCentralPosts() {
  std::unique_ptr<TAV> model = testsupport::buildModel(obliqueProduct().bytes);
  ElevationSegmentData* segment = model->getElevationSegmentData(0);
  std::vector<ElevationPoint>& posts = segment->points;
  posts.erase(std::remove_if(posts.begin(), posts.end(),
                             [](const ElevationPoint& p) {
                               return std::abs(p.row - 500) > 50 || std::abs(p.column - 500) > 50;
                             }),
              posts.end());
  segment->postCount = static_cast<int>(posts.size());
  return model;
}

std::string messageOf(BaseException* e) {
  delete e;
  return zel::internal::baseExceptionMessage();
}

// The library's message of `query`, or "" when it succeeds.
template <typename Query>
std::string failureOf(Query query) {
  try {
    query();
  } catch (BaseException* e) {
    return messageOf(e);
  }
  return "";
}

// Pixels over the whole chip of 1000 x 1000, its outer edges included.
std::vector<zel::PixelCoordinate> pixelsAcrossTheChip() {
  std::vector<zel::PixelCoordinate> pixels;
  for (double y : {-0.5, 120.0, 500.0, 871.25, 999.5}) {
    for (double x : {-0.5, 250.0, 500.0, 763.5, 999.5}) pixels.emplace_back(x, y);
  }
  return pixels;
}

}  // namespace

// GDAL reads the product's RPC00B and answers at RPC_HEIGHT; its pixels are
// full-image pixels counted from the corner (chip + offset 1500 + 0.5).
TEST(ImageToGroundAtHeight, AgreesWithGdalAnywhereInTheImage) {
  if (!testsupport::haveCommand("gdaltransform")) GTEST_SKIP() << "gdal-bin not installed";
  const std::string path = testsupport::scratchPath("at_height.ntf");
  testsupport::writeWholeFile(path, obliqueProduct().bytes);
  std::unique_ptr<TAV> model = modelWithCentralPosts();
  const std::vector<zel::PixelCoordinate> pixels = pixelsAcrossTheChip();
  for (double height : {0.0, 400.0, 1250.0}) {
    std::ostringstream input;
    input.precision(17);
    for (const zel::PixelCoordinate& p : pixels) input << p.x + 1500.5 << " " << p.y + 1500.5 << "\n";
    const std::string inputPath = testsupport::scratchPath("at_height_points.txt");
    testsupport::writeWholeFile(inputPath, input.str());
    std::ostringstream command;
    command << "gdaltransform -rpc -to RPC_HEIGHT=" << height
            << " -to RPC_PIXEL_ERROR_THRESHOLD=0.000001 -to RPC_MAX_ITERATIONS=100 " << path
            << " < " << inputPath << " 2>&1";
    const std::string output = testsupport::runCommand(command.str());
    std::istringstream lines(output);
    for (const zel::PixelCoordinate& p : pixels) {
      double longitude = 0, latitude = 0, z = 0;
      ASSERT_TRUE(lines >> longitude >> latitude >> z) << output;
      const zel::ErrorCoordinate ours = model->imageToGroundAtHeight(p, height, 5.0);
      EXPECT_NEAR(ours.getLat(), latitude, 1e-8) << p.x << ", " << p.y << " at " << height;
      EXPECT_NEAR(ours.getLon(), longitude, 1e-8) << p.x << ", " << p.y << " at " << height;
      EXPECT_DOUBLE_EQ(ours.getElev(), height);
      EXPECT_GT(ours.getCE(), 0);
      EXPECT_GT(ours.getLE(), 0);
    }
  }
}

// The overriding call still looks the posts up for the height's accuracy and
// fails far from them; the call with a given accuracy does not.
TEST(ImageToGroundAtHeight, NeedsNoPosts) {
  std::unique_ptr<TAV> model = modelWithCentralPosts();
  const zel::PixelCoordinate corner(999.5, -0.5);
  EXPECT_NE(failureOf([&] { model->imageToGroundOverrideHeight(corner, true, 400.0); })
                .find("Could not find a post close enough"),
            std::string::npos);
  EXPECT_EQ(failureOf([&] { model->imageToGroundAtHeight(corner, 400.0, 3.0); }), "");
}

// With the posts' own height and accuracy it gives what the posts give, and
// a larger height accuracy widens LE90 (and CE90, the ray being oblique).
TEST(ImageToGroundAtHeight, PostsAccuracyGivesTheSameAnswer) {
  std::unique_ptr<TAV> model = modelWithCentralPosts();
  const zel::PixelCoordinate centre(500.25, 490.75);
  I2GResult posts = model->I2G(centre);
  const zel::ErrorCoordinate fromPosts = model->imageToGround(centre);
  const zel::ErrorCoordinate given =
      model->imageToGroundAtHeight(centre, posts.elevation, posts.elevationSigma);
  EXPECT_DOUBLE_EQ(given.getLat(), fromPosts.getLat());
  EXPECT_DOUBLE_EQ(given.getLon(), fromPosts.getLon());
  EXPECT_DOUBLE_EQ(given.getCE(), fromPosts.getCE());
  EXPECT_DOUBLE_EQ(given.getLE(), fromPosts.getLE());
  const zel::ErrorCoordinate wider =
      model->imageToGroundAtHeight(centre, posts.elevation, 4 * posts.elevationSigma);
  EXPECT_GT(wider.getLE(), 3 * fromPosts.getLE());
  EXPECT_GT(wider.getCE(), fromPosts.getCE());
}

TEST(ImageToGroundAtHeight, FailuresSayWhatIsWrong) {
  std::unique_ptr<TAV> model = modelWithCentralPosts();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    double x, y, height, sigma;
    const char* message;
  };
  const Case cases[] = {
      {NOT_A_NUMBER, 10, 400, 3, zel::internal::PIXEL_NOT_A_NUMBER},
      {10, NOT_A_NUMBER, 400, 3, zel::internal::PIXEL_NOT_A_NUMBER},
      {10, 10, NOT_A_NUMBER, 3, "The height is not a number"},
      {10, 10, infinity, 3, "The height is not a number"},
      {10, 10, 400, 0, "Invalid elevation accuracy"},
      {10, 10, 400, -2, "Invalid elevation accuracy"},
      {10, 10, 400, NOT_A_NUMBER, "Invalid elevation accuracy"},
      {10, 10, 400, infinity, "Invalid elevation accuracy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf([&] {
                model->imageToGroundAtHeight(zel::PixelCoordinate(c.x, c.y), c.height, c.sigma);
              }),
              c.message)
        << c.x << " " << c.y << " " << c.height << " " << c.sigma;
  }
  // A pixel that is not a number is named as such by the queries on posts too.
  const zel::PixelCoordinate nan(NOT_A_NUMBER, 500);
  EXPECT_EQ(failureOf([&] { model->imageToGround(nan); }), zel::internal::PIXEL_NOT_A_NUMBER);
  EXPECT_EQ(failureOf([&] { model->getElevation(nan); }), zel::internal::PIXEL_NOT_A_NUMBER);
  EXPECT_EQ(failureOf([&] { model->imageToGroundOverrideHeight(nan, true, 10); }),
            zel::internal::PIXEL_NOT_A_NUMBER);
}

// The batch answers each point as the single call does, with one height and
// accuracy for all or one per point, and reports a failing point in place.
TEST(ImageToGroundAtHeight, BatchMatchesSingleCalls) {
  std::unique_ptr<TAV> model = modelWithCentralPosts();
  std::vector<zel::PixelCoordinate> pixels = pixelsAcrossTheChip();
  pixels.emplace_back(NOT_A_NUMBER, 3);
  std::vector<double> heights, sigmas;
  for (size_t i = 0; i < pixels.size(); ++i) {
    heights.push_back(100.0 + 37 * i);
    sigmas.push_back(1.0 + 0.5 * i);
  }
  std::vector<std::string> errors;
  const auto each = model->imageToGroundAtHeight(pixels, heights, sigmas, &errors);
  const auto shared = model->imageToGroundAtHeight(pixels, {250.0}, {4.0});
  ASSERT_EQ(each.size(), pixels.size());
  ASSERT_EQ(errors.size(), pixels.size());
  for (size_t i = 0; i + 1 < pixels.size(); ++i) {
    const zel::ErrorCoordinate one = model->imageToGroundAtHeight(pixels[i], heights[i], sigmas[i]);
    EXPECT_EQ(errors[i], "");
    EXPECT_DOUBLE_EQ(each[i].getLat(), one.getLat());
    EXPECT_DOUBLE_EQ(each[i].getLon(), one.getLon());
    EXPECT_DOUBLE_EQ(each[i].getCE(), one.getCE());
    EXPECT_DOUBLE_EQ(each[i].getLE(), one.getLE());
    const zel::ErrorCoordinate atShared = model->imageToGroundAtHeight(pixels[i], 250.0, 4.0);
    EXPECT_DOUBLE_EQ(shared[i].getLat(), atShared.getLat());
    EXPECT_DOUBLE_EQ(shared[i].getLE(), atShared.getLE());
  }
  EXPECT_NE(errors.back().find("The pixel coordinate is not a number"), std::string::npos);
  EXPECT_TRUE(std::isnan(each.back().getLat()));

  model->imageToGroundAtHeight(pixels, {1.0, 2.0}, {4.0}, &errors);
  EXPECT_EQ(errors.front(), "one height for all points, or one per point");
  model->imageToGroundAtHeight(pixels, {1.0}, {4.0, 5.0}, &errors);
  EXPECT_EQ(errors.back(), "one height sigma for all points, or one per point");
}
