// Image pixels over arbitrary bytes, two ways:
// - the bytes as a NITF file: file header, the first image subheaders, their
//   pixels whole (when small) and as chips, the buffer layouts, and writing
//   the segment back;
// - the bytes after an 8-byte selector as the image data of a subheader the
//   selector describes (size, blocks, bands, IMODE "B", "P", "R" or "S",
//   NBPP 1, 8, 12 or 16, IC "NC", "NM", "C3", "M3", "C8" or "M8"), so that
//   the un-blocking, the mask tables, the JPEG block scan, libjpeg, the
//   12-bit JPEG decoder and OpenJPEG see the bytes directly.
// SEEDS: nitf-corpus
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

#include "FuzzScratch.h"
#include "nitf/FileHeader.h"
#include "nitf/ImageHeader.h"

namespace {

// The largest image whose pixels are read whole.
const long long MAX_WHOLE_PIXELS = 256LL * 256;

// Writing costs time in proportion to the bands; a few hundred exercise the
// band writer as well as the thousands a hostile count can hold.
const int MAX_WRITTEN_BANDS = 256;

// The image reader takes paths only: one file per process, rewritten.
const std::string& scratchFile(const std::string& bytes) {
  static fuzzsupport::ScratchFile scratch("image-data");
  return scratch.write(bytes);
}

void exercise(ImageHeader& image, unsigned selector) {
  if (static_cast<long long>(image.nrows) * image.ncols <= MAX_WHOLE_PIXELS) image.readImage();
  image.readImageChip(static_cast<int>(selector % 97) - 20, static_cast<int>(selector % 61) - 10,
                      33, 17);
  image.readImageChip(image.ncols - 8, image.nrows - 8, 16, 16);
  if (image.bandCount() <= MAX_WRITTEN_BANDS) {
    std::ostringstream out(std::ios::binary);
    image.write(&out);
  }
  // Layout conversions of a RAW buffer; anything else throws.
  try {
    image.setImageFormat((selector & 1) != 0 ? ImageHeader::JPEG : ImageHeader::OPENCV);
    image.setImageFormat(ImageHeader::RAW);
  } catch (const std::runtime_error&) {
  }
}

// A one-image file whose subheader is `image` and whose data are `data`.
std::string singleImageFile(ImageHeader& image, const std::string& data) {
  std::ostringstream fields(std::ios::binary);
  image.writeFields(&fields);
  FileHeader fileHeader;
  fileHeader.numi = 1;
  fileHeader.lish = new int[1]{static_cast<int>(fields.str().size())};
  fileHeader.li = new long long[1]{static_cast<long long>(data.size())};
  std::ostringstream header(std::ios::binary);
  fileHeader.write(&header);
  fileHeader.hl = static_cast<int>(header.str().size());
  fileHeader.fl = fileHeader.hl + static_cast<long long>(fields.str().size() + data.size());
  std::ostringstream file(std::ios::binary);
  fileHeader.write(&file);
  file << fields.str() << data;
  return file.str();
}

void asFile(const std::string& bytes) {
  const std::string& path = scratchFile(bytes);
  FileHeader fileHeader;
  fileHeader.read(path);
  const int images = fileHeader.numi < 3 ? fileHeader.numi : 3;
  for (int i = 0; i < images; ++i) {
    ImageHeader image;
    image.read(path, fileHeader, i);
    exercise(image, static_cast<unsigned>(bytes.size()) + static_cast<unsigned>(i));
  }
}

void asImageData(const uint8_t* data, size_t size) {
  if (size < 8) return;
  const uint8_t* s = data;
  ImageHeader image;
  image.nrows = 1 + (s[0] | (s[1] & 1) << 8);
  image.ncols = 1 + (s[2] | (s[3] & 1) << 8);
  image.nbpr = 1 + (s[4] & 3);
  image.nbpc = 1 + ((s[4] >> 2) & 3);
  image.nppbh = (image.ncols + image.nbpr - 1) / image.nbpr + ((s[4] >> 4) & 3);
  image.nppbv = (image.nrows + image.nbpc - 1) / image.nbpc + ((s[4] >> 6) & 3);
  const bool rgb = (s[5] & 1) != 0;
  image.irep = rgb ? "RGB" : "MONO";
  image.nbands = rgb ? 3 : 1 + ((s[5] >> 1) & 1);  // MONO with one or two bands
  image.imode = (s[5] & 4) != 0 ? 'P' : 'B';
  if ((s[5] & 32) != 0) image.imode = image.imode == 'P' ? 'S' : 'R';
  image.nbpp = (s[5] & 8) != 0 ? 16 : 8;
  if ((s[5] & 64) != 0) image.nbpp = image.nbpp == 16 ? 12 : 1;
  image.abpp = image.nbpp >= 12 ? 1 + (s[6] & 15) : image.nbpp;
  // Codings: uncompressed or JPEG blocks, masked or not, or JPEG 2000
  // (the body a codestream, after a mask table for "M8").
  const bool jpeg = (s[5] & 16) != 0;
  switch ((s[6] >> 4) & 3) {
    case 0:
      image.ic = jpeg ? "C3" : "NC";
      break;
    case 1:
      image.ic = jpeg ? "M3" : "NM";
      break;
    case 2:
      image.ic = "C8";
      break;
    default:
      image.ic = "M8";
  }
  if (image.ic != "NC" && image.ic != "NM") image.comrat = "00.0";
  const std::string body(reinterpret_cast<const char*>(data + 8), size - 8);
  ImageHeader layout(image);
  const std::string& path = scratchFile(singleImageFile(layout, body));
  FileHeader fileHeader;
  fileHeader.read(path);
  ImageHeader read;
  read.read(path, fileHeader, 0);
  exercise(read, s[7]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // setImageFormat reports a refused conversion on standard output.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  asFile(std::string(reinterpret_cast<const char*>(data), size));
  asImageData(data, size);
  return 0;
}
