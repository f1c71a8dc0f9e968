// Vector-quantised blocks: the location section of RPFIMG (MIL-STD-2411
// layout), the compression look-up tables it points to, and kernels
// expanded row by row.
#include "VectorQuantised.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace vuziza_nitf {

namespace {

// Component ids of the location section (MIL-STD-2411).
constexpr unsigned COMPRESSION_SECTION_SUBHEADER = 131;
constexpr unsigned COMPRESSION_LOOKUP_SUBSECTION = 132;
constexpr unsigned IMAGE_DISPLAY_PARAMETERS_SUBHEADER = 137;
constexpr unsigned SPATIAL_DATA_SUBSECTION = 140;

// Sizes of the records read (bytes).
constexpr long long LOCATION_HEADER = 14;
constexpr long long LOCATION_RECORD = 10;
constexpr long long LOOKUP_HEADER = 6;
constexpr long long LOOKUP_RECORD = 14;
constexpr long long DISPLAY_PARAMETERS = 9;
constexpr long long MAX_LOOKUP_RECORDS = 1LL << VectorQuantised::CODE_BITS;

unsigned be16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
long long be32(const unsigned char* p) {
  return static_cast<long long>(be16(p)) << 16 | be16(p + 2);
}

// The data of the first RPFIMG record of a run of extension records
// (CETAG, CEL, CEDATA), or empty.
std::string rpfimgIn(const std::string& records) {
  const size_t TAG = 6, LENGTH = 5;
  size_t at = 0;
  while (at + TAG + LENGTH <= records.size()) {
    const std::string digits = records.substr(at + TAG, LENGTH);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return "";
    }
    const size_t length = std::stoul(digits);
    if (at + TAG + LENGTH + length > records.size()) return "";
    if (records.compare(at, TAG, "RPFIMG") == 0) return records.substr(at + TAG + LENGTH, length);
    at += TAG + LENGTH + length;
  }
  return "";
}

// Where the location section puts a component: offset from the start of
// the file, or -1.
struct Locations {
  long long compressionSection = -1;
  long long lookupSubsection = -1;
  long long displayParameters = -1;
  long long spatialData = -1;

  static bool read(const std::string& section, Locations& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(section.data());
    const long long size = static_cast<long long>(section.size());
    if (size < LOCATION_HEADER) return false;
    const long long table = be32(p + 2);
    const long long count = be16(p + 6);
    const long long recordLength = be16(p + 8);
    if (recordLength < LOCATION_RECORD || table < 0 || table > size ||
        count > (size - table) / recordLength) {
      return false;
    }
    for (long long k = 0; k < count; ++k) {
      const unsigned char* r = p + table + k * recordLength;
      const unsigned id = be16(r);
      const long long offset = be32(r + 6);
      if (id == COMPRESSION_SECTION_SUBHEADER) out.compressionSection = offset;
      if (id == COMPRESSION_LOOKUP_SUBSECTION) out.lookupSubsection = offset;
      if (id == IMAGE_DISPLAY_PARAMETERS_SUBHEADER) out.displayParameters = offset;
      if (id == SPATIAL_DATA_SUBSECTION) out.spatialData = offset;
    }
    return out.lookupSubsection >= 0;
  }
};

class VectorQuantisedBlocks : public BlockDecoder {
 public:
  VectorQuantisedBlocks(ImageHeader& h, SegmentReader& in, const ImageLayout& l,
                        const ImageMask& mask)
      : h_(h), in_(in), l_(l), mask_(mask) {}

  // Reads the tables and checks the block geometry.
  bool load() {
    if (l_.blockWidth % VectorQuantised::KERNEL != 0 ||
        l_.blockHeight % VectorQuantised::KERNEL != 0) {
      return false;
    }
    codesPerRow_ = l_.blockWidth / VectorQuantised::KERNEL;
    kernelRows_ = l_.blockHeight / VectorQuantised::KERNEL;
    blockBytes_ = (codesPerRow_ * kernelRows_ * VectorQuantised::CODE_BITS + 7) / 8;
    std::string section = rpfimgIn(h_.udid);
    if (section.empty()) section = rpfimgIn(h_.ixshd);
    Locations where;
    if (!Locations::read(section, where)) return false;
    if (!displayParametersAgree(where) || !readTables(where)) return false;
    spatialStart_ = 0;
    if (!mask_.masked && where.spatialData >= 0) {
      spatialStart_ = where.spatialData - h_.dataOffset;
      if (spatialStart_ < 0) return false;
    }
    return true;
  }

  bool rows(long long i, long long j, long long r0, long long r1, long long c0, long long c1,
            std::vector<unsigned char>& out) override {
    const long long width = c1 - c0;
    const long long index = i * l_.blockColumns + j;
    if (mask_.missing(index)) {
      out.assign(static_cast<size_t>((r1 - r0) * width), missingValue());
      return true;
    }
    const long long start = mask_.masked ? mask_.blockStart(index, blockBytes_)
                                         : spatialStart_ + index * blockBytes_;
    if (start < 0 || start > in_.available() - blockBytes_) return false;
    // Kernel rows k0 to k1 - 1, kernel columns q0 to q1 - 1: the codes of
    // each kernel row read on their own, or of all of them at once when the
    // window spans whole kernel rows, so memory follows the window.
    const long long k0 = r0 / VectorQuantised::KERNEL;
    const long long k1 = (r1 + VectorQuantised::KERNEL - 1) / VectorQuantised::KERNEL;
    const long long q0 = c0 / VectorQuantised::KERNEL;
    const long long q1 = (c1 + VectorQuantised::KERNEL - 1) / VectorQuantised::KERNEL;
    const bool wholeRows = q0 == 0 && q1 == codesPerRow_;
    out.resize(static_cast<size_t>((r1 - r0) * width));
    long long firstByte = 0;
    for (long long k = k0; k < k1; ++k) {
      if (k == k0 || !wholeRows) {
        const long long lastRow = wholeRows ? k1 - 1 : k;
        firstByte = (k * codesPerRow_ + q0) * VectorQuantised::CODE_BITS / 8;
        const long long bytes =
            ((lastRow * codesPerRow_ + q1) * VectorQuantised::CODE_BITS + 7) / 8 - firstByte;
        codes_.resize(static_cast<size_t>(bytes));
        if (!in_.readAt(start + firstByte, codes_.data(), bytes)) return false;
      }
      // The kernel's rows inside [r0, r1).
      const long long top = k * VectorQuantised::KERNEL;
      const long long t0 = std::max(0LL, r0 - top);
      const long long t1 = std::min(VectorQuantised::KERNEL, r1 - top);
      unsigned char* rowsOut = out.data() + (top + t0 - r0) * width;
      for (long long q = q0; q < q1; ++q) {
        const long long code =
            codeAt((k * codesPerRow_ + q) * VectorQuantised::CODE_BITS - firstByte * 8);
        if (code >= entries_) return false;  // a code past the tables' end
        // The kernel's columns inside [c0, c1).
        const long long left = q * VectorQuantised::KERNEL;
        const long long from = std::max(c0, left);
        const long long to = std::min(c1, left + VectorQuantised::KERNEL);
        for (long long t = t0; t < t1; ++t) {
          const unsigned char* kernelRow = &tables_[static_cast<size_t>(t)][4 * code];
          unsigned char* o = rowsOut + (t - t0) * width;
          if (to - from == VectorQuantised::KERNEL) {
            std::memcpy(o + (left - c0), kernelRow, VectorQuantised::KERNEL);
          } else {
            std::copy(kernelRow + (from - left), kernelRow + (to - left), o + (from - c0));
          }
        }
      }
    }
    return true;
  }

 private:
  // The 12-bit code starting `bit` bits into codes_.
  long long codeAt(long long bit) const {
    const size_t at = static_cast<size_t>(bit / 8);
    const unsigned three = static_cast<unsigned>(codes_[at]) << 16 |
                           static_cast<unsigned>(codes_[at + 1]) << 8 |
                           (at + 2 < codes_.size() ? codes_[at + 2] : 0);
    return (three >> (12 - bit % 8)) & 0xFFF;
  }

  // The value of blocks not recorded: the pad pixel value, else the first
  // index past the colour table (GDAL's no-data value), else 0.
  unsigned char missingValue() const {
    if (mask_.hasPad) return static_cast<unsigned char>(std::min(mask_.padValue, 255U));
    if (l_.lut != nullptr && l_.lutEntries < 256) return static_cast<unsigned char>(l_.lutEntries);
    return 0;
  }

  // Reads `length` bytes at file offset `offset`, which must lie in the
  // segment's data.
  bool readFileBytes(long long offset, unsigned char* out, long long length) {
    const long long at = offset - h_.dataOffset;
    return at >= 0 && at <= in_.available() - length && in_.readAt(at, out, length);
  }

  // The image display parameters, when located, describe the block:
  // kernel rows, codes per row, 12-bit codes.
  bool displayParametersAgree(const Locations& where) {
    if (where.displayParameters < 0) return true;
    unsigned char p[DISPLAY_PARAMETERS];
    if (!readFileBytes(where.displayParameters, p, DISPLAY_PARAMETERS)) return false;
    return be32(p) == kernelRows_ && be32(p + 4) == codesPerRow_ &&
           p[8] == VectorQuantised::CODE_BITS;
  }

  // The four look-up tables, each of the same number of records (at most
  // 4,096), four 8-bit values per record.
  bool readTables(const Locations& where) {
    unsigned char header[LOOKUP_HEADER];
    if (!readFileBytes(where.lookupSubsection, header, LOOKUP_HEADER)) return false;
    const long long recordsAt = where.lookupSubsection + be32(header);
    const long long recordLength = be16(header + 4);
    if (recordLength < LOOKUP_RECORD) return false;
    if (where.compressionSection >= 0) {
      unsigned char section[6];
      if (!readFileBytes(where.compressionSection, section, 6)) return false;
      if (be16(section + 2) != VectorQuantised::TABLES) return false;
    }
    entries_ = -1;
    for (int t = 0; t < VectorQuantised::TABLES; ++t) {
      unsigned char r[LOOKUP_RECORD];
      if (!readFileBytes(recordsAt + t * recordLength, r, LOOKUP_RECORD)) return false;
      const long long records = be32(r + 2);
      const unsigned values = be16(r + 6);
      const unsigned bits = be16(r + 8);
      const long long tableAt = where.lookupSubsection + be32(r + 10);
      if (records < 1 || records > MAX_LOOKUP_RECORDS || values != VectorQuantised::KERNEL ||
          bits != 8 || (entries_ >= 0 && records != entries_)) {
        return false;
      }
      entries_ = records;
      std::vector<unsigned char>& table = tables_[static_cast<size_t>(t)];
      table.resize(static_cast<size_t>(4 * records));
      if (!readFileBytes(tableAt, table.data(), 4 * records)) return false;
    }
    return true;
  }

  ImageHeader& h_;
  SegmentReader& in_;
  const ImageLayout& l_;
  const ImageMask& mask_;
  long long codesPerRow_ = 0;
  long long kernelRows_ = 0;
  long long blockBytes_ = 0;
  long long spatialStart_ = 0;
  long long entries_ = 0;
  std::array<std::vector<unsigned char>, VectorQuantised::TABLES> tables_;
  std::vector<unsigned char> codes_;
};

}  // namespace

std::unique_ptr<BlockDecoder> VectorQuantised::open(ImageHeader& h, SegmentReader& in,
                                                    const ImageLayout& l,
                                                    const ImageMask& mask) {
  auto decoder = std::make_unique<VectorQuantisedBlocks>(h, in, l, mask);
  if (!decoder->load()) return nullptr;
  return decoder;
}

}  // namespace vuziza_nitf
