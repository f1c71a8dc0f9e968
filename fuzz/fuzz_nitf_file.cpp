// Whole NITF files over arbitrary bytes: NITF::readFile (file header, every
// image subheader, every data extension segment), then the pixels of the
// first image segments, whole and as chips; the file written back and read
// again.
// SEEDS: nitf-corpus
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "FuzzScratch.h"
#include "nitf/NITF.h"

namespace {

// The largest image whose pixels are read whole (the chips below are read
// whatever the size).
const long long MAX_WHOLE_PIXELS = 256LL * 256;

// A file may hold up to 999 image and 999 data extension segments in a few
// kilobytes. Reading them all is the reader's work; the pixels are read from
// the first few images, and the file is written back and read again only
// when it holds a few segments of a few hundred bands at most (a band count
// field may claim 99,999 over a few bytes: writing them all costs time in
// proportion), so such inputs cost a reading rather than thousands of chip
// reads and a second round.
const size_t MAX_IMAGES_READ = 4;
const size_t MAX_SEGMENTS_WRITTEN = 16;
const int MAX_WRITTEN_BANDS = 256;

bool smallEnoughToWrite(const NITF& file) {
  if (file.images.size() + file.dataExtensions.size() > MAX_SEGMENTS_WRITTEN) return false;
  for (const ImageHeader& image : file.images) {
    if (image.bandCount() > MAX_WRITTEN_BANDS) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // DESHeader::write reports on standard output.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  // The reader takes paths only: one file per process, rewritten.
  static fuzzsupport::ScratchFile scratch("nitf-file");
  static fuzzsupport::ScratchFile written("nitf-file-written");
  NITF file(scratch.write(data, size));
  file.getCorners(0);
  size_t imagesRead = 0;
  for (ImageHeader& image : file.images) {
    if (imagesRead++ == MAX_IMAGES_READ) break;
    if (static_cast<long long>(image.nrows) * image.ncols <= MAX_WHOLE_PIXELS) image.readImage();
    image.readImageChip(0, 0, 16, 16);
    image.readImageChip(image.ncols - 8, image.nrows - 8, 16, 16);
    image.readImageChip(-5, -5, 10, 10);
  }
  // Each segment copied and written (the first few: writing reports on
  // standard output, a flush a line).
  size_t segmentsWritten = 0;
  for (DESHeader& segment : file.dataExtensions) {
    if (segmentsWritten++ == MAX_SEGMENTS_WRITTEN) break;
    DESHeader copy(segment);
    std::ostringstream out;
    copy.write(&out);
  }
  // Written back (the pixels read above, or the stored data), then read
  // again.
  if (!smallEnoughToWrite(file)) return 0;
  file.writeFile(written.path());
  NITF copy(written.path());
  return 0;
}
