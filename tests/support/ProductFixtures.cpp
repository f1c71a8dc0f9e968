/*
 * Ready-made product pieces for tests: a fixed RPC00B text, a TAV001-form DESSHF from productkit,
 * and a minimal NitfFile whose image carries RPC00B and ICHIPB records with one DORARI segment. It
 * also makes heap-allocated RPC00B and ICHIPB records, a TAV model built from them without a file
 * reader, and elevation posts.
 */
#include "support/ProductFixtures.h"

#include "productkit/ElevationPayload.h"
#include "tre/ICHIPB.h"
#include "tre/RPC00B.h"

namespace testsupport {

std::string rpc00bText() {
  std::string text = "1";
  text +=
      "0001.00"
      "0002.00";  // ERR_BIAS, ERR_RAND
  text +=
      "000500"
      "00600";  // LINE_OFF, SAMP_OFF
  text +=
      "+45.1234"
      "-122.5678"
      "+0100";  // LAT_OFF, LONG_OFF, HEIGHT_OFF
  text +=
      "000500"
      "00600";  // LINE_SCALE, SAMP_SCALE
  text +=
      "+00.0500"
      "+000.0500"
      "+0500";  // LAT_SCALE, LONG_SCALE, HEIGHT_SCALE
  // Four sets of 20 twelve-character coefficients. Only set 0 term 2, set 1 term 0, set 2 term 1
  // and set 3 term 0 are one. The 960 characters plus the 81 before them make 1041.
  for (int set = 0; set < 4; ++set) {
    for (int term = 0; term < 20; ++term) {
      const bool one = (term == 0 && (set == 1 || set == 3)) || (term == 2 && set == 0) ||
                       (term == 1 && set == 2);
      text += one ? "+1.000000E+0" : "+0.000000E+0";
    }
  }
  return text;
}

std::string form2Desshf(const std::string& compression) {
  productkit::Form2Header header;
  header.compression = compression;
  return productkit::form2Subheader(header);
}

NitfFile minimalProduct() {
  NitfFile file;
  ImageSegment image;
  image.extended = {
      {"RPC00B", rpc00bText()},
      {"ICHIPB", productkit::ichipbText(productkit::chipOf(100, 120, 10, 20, 1, 2000, 3000))}};
  image.data = std::string(64, 'x');
  file.images.push_back(image);
  file.dataExtensions = {{"DORARI", "", "payload"}};
  return file;
}

// Returned with new; the caller owns it unless it is handed to modelInCode.
RPC00B* sampleRpc() { return new RPC00B("RPC00B", 1041, rpc00bText()); }

ICHIPB* chipRecord(const productkit::ChipCorners& corners) {
  return new ICHIPB("ICHIPB", 224, productkit::ichipbText(corners));
}

std::unique_ptr<TAV> modelInCode(RPC00B* rpc, ICHIPB* chip, int rows, int columns) {
  // A null reader: the model is built from the records alone.
  auto model = std::make_unique<TAV>(static_cast<DataReader*>(nullptr));
  model->initialize(rpc, chip, {}, rows, columns, "20200102030405");
  return model;
}

ElevationPoint post(int row, int column, double elevation, double verticalAccuracy) {
  ElevationPoint p;
  p.row = row;
  p.column = column;
  p.elevation = elevation;
  p.verticalAccuracy = verticalAccuracy;
  return p;
}

}  // namespace testsupport
