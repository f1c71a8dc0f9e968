/*
 * Walks a NITF 2.10 file in one forward pass: the file header gives the length of every segment,
 * each image subheader is read for its RPC00B and ICHIPB records, graphic and text segments are
 * skipped, and data extension segments whose DESID is DORARI or TAV001 are read whole into heap
 * blocks. Failure lives in the reader itself: once tell() is negative, every helper here stops
 * reading or skipping, so a long chain of steps needs only one check at its end. The thread-local
 * desshf is set anew by each elevation subheader and copied into each elevation taken, so segments
 * must be handled in file order.
 */
#include "TAVReader.h"

#include <algorithm>
#include <memory>

#include "../codec/FieldCodec.h"
#include "../io/BoundedRead.h"
#include "../io/DataReader.h"
#include "../nitf/HeaderSpans.h"
#include "../tre/ExtensionFactory.h"
#include "../tre/ICHIPB.h"
#include "../tre/RPC00B.h"

// Per thread, so concurrent parses do not share it; TAV001 subheaders replace it with their last
// 81 bytes, and DORARI subheaders put back the FORM1_DESSHF text.
thread_local std::string TAVReader::desshf = "length != 81";

namespace {

const char* const FORM1_DESSHF = "length != 81";
constexpr int DESSHF_LENGTH = 81;

// The layout of the headers comes from their field tables (HeaderSpans.h).
using F = FileHeader;
using H = ImageHeader;
using D = DESHeader;

// Leaves `reader` failed for good (the state every caller already checks).
void failReader(DataReader* reader) {
  // A read at the end is tried first; if tell() still reports a position, a seek before the start
  // is tried as well.
  reader->seek(0, FROM_END);
  unsigned char byte;
  reader->read(&byte, 1);
  if (reader->tell() >= 0) reader->seek(-1, FROM_START);
}

// A negative position is the one failure mark that every step below tests.
bool failed(DataReader* reader) { return reader->tell() < 0; }

// Steps forward `count` bytes; a negative count, or one past the end of a
// reader that knows its size, fails the reader.
void skip(DataReader* reader, long long count) {
  // Does nothing once the reader has failed, so later skips cannot move it again.
  if (!failed(reader) && !zel::internal::skipExactly(reader, count)) failReader(reader);
}

std::string readText(DataReader* reader, int width) {
  std::string value;
  FieldCodec::readStringTag(reader, width, value);
  return value;
}

int readInt(DataReader* reader, int width) {
  int value = 0;
  FieldCodec::readIntTag(reader, width, value);
  return value;
}

long long readLongLong(DataReader* reader, int width) {
  long long value = 0;
  FieldCodec::readLongLongTag(reader, width, value);
  return value;
}

std::string trimmed(const std::string& text) {
  const char* const space = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(space);
  // Text that is all whitespace, or empty, gives an empty string.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// `count` bytes of the segment data, or null (and the reader failed) when the
// data are not all there. Readers that know their size are checked before
// the allocation; others are read in pieces.
std::unique_ptr<char[]> readBlock(DataReader* reader, long long count) {
  // The count is capped at INT32_MAX because parse stores segment lengths as int.
  if (failed(reader) || count > INT32_MAX || !zel::internal::fitsRemaining(reader, count)) {
    failReader(reader);
    return nullptr;
  }
  const std::vector<char> bytes = zel::internal::readUpTo(reader, count);
  // A short read gives null; parse then stops its walk of the segments.
  if (static_cast<long long>(bytes.size()) != count) return nullptr;
  std::unique_ptr<char[]> block(new char[static_cast<size_t>(count)]);
  std::copy(bytes.begin(), bytes.end(), block.get());
  return block;
}

// After DE and DESID: steps to the end of the subheader and, for the
// TAV001 form, re-reads its last 81 bytes into `desshf`.
void finishElevationSubheader(DataReader* reader, TAVReader::TAVVersion version,
                              const TAVReader::SegmentStat& segment) {
  // Moves past the rest of the subheader to the start of the data. For TAV001, e.g. a 200-byte
  // subheader, the seek back reads its bytes 119 to 199; on a failed read desshf keeps its earlier
  // text.
  skip(reader, segment.subheaderLength - desHeaderSpan(D::DE, D::DESID));
  if (version == TAVReader::ELEVATION_V1) {
    TAVReader::desshf = FORM1_DESSHF;
  } else if (version == TAVReader::ELEVATION_V2) {
    reader->seek(-DESSHF_LENGTH, FROM_CURRENT);
    std::string text = readText(reader, DESSHF_LENGTH);
    if (!failed(reader)) TAVReader::desshf = text;
  }
}

TAVReader::TAVVersion versionOf(const std::string& desid) {
  // Trimmed so that padded DESID fields still match.
  const std::string id = trimmed(desid);
  if (id == "DORARI") return TAVReader::ELEVATION_V1;
  if (id == "TAV001") return TAVReader::ELEVATION_V2;
  return TAVReader::NOT_ELEVATION;
}

void releaseRecords(TAVReader::ImageStat& image) {
  delete image.rpc00b;
  delete image.ichipb;
  image.rpc00b = nullptr;
  image.ichipb = nullptr;
}

void releaseScan(TAVReader::NITFStat& stat) {
  delete stat.rpc00b;
  delete stat.ichipb;
  stat.rpc00b = nullptr;
  stat.ichipb = nullptr;
  for (auto& elevation : stat.elevations) delete[] elevation.data;
  stat.elevations.clear();
  stat.valid = false;
}

// Takes the records of `image` into `stat` when it has both; otherwise
// releases them.
void takeImageIfComplete(TAVReader::ImageStat& image, TAVReader::NITFStat& stat) {
  // An image lacking either record is dropped; a later complete image replaces an earlier one, so
  // stat keeps the last image that has both.
  if (image.rpc00b == nullptr || image.ichipb == nullptr) {
    releaseRecords(image);
    return;
  }
  delete stat.rpc00b;
  delete stat.ichipb;
  stat.dateTime = image.dateTime;
  stat.rows = image.rows;
  stat.columns = image.columns;
  stat.rpc00b = image.rpc00b;
  stat.ichipb = image.ichipb;
  image.rpc00b = nullptr;
  image.ichipb = nullptr;
}

void skipSegments(DataReader* reader, const std::vector<TAVReader::SegmentStat>& segments) {
  for (const auto& segment : segments) {
    skip(reader, segment.subheaderLength);
    skip(reader, segment.dataLength);
  }
}

// The extension records of the extended subheader data area: RPC00B and
// ICHIPB are kept, others dropped. A later record of a tag replaces
// an earlier one.
void readExtendedSubheaderData(DataReader* reader, TAVReader::ImageStat& stat) {
  const int areaLength = readInt(reader, imageHeaderWidth(H::IXSHDL));
  // Zero or a negative length means no records follow.
  if (areaLength <= 0) return;
  const int overflowWidth = imageHeaderWidth(H::IXSOFL);
  skip(reader, overflowWidth);
  // IXSHDL counts the IXSOFL field too, so the offset starts past it; each record then adds its
  // tag, its length field and its body.
  for (int offset = overflowWidth; offset < areaLength && !failed(reader);) {
    const std::string tag = readText(reader, RECORD_TAG_WIDTH);
    const int length = readInt(reader, RECORD_LENGTH_WIDTH);
    // A length that cannot fit in what is left fails the reader before readText allocates it.
    if (failed(reader) || !zel::internal::fitsRemaining(reader, length)) {
      failReader(reader);
      return;
    }
    TRE record{tag, length, readText(reader, length)};
    std::unique_ptr<Extension> extension(makeExtension(record));
    if (auto* rpc = dynamic_cast<RPC00B*>(extension.get())) {
      delete stat.rpc00b;
      stat.rpc00b = rpc;
      // stat owns the record now; without the release the unique_ptr would delete it.
      extension.release();
    } else if (auto* chip = dynamic_cast<ICHIPB*>(extension.get())) {
      delete stat.ichipb;
      stat.ichipb = chip;
      extension.release();
    }
    offset += length + RECORD_TAG_WIDTH + RECORD_LENGTH_WIDTH;
  }
}

}  // namespace

void TAVReader::readSegmentLengths(DataReader* reader, std::vector<SegmentStat>& out, int count,
                                   int subheaderWidth, int dataWidth) {
  // Stops at the first failure, so `out` may hold fewer than `count` entries.
  for (int i = 0; i < count && !failed(reader); ++i) {
    SegmentStat segment;
    segment.subheaderLength = readLongLong(reader, subheaderWidth);
    segment.dataLength = readLongLong(reader, dataWidth);
    out.push_back(segment);
  }
}

void TAVReader::readFileHeader(DataReader* reader, FileStat& stat) {
  stat.valid = false;
  // Only version 02.10 is accepted; stat.valid stays false otherwise.
  if (readText(reader, 4) != "NITF") return;  // FHDR: "NITF" and the version
  if (readText(reader, fileHeaderWidth(F::FHDR) - 4) != "02.10") return;
  skip(reader, fileHeaderSpan(F::CLEVEL, F::FL));
  stat.headerLength = readInt(reader, fileHeaderWidth(F::HL));
  const auto segments = [reader](std::vector<SegmentStat>& out, F::Field count,
                                 F::Field subheaderLength, F::Field length) {
    readSegmentLengths(reader, out, readInt(reader, fileHeaderWidth(count)),
                       fileHeaderWidth(subheaderLength), fileHeaderWidth(length));
  };
  segments(stat.images, F::NUMI, F::LISH, F::LI);
  segments(stat.graphics, F::NUMS, F::LSSH, F::LS);
  skip(reader, fileHeaderWidth(F::NUMX));
  segments(stat.texts, F::NUMT, F::LTSH, F::LT);
  const int dataExtensions = readInt(reader, fileHeaderWidth(F::NUMDES));
  // A file without data extension segments stays invalid: it cannot hold elevation data.
  if (dataExtensions == 0) return;
  readSegmentLengths(reader, stat.dataExtensions, dataExtensions, fileHeaderWidth(F::LDSH),
                     fileHeaderWidth(F::LD));
  // Each reserved extension segment has a fixed pair of length fields; the product is taken in
  // long long so a large count does not overflow int.
  skip(reader, static_cast<long long>(readInt(reader, fileHeaderWidth(F::NUMRES))) *
                   fileHeaderSpan(F::LRESH, F::LRE));
  skip(reader, readInt(reader, fileHeaderWidth(F::UDHDL)));  // UDHOFL and UDHD
  skip(reader, readInt(reader, fileHeaderWidth(F::XHDL)));   // XHDLOFL and XHD
  stat.valid = !failed(reader);
}

void TAVReader::readImageHeader(DataReader* reader, ImageStat& stat) {
  skip(reader, imageHeaderSpan(H::IM, H::IID1));
  stat.dateTime = readText(reader, imageHeaderWidth(H::IDATIM));
  skip(reader, imageHeaderSpan(H::TGTID, H::ISORCE));
  stat.rows = readInt(reader, imageHeaderWidth(H::NROWS));
  stat.columns = readInt(reader, imageHeaderWidth(H::NCOLS));
  skip(reader, imageHeaderWidth(H::PVTYPE));
  readText(reader, imageHeaderWidth(H::IREP));
  skip(reader, imageHeaderSpan(H::ICAT, H::PJUST));
  // IGEOLO is present only when ICORDS is not blank.
  if (readText(reader, imageHeaderWidth(H::ICORDS)) != " ") {
    skip(reader, imageHeaderWidth(H::IGEOLO));
  }
  const int comments = readInt(reader, imageHeaderWidth(H::NICOM));
  if (comments > 0) skip(reader, comments * static_cast<long long>(imageHeaderWidth(H::ICOM)));
  const std::string compression = readText(reader, imageHeaderWidth(H::IC));
  if (compression != "NC" && compression != "NM") skip(reader, imageHeaderWidth(H::COMRAT));
  const int bands = readInt(reader, imageHeaderWidth(H::NBANDS));
  // XBANDS is read only when NBANDS is 0; either way the loop runs over the band count actually
  // given.
  const int extraBands = bands == 0 ? readInt(reader, imageHeaderWidth(H::XBANDS)) : 0;
  for (int band = 0; band < std::max(bands, extraBands) && !failed(reader); ++band) {
    skip(reader, imageHeaderSpan(H::IREPBAND, H::IMFLT));
    const int luts = readInt(reader, imageHeaderWidth(H::NLUTS));
    if (luts > 0) {
      // Each lookup table is NELUT bytes long.
      skip(reader, static_cast<long long>(luts) * readInt(reader, imageHeaderWidth(H::NELUT)));
    }
  }
  skip(reader, imageHeaderSpan(H::ISYNC, H::IMAG));
  skip(reader, readInt(reader, imageHeaderWidth(H::UDIDL)));  // UDOFL and UDID: not examined
  readExtendedSubheaderData(reader, stat);
}

bool TAVReader::isTavDes(DataReader* reader, TAVVersion& version) {
  skip(reader, desHeaderWidth(D::DE));
  version = versionOf(readText(reader, desHeaderWidth(D::DESID)));
  return version != NOT_ELEVATION;
}

bool TAVReader::hasDORARIElevationData(DataReader* reader, SegmentStat segment) {
  TAVVersion version = NOT_ELEVATION;
  // The whole segment is consumed whatever its DESID, so the reader ends at the start of the next
  // one.
  isTavDes(reader, version);
  finishElevationSubheader(reader, version, segment);
  skip(reader, segment.dataLength);
  return version != NOT_ELEVATION && !failed(reader);
}

char* TAVReader::readDORARIElevationData(DataReader* reader, SegmentStat segment) {
  TAVVersion version = NOT_ELEVATION;
  isTavDes(reader, version);
  finishElevationSubheader(reader, version, segment);
  if (version == NOT_ELEVATION) {
    skip(reader, segment.dataLength);
    return nullptr;
  }
  // The caller owns the array and frees it with delete[]; null when the segment is not elevation
  // data or its data are not all there.
  return readBlock(reader, segment.dataLength).release();
}

std::string TAVReader::getDesshf() { return desshf; }

bool TAVReader::isElevationDesid(const std::string& desid) {
  return versionOf(desid) != NOT_ELEVATION;
}

void TAVReader::parse(DataReader* reader, NITFStat& stat) {
  FileStat file;
  readFileHeader(reader, file);
  stat.valid = file.valid;
  // Segments follow the file header in the order images, graphics, texts, data extensions, which
  // the steps below keep.
  if (!stat.valid) return;

  for (const SegmentStat& segment : file.images) {
    ImageStat image;
    readImageHeader(reader, image);
    takeImageIfComplete(image, stat);
    skip(reader, segment.dataLength);
  }
  if (failed(reader) || stat.rpc00b == nullptr || stat.ichipb == nullptr) {
    // Records are freed only on reader failure; a clean file that lacks them just comes back
    // invalid.
    if (failed(reader)) releaseScan(stat);
    stat.valid = false;
    return;
  }
  skipSegments(reader, file.graphics);
  skipSegments(reader, file.texts);

  // From here valid means at least one elevation segment was taken.
  stat.valid = false;
  for (const SegmentStat& segment : file.dataExtensions) {
    TAVVersion version = NOT_ELEVATION;
    isTavDes(reader, version);
    finishElevationSubheader(reader, version, segment);
    if (version == NOT_ELEVATION) {
      skip(reader, segment.dataLength);
    } else {
      std::unique_ptr<char[]> data = readBlock(reader, segment.dataLength);
      if (!data) break;
      // The desshf copy is the value set by this segment's own subheader just above.
      stat.elevations.push_back({data.release(), static_cast<int>(segment.dataLength), desshf});
      stat.valid = true;
    }
    if (failed(reader)) break;
  }
  // On any failure every block taken so far is freed and valid cleared, so no partial scan is
  // returned.
  if (failed(reader)) releaseScan(stat);
}

bool TAVReader::isTAV(DataReader* reader) {
  FileStat file;
  readFileHeader(reader, file);
  if (!file.valid) return false;
  // Images, graphics and texts are only skipped here; no records are parsed.
  skipSegments(reader, file.images);
  skipSegments(reader, file.graphics);
  skipSegments(reader, file.texts);
  for (const SegmentStat& segment : file.dataExtensions) {
    if (failed(reader)) return false;
    // Stops at the first elevation segment, leaving the reader just past its data.
    if (hasDORARIElevationData(reader, segment)) return true;
  }
  return false;
}
