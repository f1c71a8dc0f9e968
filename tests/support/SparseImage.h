#pragma once
// One-image NITF files whose image data are mostly holes: images of many
// GiB that take a few MB on disk, for tests of sizes past 2 and 4 GiB.
#include <string>
#include <utility>
#include <vector>

#include "nitf/ImageHeader.h"

namespace testsupport {

// Writes a one-image file with `image`'s subheader and `dataLength` bytes
// of image data, holes except the `pieces` (offset in the data, bytes), to
// the scratch file `name`; returns its path.
std::string writeSparseImage(const std::string& name, ImageHeader& image, long long dataLength,
                             const std::vector<std::pair<long long, std::string>>& pieces);

// A one-band 8-bit subheader, IMODE "B", blocks of edge x edge pixels.
ImageHeader monoSubheader(const std::string& ic, int columns, int rows, int edge);

// A masked segment's mask table (BMRLNTH 4, no pad value): IMDATOFF
// `dataStart`, block k at offsets[k] after it, or not recorded (-1).
std::string maskTable(long long dataStart, const std::vector<long long>& offsets);

}  // namespace testsupport
