// Products cut short and payloads that declare more than the process can
// hold: both construction paths give one answer, and no exception of the
// standard library escapes a constructor that reports by state.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "model/TAV.h"
#include "support/NitfBuilder.h"
#include "support/ProductFixtures.h"
#include "support/SyntheticProduct.h"
#include "support/TestPaths.h"

namespace {

// The file at `path` built by the scanner (false) and by the complete
// reading (true); whether each is initialised. Any exception fails the
// test.
std::pair<bool, bool> bothPaths(const std::string& path) {
  bool fast = true, complete = true;
  EXPECT_NO_THROW(fast = TAV(path.c_str(), false).getIsInitialized()) << path;
  EXPECT_NO_THROW(complete = TAV(path.c_str(), true).getIsInitialized()) << path;
  return {fast, complete};
}

}  // namespace

TEST(ProductLimits, ProductCutShortIsRefusedOnBothPaths) {
  const std::string bytes = testsupport::makeSyntheticProduct(testsupport::SceneOptions()).bytes;
  const std::string whole = testsupport::scratchPath("limits-whole.ntf");
  testsupport::writeWholeFile(whole, bytes);
  ASSERT_EQ(bothPaths(whole), std::make_pair(true, true));
  // Cut just before the elevation segment's subheader, inside it, inside
  // its payload, and by one byte.
  const size_t segment = bytes.find("DETAV001");
  ASSERT_NE(segment, std::string::npos);
  for (const size_t length : {segment, segment + 100, (segment + bytes.size()) / 2,
                              bytes.size() - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(bytes.size()));
    const std::string cut = testsupport::scratchPath("limits-cut.ntf");
    testsupport::writeWholeFile(cut, bytes.substr(0, length));
    EXPECT_EQ(bothPaths(cut), std::make_pair(false, false));
  }
}

TEST(ProductLimits, GzipTrailerDeclaringFourGibFailsAsAnUninitialisedModel) {
  // 4.4 MB of stored (incompressible) records whose gzip trailer declares
  // 4 GiB - 1: the post bound (96 MiB plus 512 bytes a payload byte) is
  // 2.3 GB, past a 32-bit address space, where reserving it threw
  // std::length_error out of the constructor. The trailer does not match
  // what inflates, so the model is not built.
  std::mt19937 random(28);
  std::string records(4400 * 1000, '\0');
  for (char& byte : records) byte = static_cast<char>(random() & 0xFF);
  std::string payload = testsupport::gzipCompress(records, 0);
  payload.replace(payload.size() - 4, 4, std::string(4, '\xFF'));
  testsupport::NitfFile file = testsupport::minimalProduct();
  file.dataExtensions = {{"TAV001", testsupport::form2Desshf("GZ"), payload}};
  const std::string path = testsupport::scratchPath("limits-trailer.ntf");
  testsupport::writeWholeFile(path, testsupport::buildNitf(file));
  EXPECT_EQ(bothPaths(path), std::make_pair(false, false));
}
