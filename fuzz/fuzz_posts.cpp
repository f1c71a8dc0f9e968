// Elevation posts of any arrangement through the whole model: the input's
// records become the payload of the elevation segment of a small valid
// product, which is built through the product scanner and asked for
// elevations and ground points. Clustered, co-located, dense and amplified
// post sets reach the decoder, the memory bound, the post index and the
// roughness slope directly, as they would from a hostile file.
//
// Input: byte 0 chooses the form (bit 0: form 1 "DORARI", else form 2
// "TAV001") and how the payload is carried (bits 1-2: 0 the records gzip'd
// here, 1 the bytes taken as the payload itself, e.g. a crafted gzip stream,
// 2 form 2 records stored uncompressed, "NC"); byte 1 is the form 2 data
// source kind, byte 2 its search radius; the rest are the records (form 1:
// its 7-byte header first).
// MAX_LEN: 4096 (the build, lookup index and roughness slope cost time in
// proportion to the posts; a few hundred records per input keep mutation
// fast, and a 4 KiB gzip stream still decodes to hundreds of thousands of
// posts)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzGuard.h"
#include "io/MemoryDataReader.h"
#include "model/TAV.h"
#include "productkit/ElevationPayload.h"
#include "support/NitfBuilder.h"
#include "support/ProductFixtures.h"

namespace {

enum Carriage { GZIP_HERE = 0, AS_GIVEN = 1, UNCOMPRESSED = 2 };

const size_t MAX_EDITED_POSTS = 256;

testsupport::DataExtensionSegment elevationSegment(const uint8_t* data, size_t size) {
  const bool form1 = (data[0] & 1) != 0;
  const int carriage = (data[0] >> 1) & 3;
  const std::string records(reinterpret_cast<const char*>(data) + 3, size - 3);
  testsupport::DataExtensionSegment segment;
  segment.desid = form1 ? "DORARI" : "TAV001";
  if (!form1) {
    productkit::Form2Header header;
    header.sourceKind = data[1] % 10;
    header.searchRadius = data[2] * 4;
    header.compression = carriage == UNCOMPRESSED ? "NC" : "GZ";
    header.postCount = static_cast<int>(records.size() / 9);
    segment.userSubheader = productkit::form2Subheader(header);
  }
  const bool stored = carriage == AS_GIVEN || (carriage == UNCOMPRESSED && !form1);
  segment.data = stored ? records : testsupport::gzipCompress(records, 1);
  return segment;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A singular chip mapping reports on standard output (the library's
  // documented behaviour); keep it out of the fuzzer's log.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  if (size < 3) return 0;
  // The product around the posts is the same for every input.
  static const testsupport::NitfFile product = testsupport::minimalProduct();
  testsupport::NitfFile file = product;
  file.dataExtensions = {elevationSegment(data, size)};
  const std::string bytes = testsupport::buildNitf(file);

  MemoryDataReader reader(bytes);
  TAV model(&reader);
  if (!model.getIsInitialized()) return 0;
  const zel::PixelCoordinate pixels[] = {{0, 0}, {60.5, 50.25}, {119, 99}};
  for (const zel::PixelCoordinate& p : pixels) fuzzsupport::guarded([&] { model.getElevation(p); });
  fuzzsupport::guarded([&] { model.imageToGround(pixels[1]); });
  // A post moved in place is seen by the next lookup (on small segments:
  // the index and roughness slope are built again, which the lookups above
  // already exercised at every size).
  ElevationSegmentData* segment = model.getElevationSegmentData(0);
  if (segment != nullptr && !segment->points.empty() && segment->points.size() <= MAX_EDITED_POSTS) {
    segment->points.front().elevation += 10;
    fuzzsupport::guarded([&] { model.getElevation(pixels[1]); });
  }
  return 0;
}
