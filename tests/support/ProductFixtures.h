#pragma once
// Small product files for tests: a NITF 2.1 file whose image carries RPC00B
// and ICHIPB records and one "DORARI" elevation segment.
#include <memory>
#include <string>

#include "model/TAV.h"
#include "productkit/ChipRecord.h"
#include "support/NitfBuilder.h"

namespace testsupport {

// A 1041-character RPC00B text with line offset 500, sample offset 600 and
// plain coefficients (line = latitude, sample = longitude).
std::string rpc00bText();
// An 81-character DESSHF of the TAV001 form.
std::string form2Desshf(const std::string& compression = "GZ");
NitfFile minimalProduct();

// The RPC00B record of rpc00bText().
RPC00B* sampleRpc();
// The ICHIPB record of `corners`.
ICHIPB* chipRecord(const productkit::ChipCorners& corners);
// A model made in code, without a product file: `rpc` and `chip` (taken
// over; either may be null) for an image of rows x columns taken at
// 2020-01-02 03:04:05.
std::unique_ptr<TAV> modelInCode(RPC00B* rpc, ICHIPB* chip, int rows, int columns);
// A post at (row, column) with its elevation and vertical accuracy (metres).
ElevationPoint post(int row, int column, double elevation, double verticalAccuracy = 10);

}  // namespace testsupport
