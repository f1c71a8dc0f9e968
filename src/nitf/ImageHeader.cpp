/*
 * Reads, writes, lists and edits the image subheader of a NITF file. One static table of rows
 * drives the work: each row gives a field's id, its 2.1 and 2.0 widths, the versions it appears in
 * and a role. Reading walks the table in file order through a reader that is held only while
 * readAt runs. Later fields appear or are skipped depending on earlier values, and the extended
 * data is then split into records that become owned Extension objects. Writing and listing walk
 * the same table, and fieldLengths holds the per-field widths, which grow for IXSHD as records are
 * added. Corners come from IGEOLO or an ASDE block in the extended data, and stay NaN otherwise.
 */
#include "ImageHeader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>

#include "../codec/FieldText.h"
#include "../geodesy/MGRS.h"
#include "../geodesy/UTM.h"
#include "../io/MemoryDataReader.h"
#include "../tre/ExtensionFactory.h"
#include "../tre/NitfASDE.h"
#include "HeaderField.h"
#include "HeaderSpans.h"
#include "NITF.h"

namespace {

using Plain = HeaderField<ImageHeader>;
using H = ImageHeader;

// What a row of the table is, beyond a plain field.
enum Role {
  PLAIN,        // one value through HeaderField, always present
  IGEOLO_ROW,   // present when ICORDS is not blank (2.0: nor "N")
  DEVT_ROW,     // 2.0: present when ISDWNG is "999998"
  COMMENTS,     // NICOM; the ICOM entries follow
  COMRAT_ROW,   // present when IC is neither "NC" nor "NM"
  BAND_COUNT,   // XBANDS (present when NBANDS is 0); the band entries follow
  DATA_LENGTH,  // UDIDL or IXSHDL; its offset and data rows follow
  HANDLED,      // read and written with the row it belongs to
};

constexpr FieldVersion BOTH = FieldVersion::BOTH;
constexpr FieldVersion V21 = FieldVersion::V21;
constexpr FieldVersion V20 = FieldVersion::V20;

using Row = HeaderRow<H, Role>;

// A row present in both versions with the same width.
Row both(H::Field id, int width, Role role, Plain field) {
  // The one width is stored as both the 2.1 width and width20, so switchTo20 leaves such a row's
  // width unchanged.
  return {id, width, width, BOTH, role, field};
}

// These helpers bind a label to a member pointer, so a table row can read, write and print its
// field directly in the header.
Plain str(const char* label, std::string H::*m) { return Plain::stringField(label, m); }
Plain chr(const char* label, char H::*m) { return Plain::charField(label, m); }
Plain num(const char* label, int H::*m) { return Plain::intField(label, m); }
Plain flag(const char* label, bool H::*m) { return Plain::boolField(label, m); }
Plain label(const char* text) {
  // A label with no member pointers, for HANDLED rows: readFields, writeFields and printTags skip
  // those rows and handle their values with the row before them.
  return Plain{text, Plain::STRING, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// The image subheader, field by field, in file order (MIL-STD-2500C widths).
const std::vector<Row>& table() {
  // Built once on first use. The order is the file order, and the code depends on each DATA_LENGTH
  // row being followed directly by its offset row and then its data row (rows i+1 and i+2).
  static const std::vector<Row> rows = {
      both(H::IM, 2, PLAIN, str("im", &H::im)),
      both(H::IID1, 10, PLAIN, str("iid1", &H::iid1)),
      both(H::IDATIM, 14, PLAIN, str("idatim", &H::idatim)),
      both(H::TGTID, 17, PLAIN, str("tgtid", &H::tgtid)),
      both(H::IID2, 80, PLAIN, str("iid2", &H::iid2)),
      securityRow(SECURITY_CLAS, H::ISCLAS, PLAIN, chr("isclas", &H::isclas)),
      securityRow(SECURITY_CLSY, H::ISCLSY, PLAIN, str("isclsy", &H::isclsy)),
      securityRow(SECURITY_CODE, H::ISCODE, PLAIN, str("iscode", &H::iscode)),
      securityRow(SECURITY_CTLH, H::ISCTLH, PLAIN, str("isctlh", &H::isctlh)),
      securityRow(SECURITY_REL, H::ISREL, PLAIN, str("isrel", &H::isrel)),
      securityRow(SECURITY_DCTP, H::ISDCTP, PLAIN, str("isdctp", &H::isdctp)),
      securityRow(SECURITY_DCDT, H::ISDCDT, PLAIN, str("isdcdt", &H::isdcdt)),
      securityRow(SECURITY_DCXM, H::ISDCXM, PLAIN, str("isdcxm", &H::isdcxm)),
      securityRow(SECURITY_DG, H::ISDG, PLAIN, chr("isdg", &H::isdg)),
      securityRow(SECURITY_DGDT, H::ISDGDT, PLAIN, str("isdgdt", &H::isdgdt)),
      securityRow(SECURITY_CLTX, H::ISCLTX, PLAIN, str("iscltx", &H::iscltx)),
      securityRow(SECURITY_CATP, H::ISCATP, PLAIN, chr("iscatp", &H::iscatp)),
      securityRow(SECURITY_CAUT, H::ISCAUT, PLAIN, str("iscaut", &H::iscaut)),
      securityRow(SECURITY_CRSN, H::ISCRSN, PLAIN, str("iscrsn", &H::iscrsn)),
      securityRow(SECURITY_SRDT, H::ISSRDT, PLAIN, str("issrdt", &H::issrdt)),
      securityRow(SECURITY_CTLN, H::ISCTLN, PLAIN, str("isctln", &H::isctln)),
      securityRow(SECURITY_DWNG, H::ISDWNG, PLAIN, str("isdwng", &H::isdwng)),
      securityRow(SECURITY_DEVT, H::ISDEVT, DEVT_ROW, str("isdevt", &H::isdevt)),
      both(H::ENCRYP, 1, PLAIN, flag("encryp", &H::encryp)),
      both(H::ISORCE, 42, PLAIN, str("isorce", &H::isorce)),
      both(H::NROWS, 8, PLAIN, num("nrows", &H::nrows)),
      both(H::NCOLS, 8, PLAIN, num("ncols", &H::ncols)),
      both(H::PVTYPE, 3, PLAIN, str("pvtype", &H::pvtype)),
      both(H::IREP, 8, PLAIN, str("irep", &H::irep)),
      both(H::ICAT, 8, PLAIN, str("icat", &H::icat)),
      both(H::ABPP, 2, PLAIN, num("abpp", &H::abpp)),
      both(H::PJUST, 1, PLAIN, chr("pjust", &H::pjust)),
      both(H::ICORDS, 1, PLAIN, chr("icords", &H::icords)),
      both(H::IGEOLO, 60, IGEOLO_ROW, str("igeolo", &H::igeolo)),
      both(H::NICOM, 1, COMMENTS, num("nicom", &H::nicom)),
      both(H::ICOM, 80, HANDLED, label("icom")),
      both(H::IC, 2, PLAIN, str("ic", &H::ic)),
      both(H::COMRAT, 4, COMRAT_ROW, str("comrat", &H::comrat)),
      both(H::NBANDS, 1, PLAIN, num("nbands", &H::nbands)),
      both(H::XBANDS, 5, BAND_COUNT, num("xbands", &H::xbands)),
      both(H::IREPBAND, 2, HANDLED, label("irepband")),
      both(H::ISUBCAT, 6, HANDLED, label("isubcat")),
      both(H::IFC, 1, HANDLED, label("ifc")),
      both(H::IMFLT, 3, HANDLED, label("imflt")),
      both(H::NLUTS, 1, HANDLED, label("nluts")),
      both(H::NELUT, 5, HANDLED, label("nelut")),
      both(H::LUTD, 0, HANDLED, label("nelut")),
      both(H::ISYNC, 1, PLAIN, num("isync", &H::isync)),
      both(H::IMODE, 1, PLAIN, chr("imode", &H::imode)),
      both(H::NBPR, 4, PLAIN, num("nbpr", &H::nbpr)),
      both(H::NBPC, 4, PLAIN, num("nbpc", &H::nbpc)),
      both(H::NPPBH, 4, PLAIN, num("nppbh", &H::nppbh)),
      both(H::NPPBV, 4, PLAIN, num("nppbv", &H::nppbv)),
      both(H::NBPP, 2, PLAIN, num("nbpp", &H::nbpp)),
      both(H::IDLVL, 3, PLAIN, num("idlvl", &H::idlvl)),
      both(H::IALVL, 3, PLAIN, num("ialvl", &H::ialvl)),
      both(H::ILOC, 10, PLAIN, str("iloc", &H::iloc)),
      both(H::IMAG, 4, PLAIN, str("imag", &H::imag)),
      both(H::UDIDL, 5, DATA_LENGTH, num("udidl", &H::udidl)),
      both(H::UDOFL, 3, HANDLED, num("udofl", &H::udofl)),
      both(H::UDID, 0, HANDLED, str("udid", &H::udid)),
      both(H::IXSHDL, 5, DATA_LENGTH, num("ixshdl", &H::ixshdl)),
      both(H::IXSOFL, 3, HANDLED, num("ixsofl", &H::ixsofl)),
      both(H::IXSHD, 0, HANDLED, str("ixshd", &H::ixshd)),
  };
  return rows;
}

// Error value of the degrees-minutes-seconds readers.
const double DMS_ERROR = -1000.0;
// Where each corner's group starts in IGEOLO, and the widths of its parts.
const size_t IGEOLO_LENGTH = 60;
// Four groups of 15 characters (a 7-character latitude and an 8-character longitude) fill the 60
// characters of IGEOLO.
const size_t GROUP_LENGTH = 15;
const size_t LATITUDE_LENGTH = 7;
const size_t LONGITUDE_LENGTH = 8;

// ISDEVT is present only when ISDWNG holds exactly this text.
const char* const DEVT_FOLLOWS = "999998";

bool inVersion(const Row& row, const ImageHeader& h) {
  // A version of 0 marks a 2.0 header and any other value marks 2.1, so the second argument is
  // true for 2.1.
  return presentInVersion(row.version, h.version != 0);
}

// Each condition tests a field that comes earlier in the table, so during reading that field is
// already read: ICORDS before IGEOLO, ISDWNG before ISDEVT, IC before COMRAT, NBANDS before
// XBANDS. For example, IC "C3" keeps COMRAT, while "NC" drops it.
bool present(const Row& row, const ImageHeader& h) {
  if (!inVersion(row, h)) return false;
  switch (row.rule) {
    case IGEOLO_ROW: return h.icords != ' ' && !(h.version == 0 && h.icords == 'N');
    case DEVT_ROW: return h.isdwng == DEVT_FOLLOWS;
    case COMRAT_ROW: return h.ic != "NC" && h.ic != "NM";
    case BAND_COUNT: return h.nbands == 0;
    default: return true;
  }
}

// Marks a corner or bound with no known value; callers test it with std::isnan.
const double NaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Starts with the 2.1 widths, and with NaN corners, so no location is implied until IGEOLO or an
// ASDE block is parsed.
ImageHeader::ImageHeader() {
  initializeLengths();
  resetCorners();
  fillBlankTexts(table(), *this, [](const Row&) { return false; });
}

// The initializer list copies the vectors that the table does not cover. reader, imageData and
// asde are not in the list, so the copy does not share them with other.
ImageHeader::ImageHeader(const ImageHeader& other)
    : path(other.path),
      dataOffset(other.dataOffset),
      segmentLength(other.segmentLength),
      chippedData(other.chippedData),
      format(other.format),
      widthStep(other.widthStep),
      bufferWidth(other.bufferWidth),
      bufferHeight(other.bufferHeight),
      version(other.version),
      icom(other.icom),
      irepband(other.irepband),
      isubcat(other.isubcat),
      ifc(other.ifc),
      imflt(other.imflt),
      nluts(other.nluts),
      nelut(other.nelut),
      lutd(other.lutd) {
  // The plain fields through the table; the comment and band entries above,
  // the extensions (owned) as deep copies below.
  copyTableFields(table(), other, *this);
  // Widths are rebuilt from the version rather than copied, and the two variable widths are then
  // taken from other.
  initializeLengths();
  if (version == 0) switchTo20();
  // The variable widths go with the data they measure.
  fieldLengths[UDID] = other.fieldLengths[UDID];
  fieldLengths[IXSHD] = other.fieldLengths[IXSHD];
  // The copy's corners are NaN, since IGEOLO is not parsed again here.
  resetCorners();
  extensions.reserve(other.extensions.size());
  for (Extension* extension : other.extensions) {
    // Null entries stay null, so the copy's extensions line up index for index with the source's.
    Extension* copy = extension != nullptr ? extension->copy() : nullptr;
    // Some records copy only their decoded values; keep the raw ones too.
    if (copy != nullptr && copy->tag.empty()) {
      copy->tag = extension->tag;
      copy->text = extension->text;
      copy->length = extension->length;
    }
    extensions.push_back(copy);
  }
}

// The header owns the reader, the image buffer, every extension and the ASDE block.
ImageHeader::~ImageHeader() {
  delete reader;
  delete[] imageData;
  deleteExtensions();
  delete asde;
}

void ImageHeader::switchTo20() {
  for (const Row& row : table()) {
    // Rows that exist only in 2.1 keep their width, but inVersion keeps them from being read or
    // written.
    if (row.version != V21) fieldLengths[row.id] = row.width20;
  }
}

// Any IXSHD or UDID width grown by reading or by addExtension is overwritten here, so callers that
// need those widths restore them afterwards, as the copy constructor does.
void ImageHeader::initializeLengths() {
  // The table walked once; every subheader copies its widths.
  struct Widths {
    int of[FIELD_COUNT] = {};
  };
  // Computed on the first call only; a row that exists only in 2.0 gets its 2.0 width here.
  static const Widths widths = [] {
    Widths w;
    for (const Row& row : table()) w.of[row.id] = row.version == V20 ? row.width20 : row.width;
    // CETAG and CEL are not table rows. They are the widths of each extension record's tag and
    // length, used by extensionRecords and addExtension.
    w.of[CETAG] = RECORD_TAG_WIDTH;
    w.of[CEL] = RECORD_LENGTH_WIDTH;
    return w;
  }();
  std::copy(std::begin(widths.of), std::end(widths.of), fieldLengths);
}

void ImageHeader::resetCorners() {
  frfcLat = frfcLon = frlcLat = frlcLon = lrlcLat = lrlcLon = lrfcLat = lrfcLon = NaN;
  minLat = minLon = maxLat = maxLon = NaN;
}

// An NBANDS of 0 means the count is held in XBANDS; for example, nbands 0 and xbands 12 give 12
// bands.
int ImageHeader::bandCount() const { return nbands != 0 ? nbands : xbands; }

// ---- Reading ----

void ImageHeader::read(std::string filePath, FileHeader& fileHeader, int index) {
  path = filePath;
  // The new reader is handed to the overload below, which owns and deletes it.
  read(DataReader::getDataReaderForFile(filePath), fileHeader, index);
}

void ImageHeader::read(DataReader* source, FileHeader& fileHeader, int index) {
  // The reader is deleted when this call returns, on the early return too. readAt borrows it and
  // clears reader before returning, so it is freed only once.
  const std::unique_ptr<DataReader> owned(source);
  delete reader;
  reader = nullptr;
  // An index outside NUMI, or missing length arrays, leaves the header unread and reader null.
  if (owned == nullptr || index < 0 || index >= fileHeader.numi || fileHeader.lish == nullptr ||
      fileHeader.li == nullptr) {
    return;
  }
  // Segments are found by skipping the file header and then the subheader and data of each earlier
  // image. Index 2 starts at hl + lish[0] + li[0] + lish[1] + li[1].
  owned->seek(fileHeader.hl, FROM_START);
  for (int i = 0; i < index; ++i) {
    owned->seek(fileHeader.lish[i], FROM_CURRENT);
    owned->seek(fileHeader.li[i], FROM_CURRENT);
  }
  readAt(*owned, fileHeader, index, owned->tell());
}

// A negative start reads from the reader's current position. The reader is borrowed for the length
// of the call.
void ImageHeader::readAt(DataReader& source, FileHeader& fileHeader, int index, long long start) {
  delete reader;
  reader = &source;
  segmentLength = fileHeader.li[index];
  // Any nonzero file version is treated as 2.1.
  version = fileHeader.version == 0 ? 0 : 1;
  // Widths are reset before reading, because an earlier read may have been 2.0 or may have grown
  // the IXSHD width.
  initializeLengths();
  if (version == 0) switchTo20();
  if (start >= 0) reader->seek(start, FROM_START);
  readFields();
  // Must follow readFields, since it splits the ixshd text that readFields filled in.
  parseTREs();
  // The data follow the subheader's LISH bytes, which may include padding
  // after its last field (GDAL writes such files).
  dataOffset = start >= 0 ? start + fileHeader.lish[index] : reader->tell();
  // Cleared so that neither the destructor nor a later read deletes the borrowed source.
  reader = nullptr;
}

// Each row is read or skipped by its role. HANDLED rows are consumed by the row before them: ICOM
// by NICOM, the band entries with XBANDS, and each offset and data row with its length row.
void ImageHeader::readFields() {
  const std::vector<Row>& rows = table();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    switch (row.rule) {
      case PLAIN:
      case COMRAT_ROW:
      case DEVT_ROW:
        if (present(row, *this)) row.field.read(reader, fieldLengths[row.id], *this);
        break;
      case IGEOLO_ROW:
        if (present(row, *this)) {
          row.field.read(reader, fieldLengths[row.id], *this);
          parseIGEOLO(igeolo);
        }
        break;
      case COMMENTS: {
        nicom = 0;
        row.field.read(reader, fieldLengths[row.id], *this);
        const int width = fieldLengths[ICOM];
        // icom is sized by the count boundedCount returns for entries of this width, not by nicom
        // itself.
        const int count = boundedCount(reader, nicom, width);
        icom.assign(static_cast<size_t>(count), std::string());
        for (std::string& comment : icom) readStringTag(width, comment);
        break;
      }
      case BAND_COUNT:
        if (present(row, *this)) {
          row.field.read(reader, fieldLengths[row.id], *this);
        } else {
          // Zeroed when absent, so bandCount takes the count from NBANDS.
          xbands = 0;
        }
        // Runs whether XBANDS was read or not, because the band entries follow NBANDS in either
        // case.
        readBands();
        break;
      case DATA_LENGTH:
        // The row index lets the helper reach the offset and data rows that follow. Only the
        // extended subheader data is searched for ASDE corners.
        if (readLengthPrefixedArea(reader, rows.data(), i, fieldLengths, *this) && row.id == IXSHDL)
          takeBlockACorners();
        break;
      case HANDLED: break;
    }
  }
}

void ImageHeader::readBands() {
  // Each band takes at least 2+6+1+3+1 = 13 bytes with the table widths, and that per-band width
  // is passed to boundedCount. All seven vectors get the same size, which writeBands and
  // printBands index by band.
  const int count = boundedCount(reader, bandCount(),
                                 fieldLengths[IREPBAND] + fieldLengths[ISUBCAT] +
                                     fieldLengths[IFC] + fieldLengths[IMFLT] + fieldLengths[NLUTS]);
  const size_t n = static_cast<size_t>(count);
  irepband.assign(n, std::string());
  isubcat.assign(n, std::string());
  ifc.assign(n, std::string());
  imflt.assign(n, std::string());
  nluts.assign(n, 0);
  nelut.assign(n, 0);
  lutd.assign(n, std::vector<unsigned char>());
  for (size_t b = 0; b < n; ++b) {
    readStringTag(fieldLengths[IREPBAND], irepband[b]);
    readStringTag(fieldLengths[ISUBCAT], isubcat[b]);
    readStringTag(fieldLengths[IFC], ifc[b]);
    readStringTag(fieldLengths[IMFLT], imflt[b]);
    readIntTag(fieldLengths[NLUTS], nluts[b]);
    // A band with no LUT has neither NELUT nor LUT data.
    if (nluts[b] <= 0) continue;
    readIntTag(fieldLengths[NELUT], nelut[b]);
    // The product is taken in long long; for example, 3 LUTs of 256 entries give 768 bytes.
    const long long size = static_cast<long long>(nluts[b]) * nelut[b];
    const int bounded = boundedWidth(reader, size);
    if (bounded <= 0) continue;
    lutd[b].assign(static_cast<size_t>(bounded), 0);
    reader->read(lutd[b].data(), bounded);
  }
}

// Called after IGEOLO has been read, so any corner the ASDE block supplies replaces the IGEOLO
// value, and corners it leaves NaN keep theirs.
void ImageHeader::takeBlockACorners() {
  delete asde;
  asde = new NitfASDE();
  asde->parseASDE(ixshd);
  const double from[8] = {asde->frfcLat, asde->frfcLon, asde->frlcLat, asde->frlcLon,
                          asde->lrlcLat, asde->lrlcLon, asde->lrfcLat, asde->lrfcLon};
  double* to[8] = {&frfcLat, &frfcLon, &frlcLat, &frlcLon, &lrlcLat, &lrlcLon, &lrfcLat, &lrfcLon};
  for (int i = 0; i < 8; ++i) {
    if (!std::isnan(from[i])) *to[i] = from[i];
  }
}

// These wrappers read through the current reader, which is set only while readAt runs.
void ImageHeader::readStringTag(int n, std::string& value) {
  NITF::readStringTag(reader, n, value);
}
void ImageHeader::readIntTag(int n, int& value) { NITF::readIntTag(reader, n, value); }
void ImageHeader::readCharTag(char& value) { NITF::readCharTag(reader, value); }
void ImageHeader::readBoolTag(bool& value) { NITF::readBoolTag(reader, value); }
void ImageHeader::readLongLongTag(int n, long long& value) {
  NITF::readLongLongTag(reader, n, value);
}

double ImageHeader::string_to_double(const std::string& text) {
  return FieldText::stringToDouble(text);
}
int ImageHeader::string_to_int(const std::string& text) { return FieldText::stringToInt(text); }
void ImageHeader::copyString(std::string& from, std::string& to) {
  FieldText::copyString(from, to);
}

// ---- Writing ----

void ImageHeader::writeFields(std::ostream* out) {
  const std::vector<Row>& rows = table();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (row.rule == HANDLED || !present(row, *this)) {
      // When NBANDS is nonzero, XBANDS is absent but the band entries still follow, so they are
      // written here.
      if (row.rule == BAND_COUNT) writeBands(out);
      continue;
    }
    row.field.write(out, fieldLengths[row.id], *this);
    if (row.rule == COMMENTS) {
      // Exactly nicom entries are written, and blank text is written where icom has fewer.
      for (int c = 0; c < nicom; ++c) {
        NITF::writeStringTag(out, fieldLengths[ICOM],
                             c < static_cast<int>(icom.size()) ? icom[c] : "");
      }
    } else if (row.rule == BAND_COUNT) {
      writeBands(out);
    } else if (row.rule == DATA_LENGTH && this->*row.field.integer > 0) {
      rows[i + 1].field.write(out, fieldLengths[rows[i + 1].id], *this);
      rows[i + 2].field.write(out, fieldLengths[rows[i + 2].id], *this);
    }
  }
}

// Writes bandCount entries. Blank text or zero is used where a band vector is shorter than the
// count.
void ImageHeader::writeBands(std::ostream* out) {
  const int count = bandCount();
  for (int b = 0; b < count; ++b) {
    const size_t k = static_cast<size_t>(b);
    const auto text = [k](const std::vector<std::string>& v) {
      return k < v.size() ? v[k] : std::string();
    };
    NITF::writeStringTag(out, fieldLengths[IREPBAND], text(irepband));
    NITF::writeStringTag(out, fieldLengths[ISUBCAT], text(isubcat));
    NITF::writeStringTag(out, fieldLengths[IFC], text(ifc));
    NITF::writeStringTag(out, fieldLengths[IMFLT], text(imflt));
    const int luts = k < nluts.size() ? nluts[k] : 0;
    NITF::writeIntTag(out, fieldLengths[NLUTS], luts);
    if (luts <= 0) continue;
    const int entries = k < nelut.size() ? nelut[k] : 0;
    NITF::writeIntTag(out, fieldLengths[NELUT], entries);
    // The block as read, padded with zeros to NLUTS x NELUT bytes.
    const long long size = std::max(0LL, static_cast<long long>(luts) * entries);
    const std::vector<unsigned char> none;
    const std::vector<unsigned char>& block = k < lutd.size() ? lutd[k] : none;
    // For example, a size of 768 with 700 stored bytes writes those 700 bytes, then 68 zero bytes.
    const long long present = std::min(size, static_cast<long long>(block.size()));
    out->write(reinterpret_cast<const char*>(block.data()), present);
    for (long long z = present; z < size; ++z) out->put('\0');
  }
}

// ---- Listing ----

void ImageHeader::printTags() {
  std::cout << "------IMAGE SUBHEADER------" << std::endl;
  const std::vector<Row>& rows = table();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (!inVersion(row, *this)) continue;
    switch (row.rule) {
      case PLAIN:
      case IGEOLO_ROW:
      case COMRAT_ROW:
      case DEVT_ROW: printHeaderLine(row.field.label, row.field.printed(*this)); break;
      case COMMENTS:
        printHeaderLine(row.field.label, row.field.printed(*this));
        for (const std::string& comment : icom)
          printHeaderLine("  icom", std::string(comment.c_str()));
        break;
      case BAND_COUNT:
        if (present(row, *this)) printHeaderLine(row.field.label, row.field.printed(*this));
        std::cout << std::endl;
        printBands();
        break;
      case DATA_LENGTH:
        printHeaderLine(row.field.label, row.field.printed(*this));
        // The offset and data rows are listed even when the length is 0.
        printHeaderLine(rows[i + 1].field.label, rows[i + 1].field.printed(*this));
        printHeaderLine(rows[i + 2].field.label, rows[i + 2].field.printed(*this));
        break;
      case HANDLED: break;
    }
  }
  std::cout << std::endl;
}

void ImageHeader::printBands() {
  // Indexes all band vectors by the size of irepband, relying on their sizes matching, as
  // readBands leaves them.
  for (size_t b = 0; b < irepband.size(); ++b) {
    printHeaderLine("irepband", irepband[b].c_str());
    printHeaderLine("isubcat", isubcat[b].c_str());
    printHeaderLine("ifc", ifc[b].c_str());
    printHeaderLine("imflt", imflt[b].c_str());
    printHeaderLine("nluts", std::to_string(nluts[b]));
    if (nluts[b] > 0) {
      printHeaderLine("nelut", std::to_string(nelut[b]));
      std::cout << "nelut: ";
      for (unsigned char byte : lutd[b]) std::cout << static_cast<char>(byte) << ' ';
      std::cout << std::endl;
    }
  }
}

// ---- Extensions ----

int ImageHeader::getNumExtensions() const { return static_cast<int>(extensions.size()); }

// Returns a copy of the first extension with that tag, which the caller owns, or nullptr when none
// matches.
Extension* ImageHeader::getExtension(std::string tag) {
  for (Extension* extension : extensions) {
    if (extension != nullptr && extension->getTag() == tag) return extension->copy();
  }
  return nullptr;
}

// Takes ownership of the extension and appends its record (tag, length, text) to IXSHD, growing
// both the IXSHD width and IXSHDL.
void ImageHeader::addExtension(Extension* extension) {
  if (extension == nullptr) return;
  // Must be tested before IXSHDL grows below.
  const bool noExtendedData = ixshdl <= 0;
  extensions.push_back(extension);
  std::ostringstream record;
  const std::string text = extension->getText();
  NITF::writeStringTag(&record, fieldLengths[CETAG], extension->getTag());
  NITF::writeIntTag(&record, fieldLengths[CEL], static_cast<int>(text.size()));
  record << text;
  const std::string bytes = record.str();
  ixshd += bytes;
  fieldLengths[IXSHD] += static_cast<int>(bytes.size());
  ixshdl += static_cast<int>(bytes.size());
  // IXSHDL also counts the 3-byte IXSOFL field, which is added only when the area was empty. A
  // first record with tag width t, length width l and 100 bytes of text gives IXSHDL = t + l + 100
  // + 3.
  if (noExtendedData) ixshdl += fieldLengths[IXSOFL];
}

Extension* ImageHeader::createExtension(TRE& record) { return makeExtension(record); }

// Splits IXSHD into records, each a tag, a length and that many bytes, with the length passed
// through boundedWidth against the bytes left.
std::vector<TRE> ImageHeader::extensionRecords() const {
  std::vector<TRE> records;
  if (ixshdl <= 0) return records;
  // The records of IXSHD, binary bytes included.
  MemoryDataReader in(ixshd);
  while (in.remaining() > 0) {
    TRE record;
    NITF::readStringTag(&in, fieldLengths[CETAG], record.tag);
    NITF::readIntTag(&in, fieldLengths[CEL], record.length);
    NITF::readStringTag(&in, boundedWidth(&in, record.length), record.text);
    records.push_back(record);
  }
  return records;
}

void ImageHeader::parseTREs() {
  // Existing extensions are replaced only when the subheader has extended data.
  if (ixshdl <= 0) return;
  std::vector<TRE> records = extensionRecords();
  deleteExtensions();
  extensions.reserve(records.size());
  // One extension per record, in file order.
  for (TRE& record : records) extensions.push_back(createExtension(record));
}

void ImageHeader::deleteExtensions() {
  // The pointers are owned, so they are deleted before the vector is cleared.
  for (Extension* extension : extensions) delete extension;
  extensions.clear();
}

// ---- Corner coordinates ----

namespace {

// The four corner groups of IGEOLO, in image order (first row first column,
// first row last column, last row last column, last row first column): a
// latitude and a longitude each.
using CornerTargets = double* [4][2];

// The text of corner group `c`, and its latitude and longitude parts.
std::string cornerGroup(const std::string& text, int c) {
  // c runs from 0 to 3; corner 2 covers characters 30 to 44.
  return text.substr(GROUP_LENGTH * c, GROUP_LENGTH);
}
std::string latitudePart(const std::string& text, int c) {
  // The first 7 characters of the group; for corner 2, characters 30 to 36.
  return text.substr(GROUP_LENGTH * c, LATITUDE_LENGTH);
}
std::string longitudePart(const std::string& text, int c) {
  // The 8 characters after the latitude; for corner 2, characters 37 to 44.
  return text.substr(GROUP_LENGTH * c + LATITUDE_LENGTH, LONGITUDE_LENGTH);
}

// "ddmmssH" (latitude, 2 degree digits) or "dddmmssH" (longitude, 3) to
// degrees, negative when the hemisphere letter H is `negative`; DMS_ERROR for
// a text too short.
double dmsToDegrees(const std::string& text, size_t degreeDigits, char negative) {
  // The hemisphere letter sits at index degreeDigits + 4, so the text must be longer than that.
  if (text.size() <= degreeDigits + 4) return DMS_ERROR;
  const double degrees = ImageHeader::string_to_int(text.substr(0, degreeDigits));
  const double minutes = ImageHeader::string_to_int(text.substr(degreeDigits, 2));
  const double seconds = ImageHeader::string_to_int(text.substr(degreeDigits + 2, 2));
  // For example, "123045N" gives (45/60 + 30)/60 + 12 = 12.5125 degrees.
  const double value = (seconds / 60.0 + minutes) / 60.0 + degrees;
  // Any letter other than `negative` gives a positive value.
  return text[degreeDigits + 4] == negative ? -value : value;
}

// Decimal degrees, "+dd.ddd+ddd.ddd" per corner.
void readDecimalCorners(const std::string& text, CornerTargets& corners) {
  // A latitude such as "+12.345" is 7 characters and a longitude such as "-123.456" is 8
  // characters.
  for (int c = 0; c < 4; ++c) {
    *corners[c][0] = ImageHeader::string_to_double(latitudePart(text, c));
    *corners[c][1] = ImageHeader::string_to_double(longitudePart(text, c));
  }
}

// Degrees, minutes and seconds, "ddmmssXdddmmssY" per corner. False when a
// group is too short.
bool readDMSCorners(const std::string& text, CornerTargets& corners) {
  bool valid = true;
  for (int c = 0; c < 4; ++c) {
    *corners[c][0] = dmsToDegrees(latitudePart(text, c), 2, 'S');
    *corners[c][1] = dmsToDegrees(longitudePart(text, c), 3, 'W');
    // The error value is returned unchanged by dmsToDegrees, so an exact comparison detects it.
    if (*corners[c][0] == DMS_ERROR || *corners[c][1] == DMS_ERROR) valid = false;
  }
  return valid;
}

// MGRS on WGS 84 per corner. False when a group does not decode (its corner
// is then NaN).
bool readMGRSCorners(const std::string& text, CornerTargets& corners) {
  bool valid = true;
  for (int c = 0; c < 4; ++c) {
    zel::MGRSCoordinate mgrs;
    zel::MGRS::parseMGRSString(cornerGroup(text, c), &mgrs);
    zel::DecimalCoordinate dec;
    // A result of 0 from toDecimal is taken as success.
    if (zel::MGRS::toDecimal(&mgrs, zel::UTM::WGS84, &dec) == 0) {
      *corners[c][0] = dec.getLat();
      *corners[c][1] = dec.getLon();
    } else {
      *corners[c][0] = *corners[c][1] = NaN;
      valid = false;
    }
  }
  return valid;
}

// UTM on WGS 84 per corner, in the northern or southern hemisphere.
void readUTMCorners(const std::string& text, bool southern, CornerTargets& corners) {
  for (int c = 0; c < 4; ++c) {
    zel::UTMCoordinate utm;
    // The hemisphere comes from the caller, which takes it from ICORDS, not from the group text.
    utm.southern = southern;
    utm.letter = 'Z';
    zel::UTM::parseUTMString(cornerGroup(text, c), &utm);
    zel::DecimalCoordinate dec;
    zel::UTM::toDecimal(&utm, zel::UTM::WGS84, &dec);
    *corners[c][0] = dec.getLat();
    *corners[c][1] = dec.getLon();
  }
}

}  // namespace

// Corners are set only when the text is at least 60 characters long. minLat through maxLon are
// updated only for the decimal form; the other forms leave them as they were.
bool ImageHeader::parseIGEOLO(std::string text) {
  if (text.size() < IGEOLO_LENGTH) return false;
  CornerTargets corners = {
      {&frfcLat, &frfcLon}, {&frlcLat, &frlcLon}, {&lrlcLat, &lrlcLon}, {&lrfcLat, &lrfcLon}};

  // The form is told by the text itself for decimal and DMS degrees, by
  // ICORDS for the grid forms.
  if (text[0] == '+' || text[0] == '-') {
    readDecimalCorners(text, corners);
    minLat = std::min({frfcLat, frlcLat, lrlcLat, lrfcLat});
    maxLat = std::max({frfcLat, frlcLat, lrlcLat, lrfcLat});
    minLon = std::min({frfcLon, frlcLon, lrlcLon, lrfcLon});
    maxLon = std::max({frfcLon, frlcLon, lrlcLon, lrfcLon});
    return true;
  }
  // In the DMS form, index 6 is the hemisphere letter of the first latitude ("ddmmssH"), while a
  // decimal latitude starts with a sign.
  if (text[6] == 'N' || text[6] == 'S') return readDMSCorners(text, corners);

  // ICORDS is compared case-insensitively.
  const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(icords)));
  if (kind == 'U') return readMGRSCorners(text, corners);
  if (kind == 'N' || kind == 'S') {
    readUTMCorners(text, kind == 'S', corners);
    return true;
  }
  return false;
}

// Return DMS_ERROR for text too short to hold the hemisphere letter.
double ImageHeader::latDMSToDegrees(std::string text) { return dmsToDegrees(text, 2, 'S'); }

double ImageHeader::lonDMSToDegrees(std::string text) { return dmsToDegrees(text, 3, 'W'); }

// Returns the IGEOLO text as stored, not the parsed corners.
std::string ImageHeader::getCorners() { return igeolo; }

// ul is the first row and first column, ur the first row and last column, lr the last row and last
// column, and ll the last row and first column.
void ImageHeader::getFourCorners(zel::GeoQuad& quad) {
  quad.ul.setLat(frfcLat);
  quad.ul.setLon(frfcLon);
  quad.ur.setLat(frlcLat);
  quad.ur.setLon(frlcLon);
  quad.lr.setLat(lrlcLat);
  quad.lr.setLon(lrlcLon);
  quad.ll.setLat(lrfcLat);
  quad.ll.setLon(lrfcLon);
}

void ImageHeader::setIGEOLO(zel::GeoQuad& quad) {
  // 'D' goes with the signed decimal text built below.
  icords = 'D';
  igeolo = createIGEOLOString(quad);
}

void ImageHeader::setGeographicIGEOLO(zel::GeoQuad& quad) {
  // 'G' goes with the degrees-minutes-seconds text built below.
  icords = 'G';
  igeolo = createGeographicIGEOLOString(quad);
}

std::string ImageHeader::createIGEOLOString(zel::GeoQuad& quad) {
  std::string text;
  // Four groups of 7 + 8 characters make the 60 characters of IGEOLO, in the same corner order
  // that parseIGEOLO reads.
  for (const zel::DecimalCoordinate* c : {&quad.ul, &quad.ur, &quad.lr, &quad.ll}) {
    text += formatLat(c->getLat()) + formatLon(c->getLon());
  }
  return text;
}

std::string ImageHeader::createGeographicIGEOLOString(zel::GeoQuad& quad) {
  std::string text;
  for (const zel::DecimalCoordinate* c : {&quad.ul, &quad.ur, &quad.lr, &quad.ll}) {
    text += formatGeographicLat(c->getLat()) + formatGeographicLon(c->getLon());
  }
  return text;
}

namespace {
// Sign, then |value| with three decimals zero-filled to `digits` integer
// digits. The filling is decided on the rounded text, so 9.9996 gives
// "+10.000", not "+010.000".
std::string signedDecimal(double value, size_t digits) {
  std::string magnitude = FieldText::fixed(std::fabs(value), 3);
  // The width is the integer digits plus a point and three decimals. For example, -5.5 as a
  // latitude gives "5.500", is filled to "05.500", and becomes "-05.500".
  const size_t width = digits + 4;
  if (magnitude.size() < width) magnitude.insert(0, width - magnitude.size(), '0');
  return (value < 0 ? "-" : "+") + magnitude;
}
}  // namespace

std::string ImageHeader::formatLat(double latitude) { return signedDecimal(latitude, 2); }

std::string ImageHeader::formatLon(double longitude) { return signedDecimal(longitude, 3); }

// The degrees and minutes are truncated and the seconds are rounded. For example, 12.5125 gives 12
// degrees and f = 30.75, so 30 minutes and 45 seconds.
void ImageHeader::angToDMS(double angle, int& degrees, int& minutes, int& seconds, bool& negative) {
  negative = angle < 0;
  const double a = std::fabs(angle);
  if (!(a < 1e6)) {  // NaN or beyond any angle: nothing sensible to split
    degrees = minutes = seconds = 0;
    return;
  }
  degrees = static_cast<int>(a);
  const double f = (a - degrees) * 60.0;
  minutes = static_cast<int>(f);
  seconds = static_cast<int>(60.0 * (f - minutes) + 0.5);
}

namespace {

// "ddmmssH" (2 degree digits) or "dddmmssH" (3) of `angle`, H the hemisphere
// letter `positive` or `negative`.
std::string formatDMS(ImageHeader& header, double angle, int degreeDigits, char positive,
                      char negative) {
  // %0*d pads the degrees to degreeDigits. For example, a longitude of -77.5 gives 77, 30 and 0,
  // which prints as "0773000W".
  int d = 0, m = 0, s = 0;
  bool below = false;
  header.angToDMS(angle, d, m, s, below);
  char text[64];
  std::snprintf(text, sizeof text, "%0*d%02d%02d%c", degreeDigits, d, m, s,
                below ? negative : positive);
  return text;
}

}  // namespace

std::string ImageHeader::formatGeographicLat(double latitude) {
  return formatDMS(*this, latitude, 2, 'N', 'S');
}

std::string ImageHeader::formatGeographicLon(double longitude) {
  return formatDMS(*this, longitude, 3, 'E', 'W');
}

// Works on the same table used for reading and writing, between the two field ids.
int imageHeaderSpan(ImageHeader::Field first, ImageHeader::Field last) {
  return span21(table(), first, last);
}
