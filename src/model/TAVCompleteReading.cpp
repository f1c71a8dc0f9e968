// Building a TAV model from a complete reading of the product with NITF.
#include <memory>
#include <vector>

#include "../nitf/NITF.h"
#include "../product/TAVReader.h"
#include "../tre/ICHIPB.h"
#include "../tre/RPC00B.h"
#include "TAV.h"

namespace {

// The typed record `tag` of `image` as T, owned by the caller; null when the
// image has none.
template <typename T>
std::unique_ptr<T> recordOf(ImageHeader& image, const char* tag) {
  std::unique_ptr<Extension> record(image.getExtension(tag));
  T* typed = dynamic_cast<T*>(record.get());
  if (typed == nullptr) return nullptr;
  record.release();
  return std::unique_ptr<T>(typed);
}

// The data of every elevation segment, in file order, taken over from
// `file` (which is not used afterwards): the payloads are held once.
std::vector<TAVReader::TAVElevation> elevationsOf(NITF& file) {
  std::vector<TAVReader::TAVElevation> elevations;
  for (DESHeader& segment : file.dataExtensions) {
    if (!TAVReader::isElevationDesid(segment.desid)) continue;
    TAVReader::TAVElevation elevation;
    elevation.desshf = segment.desshf;
    elevations.push_back(elevation);
    if (segment.data != nullptr && segment.getDESLength() > 0) {
      elevations.back().length = segment.getDESLength();
      elevations.back().data = segment.data;
      segment.data = nullptr;
    }
  }
  return elevations;
}

// True when the file at `path` is at least as long as its header's FL says:
// a product cut short (before or inside its elevation segments) is
// refused here as the product scanner refuses it, rather than built with
// the segments it lost.
bool holdsDeclaredLength(const std::string& path, const FileHeader& header) {
  std::unique_ptr<DataReader> reader(DataReader::getDataReaderForFile(path));
  const long long size = reader->size();
  return size < 0 || header.fl <= size;
}

}  // namespace

void TAV::buildFromCompleteReading(const char* path) {
  NITF file{std::string(path)};
  if (file.images.empty() || !holdsDeclaredLength(path, file.fileHeader)) return;
  ImageHeader& first = file.images.front();
  std::unique_ptr<RPC00B> rpc = recordOf<RPC00B>(first, "RPC00B");
  std::unique_ptr<ICHIPB> chip = recordOf<ICHIPB>(first, "ICHIPB");
  if (!rpc || !chip) return;
  initialize(rpc.release(), chip.release(), elevationsOf(file), first.nrows, first.ncols,
             first.idatim);
}
