/*
 * Checks the public ways of getting a sensor model from a product file against each other. It
 * covers the scanning constructor (second argument false), the complete-reading constructor
 * (true), the bytes-based builder and the free ImageToGround call, and also covers the TAV and DES
 * detection helpers. Each test first writes a product into a scratch file through writeProduct,
 * because the constructors and ImageToGround take a path rather than bytes. Model equality is
 * checked exactly, field by field, so any drift between the two readers fails the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/TAV.h"
#include "nitf/NITF.h"
#include "productkit/ChipRecord.h"
#include "support/NitfBuilder.h"
#include "support/ProductFixtures.h"
#include "support/SyntheticProduct.h"
#include "support/TestPaths.h"

namespace {

// Writes the bytes to a scratch file named by name and returns its path, so the same file can be
// opened by several constructors in turn.
std::string writeProduct(const std::string& name, const std::string& bytes) {
  const std::string path = testsupport::scratchPath(name);
  testsupport::writeWholeFile(path, bytes);
  return path;
}

// A 400 x 400 chip with 30 m of terrain relief keeps product generation cheap while still giving
// real elevation posts; the units string is passed through as given.
testsupport::SyntheticProduct smallProduct() {
  testsupport::SceneOptions options;
  options.chipRows = 400;
  options.chipColumns = 400;
  options.terrain.amplitude = 30;
  options.units = "m ";
  return testsupport::makeSyntheticProduct(options);
}

// RowVector indexing is 1-based here, so the loop runs from 1 to Ncols inclusive; the size
// assertion stops the loop from reading past the shorter vector.
void expectSameRows(const RowVector& a, const RowVector& b) {
  ASSERT_EQ(a.Ncols(), b.Ncols());
  for (int i = 1; i <= a.Ncols(); ++i) EXPECT_EQ(a(i), b(i));
}

void expectSameQuad(const zel::Quad& a, const zel::Quad& b) {
  // Iterates pointers to the four corner members so that all corners get the same exact x and y
  // comparison.
  for (auto corner : {&zel::Quad::ul, &zel::Quad::ur, &zel::Quad::lr, &zel::Quad::ll}) {
    EXPECT_EQ((a.*corner).x, (b.*corner).x);
    EXPECT_EQ((a.*corner).y, (b.*corner).y);
  }
}

TEST(CompleteReading, BuildsTheSameModelAsTheScanner) {
  const auto product = smallProduct();
  const std::string path = writeProduct("complete-reading.ntf", product.bytes);
  TAV scanned(path.c_str(), false);
  TAV complete(path.c_str(), true);
  ASSERT_TRUE(scanned.getIsInitialized());
  ASSERT_TRUE(complete.getIsInitialized());
  // Pointers to double members let one loop compare every offset, scale, error and geometry field
  // exactly between the two readers.
  for (auto member :
       {&TAV::LINE_OFF, &TAV::SAMP_OFF, &TAV::LAT_OFF, &TAV::LONG_OFF, &TAV::HEIGHT_OFF,
        &TAV::LINE_SCALE, &TAV::SAMP_SCALE, &TAV::LAT_SCALE, &TAV::LONG_SCALE, &TAV::HEIGHT_SCALE,
        &TAV::ERR_BIAS, &TAV::ERR_RAND, &TAV::gsd, &TAV::elevationAngle}) {
    EXPECT_EQ(scanned.*member, complete.*member);
  }
  expectSameRows(scanned.LINE_NUM_COEFF, complete.LINE_NUM_COEFF);
  expectSameRows(scanned.SAMP_DEN_COEFF, complete.SAMP_DEN_COEFF);
  expectSameQuad(scanned.fullQuad, complete.fullQuad);
  expectSameQuad(scanned.chipQuad, complete.chipQuad);
  EXPECT_EQ(scanned.getWidth(), complete.getWidth());
  EXPECT_EQ(scanned.getHeight(), complete.getHeight());
  EXPECT_EQ(scanned.imageDateTime, complete.imageDateTime);
  EXPECT_EQ(scanned.elevationFormat, complete.elevationFormat);
  // Only segment 0 is compared, so the test first requires exactly one elevation segment from the
  // complete reader.
  ASSERT_EQ(complete.getElevationSegmentDataCount(), 1);
  const ElevationSegmentData& a = *scanned.getElevationSegmentData(0);
  const ElevationSegmentData& b = *complete.getElevationSegmentData(0);
  EXPECT_EQ(a.desshf, b.desshf);
  ASSERT_EQ(a.points.size(), b.points.size());
  for (size_t i = 0; i < a.points.size(); ++i) {
    EXPECT_EQ(a.points[i].row, b.points[i].row);
    EXPECT_EQ(a.points[i].column, b.points[i].column);
    EXPECT_EQ(a.points[i].elevation, b.points[i].elevation);
  }
}

TEST(CompleteReading, TakesTheFirstImageWhereTheScannerTakesTheLast) {
  testsupport::NitfFile file = testsupport::minimalProduct();
  testsupport::ImageSegment first = file.images[0];
  // The copy keeps only its first extension, so the complete reader, which takes this inserted
  // first image, finds no usable model, while the scanner takes the unchanged last image and
  // succeeds.
  first.extended.pop_back();  // RPC00B only
  file.images.insert(file.images.begin(), first);
  file.dataExtensions = {{"TAV001", testsupport::form2Desshf("NC"), std::string(18, '\0')}};
  const std::string path = writeProduct("two-images.ntf", testsupport::buildNitf(file));
  EXPECT_TRUE(TAV(path.c_str(), false).getIsInitialized());
  EXPECT_FALSE(TAV(path.c_str(), true).getIsInitialized());
}

TEST(ImageToGroundCall, EqualsI2GOfTheCompleteReadingModel) {
  const auto product = smallProduct();
  const std::string path = writeProduct("image-to-ground.ntf", product.bytes);
  TAV model(path.c_str(), true);
  // One whole-pixel and one fractional pixel, so the free call must match I2G for sub-pixel input
  // as well as for pixel centres.
  for (const zel::PixelCoordinate pixel : {zel::PixelCoordinate(200, 200), {37.5, 310.25}}) {
    const I2GResult expected = model.I2G(pixel);
    const zel::DecimalCoordinate answer = ImageToGround(pixel, path);
    EXPECT_EQ(answer.getLat(), expected.latitude);
    EXPECT_EQ(answer.getLon(), expected.longitude);
    EXPECT_EQ(answer.getElev(), expected.elevation);
  }
}

// A product whose ICHIPB output-product corners are all 0: its chip mapping
// cannot be solved, so it gives no usable model, on every construction path
// and without a word on the standard output.
TEST(ImageToGroundCall, SingularChipMappingGivesNoModel) {
  const productkit::Product p = productkit::makeProduct(testsupport::SceneOptions{});
  productkit::ChipCorners chip = p.chip;
  // Clearing the output-product corners is what makes the chip mapping unsolvable; the RPC, image
  // size and elevation segment stay valid, so the failure can only come from the chip.
  chip.chip = {};
  testsupport::NitfFile file;
  testsupport::ImageSegment image;
  image.dateTime = p.options.dateTime;
  image.rows = p.options.chipRows;
  image.columns = p.options.chipColumns;
  image.extended = {{"RPC00B", p.rpc.text}, {"ICHIPB", productkit::ichipbText(chip)}};
  image.data = std::string(16, '\0');
  file.images.push_back(image);
  file.dataExtensions.push_back({p.elevation.desid, p.elevation.desshf, p.elevation.payload});
  const std::string bytes = testsupport::buildNitf(file);
  const std::string path = writeProduct("singular_chip.ntf", bytes);

  testing::internal::CaptureStdout();
  EXPECT_FALSE(TAV(path.c_str(), false).getIsInitialized());
  EXPECT_FALSE(TAV(path.c_str(), true).getIsInitialized());
  // The third construction path builds from the in-memory bytes rather than from the file.
  EXPECT_FALSE(testsupport::buildModel(bytes)->getIsInitialized());
  try {
    ImageToGround(zel::PixelCoordinate(10, 10), path);
    ADD_FAILURE() << "answered a point";
  } catch (BaseException* error) {
    // The caught pointer is deleted first; the message is then read through the class-level
    // BaseException::what(), not through the deleted object.
    delete error;
    EXPECT_NE(std::string(BaseException::what()).find("no sensor model could be built"),
              std::string::npos);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ImageToGroundCall, FailsClearlyWithoutAProduct) {
  // One path that does not exist and one existing corpus file must both fail with the same
  // message.
  for (const std::string& path :
       {std::string("/no/such/file.ntf"), testsupport::corpusPath("jitc21_i_3001a.ntf")}) {
    try {
      ImageToGround(zel::PixelCoordinate(1, 1), path);
      ADD_FAILURE() << "no exception for " << path;
    } catch (BaseException* error) {
      delete error;
      EXPECT_NE(std::string(BaseException::what()).find("no sensor model could be built"),
                std::string::npos);
    }
  }
}

TEST(ProductTests, IsTAVAndTestForTAV) {
  EXPECT_FALSE(TAV::isTAV("/no/such/file.ntf"));
  EXPECT_FALSE(TAV::isTAV(nullptr));

  testsupport::NitfFile noRecords;
  noRecords.images.push_back(testsupport::ImageSegment());
  // A single-byte payload under a TAV001 identifier is still enough for isTAV to report true.
  noRecords.dataExtensions = {{"TAV001", testsupport::form2Desshf(), "x"}};
  EXPECT_TRUE(
      TAV::isTAV(writeProduct("no-records.ntf", testsupport::buildNitf(noRecords)).c_str()));

  struct Case {
    std::vector<testsupport::DataExtensionSegment> segments;
    bool product;
  } cases[] = {
      {{{"DORARI" + std::string(19, ' '), "", "payload"}}, true},
      {{{"TRE_OVERFLOW", "", "payload"}}, false},
      {{}, false},
      {{{"OTHER", "", "a"}, {"  TAV001", "", "b"}}, true},
  };
  for (const Case& c : cases) {
    testsupport::NitfFile file;
    file.dataExtensions = c.segments;
    const std::string path = writeProduct("test-for-tav.ntf", testsupport::buildNitf(file));
    NITF nitf(path);
    // Streaming the segment count names the failing case in the output.
    EXPECT_EQ(TAV::testForTAV(&nitf), c.product) << c.segments.size();
  }
  EXPECT_FALSE(TAV::testForTAV(nullptr));
  // The remote lookup is expected to return an empty string whatever its arguments are.
  EXPECT_EQ(GetTAVRemote(1, 2, "anything"), "");
}

TEST(ProductTests, SegmentsOfTheModelInFileOrder) {
  testsupport::NitfFile file = testsupport::minimalProduct();
  const std::string raw(9, '\0');
  // A 9-byte zero payload yields one post, so the doubled 18-byte second segment yields two;
  // segments are then indexed in file order as 0 and 1.
  file.dataExtensions = {{"TAV001", testsupport::form2Desshf("NC"), raw},
                         {"TAV001", testsupport::form2Desshf("NC"), raw + raw}};
  const std::string path = writeProduct("two-segments.ntf", testsupport::buildNitf(file));
  for (bool fullRead : {false, true}) {
    TAV model(path.c_str(), fullRead);
    ASSERT_TRUE(model.getIsInitialized());
    ASSERT_EQ(model.getElevationSegmentDataCount(), 2);
    EXPECT_EQ(model.getElevationSegmentData(1)->points.size(), 2u);
    // With two segments only indices 0 and 1 are valid; both 2 and -1 must return nullptr rather
    // than throw.
    EXPECT_EQ(model.getElevationSegmentData(2), nullptr);
    EXPECT_EQ(model.getElevationSegmentData(-1), nullptr);
  }
}

}  // namespace
