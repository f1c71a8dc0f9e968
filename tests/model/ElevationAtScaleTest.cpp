// Elevation posts at scale: the memory bound on a model build, the
// roughness slope on crowded layouts, and edits made through the segment
// accessor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "model/TAV.h"
#include "productkit/ChipRecord.h"
#include "productkit/ElevationPayload.h"
#include "support/NitfBuilder.h"
#include "support/ProductFixtures.h"
#include "support/SyntheticProduct.h"

namespace {

std::string productWith(const std::string& desshf, const std::string& payload) {
  testsupport::NitfFile file = testsupport::minimalProduct();
  file.dataExtensions = {{"TAV001", desshf, payload}};
  return testsupport::buildNitf(file);
}

TEST(ModelBuildBound, SmallFileOfManyPostsIsNotBuildable) {
  // A 213 kB payload of gzip'd zeros: 24.4 M posts at pixel (0, 0).
  const std::string hostile = productWith(testsupport::form2Desshf(), testsupport::gzipOfZeros(24400000u * 9));
  ASSERT_LT(hostile.size(), 250000u);
  const auto refused = testsupport::buildModel(hostile);
  EXPECT_FALSE(refused->getIsInitialized());
  EXPECT_EQ(refused->getElevationSegmentDataCount(), 0);

  // The same file with a million posts is within the bound and builds.
  const std::string honest = productWith(testsupport::form2Desshf(), testsupport::gzipOfZeros(1000000u * 9));
  const auto built = testsupport::buildModel(honest);
  ASSERT_TRUE(built->getIsInitialized());
  ASSERT_EQ(built->getElevationSegmentDataCount(), 1);
  EXPECT_EQ(built->getElevationSegmentData(0)->points.size(), 1000000u);
}

TEST(ModelBuildBound, NoCompressionAndFailedInflationKeepTheirMeaning) {
  std::vector<productkit::Post> posts = {{10, 20, 300, 5, 6}, {11, 22, 310, 5, 6}};
  const std::string records = productkit::form2Records(posts);
  const auto nc = testsupport::buildModel(productWith(testsupport::form2Desshf("NC"), records));
  ASSERT_TRUE(nc->getIsInitialized());
  EXPECT_EQ(nc->getElevationSegmentData(0)->points.size(), 2u);
  EXPECT_EQ(nc->elevationFormat, "1.12");
  // Not a gzip stream: uninitialised, the form 2 segment kept without posts.
  const auto bad = testsupport::buildModel(productWith(testsupport::form2Desshf(), records));
  EXPECT_FALSE(bad->getIsInitialized());
  ASSERT_EQ(bad->getElevationSegmentDataCount(), 1);
  EXPECT_TRUE(bad->getElevationSegmentData(0)->points.empty());
}

using testsupport::post;

// The slope percentile over every pair, as specified.
double everyPairSlope90(ElevationSegmentData& s, double gsd) {
  std::vector<double> slopes;
  const auto& p = s.points;
  for (size_t i = 0; i < p.size(); ++i) {
    for (size_t j = i + 1; j < p.size(); ++j) {
      const double g = std::hypot(p[i].row - p[j].row, p[i].column - p[j].column) * gsd;
      if (g > 0 && g <= 60.0)
        slopes.push_back(std::fabs(p[i].elevation / 10 - p[j].elevation / 10) / g);
    }
  }
  if (slopes.empty()) return 0;
  const size_t k = static_cast<size_t>(s.round(0.9 * static_cast<double>(slopes.size())));
  std::nth_element(slopes.begin(), slopes.begin() + static_cast<long>(k - 1), slopes.end());
  return slopes[k - 1];
}

TEST(RoughnessSlope, CoLocatedPostsHaveNoSlope) {
  // A million posts on one pixel: every pair is discarded (g = 0).
  ElevationSegmentData s;
  s.points.assign(1000000, post(7, 9, 100));
  for (size_t i = 0; i < s.points.size(); i += 3) s.points[i].elevation = 250;
  EXPECT_EQ(s.computeSlope90(1.0), 0);
  // Plus one post 10 px away: a million pairs, a third of slope
  // (25 - 10) / 10 m and the others 0; still the exact percentile.
  s.points.push_back(post(7, 19, 100));
  EXPECT_DOUBLE_EQ(s.computeSlope90(1.0), 1.5);
}

TEST(RoughnessSlope, CrowdedLayoutsUseADeterministicSample) {
  // A post on every pixel of 100 x 100 with gsd 1 m: about 10^8 candidate
  // pairs, past the exact budget. The sample's answer lies between the 88th
  // and 92nd percentiles of all pairs, and is the same every time.
  ElevationSegmentData s;
  std::mt19937 random(17);
  for (int r = 0; r < 100; ++r)
    for (int c = 0; c < 100; ++c)
      s.points.push_back(post(r, c, 1000 + 3 * r + static_cast<double>(random() % 40)));
  const double sampled = s.computeSlope90(1.0);
  long long below = 0, total = 0;
  const auto& p = s.points;
  for (size_t i = 0; i < p.size(); ++i) {
    for (size_t j = i + 1; j < p.size(); ++j) {
      const int dr = p[i].row - p[j].row, dc = p[i].column - p[j].column;
      const int squared = dr * dr + dc * dc;
      if (squared > 3600) continue;
      ++total;
      below += std::fabs(p[i].elevation / 10 - p[j].elevation / 10) / std::sqrt(squared) < sampled;
    }
  }
  const double rank = static_cast<double>(below) / static_cast<double>(total);
  EXPECT_GT(rank, 0.88);
  EXPECT_LT(rank, 0.92);
  EXPECT_EQ(ElevationSegmentData(s).computeSlope90(1.0), sampled);

  // Realistic spacing (a post every 10 px, 10 m) stays exact.
  ElevationSegmentData sparse;
  for (int r = 0; r < 100; ++r)
    for (int c = 0; c < 100; ++c)
      sparse.points.push_back(post(10 * r, 10 * c, 1000 + static_cast<double>(random() % 400)));
  EXPECT_EQ(sparse.computeSlope90(1.0), everyPairSlope90(sparse, 1.0));
}

TEST(ElevationEdits, PostsMovedThroughTheAccessorAreSeen) {
  auto m = testsupport::modelInCode(
      testsupport::sampleRpc(),
      testsupport::chipRecord(productkit::chipOf(100, 120, 10, 20, 1, 2000, 3000)), 100, 120);
  m->elevationFormat = "1.12";
  ElevationSegmentData s;
  s.searchRadius = 50;
  s.dataSource = DataSource::DTED_LEVEL_2;
  s.points = {post(40, 40, 250), post(10, 10, 100)};
  m->elevationSegments = {s};
  EXPECT_DOUBLE_EQ(m->getElevation(zel::PixelCoordinate(40, 40)), 250);

  // Move the second post onto the query pixel, in place.
  ElevationSegmentData* segment = m->getElevationSegmentData(0);
  segment->points[1].row = 40;
  segment->points[1].column = 41;
  segment->points[0].row = 90;
  EXPECT_DOUBLE_EQ(m->getElevation(zel::PixelCoordinate(41, 40)), 100);
}

}  // namespace
