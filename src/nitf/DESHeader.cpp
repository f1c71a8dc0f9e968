/*
 * Reads, writes and lists one data extension subheader by walking a single field table whose rows
 * give each field's id, 2.1 and 2.0 widths, version, presence rule and accessor. present() decides
 * each row from the version and from fields read earlier (DESID, DESDWNG, DESSHL), so rows must be
 * handled in file order. segmentStarts sums the file header's subheader and data lengths to locate
 * a segment. read() takes over a reader, seeks to the segment, then readAt reads the fields, the
 * user-defined subheader and at most LD data bytes, leaving `reader` null again.
 */
#include "DESHeader.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "HeaderField.h"
#include "HeaderSpans.h"
#include "NITF.h"

namespace {

using Plain = HeaderField<DESHeader>;
using D = DESHeader;

constexpr FieldVersion BOTH = FieldVersion::BOTH;

// When a row of the table is present, beyond its version.
enum Presence {
  ALWAYS,
  OVERFLOW_ONLY,  // DESID is "TRE_OVERFLOW"
  USER_DATA,      // DESSHL is not 0
  DEVT,           // NITF 2.0: DESDEVT, when DESDWNG is "999998"
};

using Row = HeaderRow<D, Presence>;

// Builders of the table's accessors, each binding a printed label to a string, char or int member.
Plain str(const char* label, std::string D::*m) { return Plain::stringField(label, m); }
Plain chr(const char* label, char D::*m) { return Plain::charField(label, m); }
Plain num(const char* label, int D::*m) { return Plain::intField(label, m); }

// The data extension segment subheader, field by field, in file order
// (MIL-STD-2500C widths; DESSHF is DESSHL bytes long).
const std::vector<Row>& table() {
  // Built once on first use. Rows follow file order, not the order of Field: DESDWNG and DESDEVT
  // sit after DESCTLN here, so row.id, not position, indexes fieldLengths. DESSHF has width 0
  // because DESSHL sets it.
  static const std::vector<Row> rows = {
      {D::DE, 2, 2, BOTH, ALWAYS, str("de", &D::de)},
      {D::DESID, 25, 25, BOTH, ALWAYS, str("desid", &D::desid)},
      {D::DESVER, 2, 2, BOTH, ALWAYS, num("desver", &D::desver)},
      securityRow(SECURITY_CLAS, D::DECLAS, ALWAYS, chr("declas", &D::declas)),
      securityRow(SECURITY_CLSY, D::DESCLSY, ALWAYS, str("desclsy", &D::desclsy)),
      securityRow(SECURITY_CODE, D::DESCODE, ALWAYS, str("descode", &D::descode)),
      securityRow(SECURITY_CTLH, D::DESCTLH, ALWAYS, str("desctlh", &D::desctlh)),
      securityRow(SECURITY_REL, D::DESREL, ALWAYS, str("desrel", &D::desrel)),
      securityRow(SECURITY_DCTP, D::DESDCTP, ALWAYS, str("desdctp", &D::desdctp)),
      securityRow(SECURITY_DCDT, D::DESDCDT, ALWAYS, str("desdcdt", &D::desdcdt)),
      securityRow(SECURITY_DCXM, D::DESDCXM, ALWAYS, str("desdcxm", &D::desdcxm)),
      securityRow(SECURITY_DG, D::DESDG, ALWAYS, chr("desdg", &D::desdg)),
      securityRow(SECURITY_DGDT, D::DESDGDT, ALWAYS, str("desdgdt", &D::desdgdt)),
      securityRow(SECURITY_CLTX, D::DESCLTX, ALWAYS, str("descltx", &D::descltx)),
      securityRow(SECURITY_CATP, D::DESCATP, ALWAYS, chr("descatp", &D::descatp)),
      securityRow(SECURITY_CAUT, D::DESCAUT, ALWAYS, str("descaut", &D::descaut)),
      securityRow(SECURITY_CRSN, D::DESCRSN, ALWAYS, chr("descrsn", &D::descrsn)),
      securityRow(SECURITY_SRDT, D::DESSRDT, ALWAYS, str("dessrdt", &D::dessrdt)),
      securityRow(SECURITY_CTLN, D::DESCTLN, ALWAYS, str("desctln", &D::desctln)),
      securityRow(SECURITY_DWNG, D::DESDWNG, ALWAYS, str("desdwng", &D::desdwng)),
      securityRow(SECURITY_DEVT, D::DESDEVT, DEVT, str("desdevt", &D::desdevt)),
      {D::DESOFLW, 6, 6, BOTH, OVERFLOW_ONLY, str("desoflw", &D::desoflw)},
      {D::DESITEM, 3, 3, BOTH, OVERFLOW_ONLY, num("desitem", &D::desitem)},
      {D::DESSHL, 4, 4, BOTH, ALWAYS, num("desshl", &D::desshl)},
      {D::DESSHF, 0, 0, BOTH, USER_DATA, str("desshf", &D::desshf)},
  };
  return rows;
}

const char* const TRE_OVERFLOW = "TRE_OVERFLOW";
// The DESIDs of overflow segments in NITF 2.0.
const char* const REGISTERED_EXTENSIONS = "Registered Extensions";
const char* const CONTROLLED_EXTENSIONS = "Controlled Extensions";
const char* const DEVT_FOLLOWS = "999998";
// The largest user-defined subheader length DESSHL (4 digits) can state.
const int MAX_DESSHL = 9999;

// Checks the row's version first, with version 0 passed as the 2.0 layout, then its presence rule
// against fields already held.
bool present(const Row& row, const DESHeader& header) {
  if (!presentInVersion(row.version, header.version != 0)) return false;
  switch (row.rule) {
    case ALWAYS: return true;
    case OVERFLOW_ONLY: return header.isTreOverflow();
    case USER_DATA: return header.desshl != 0;
    case DEVT: return header.desdwng == DEVT_FOLLOWS;
  }
  // Reached only for a rule value outside the enum.
  return true;
}

// The byte offset of `base` moved by `step`, or -1 once either is negative
// or the sum leaves the range of a file position.
long long advance(long long base, long long step) {
  // A -1 stays -1 through later calls, so one unlocated segment makes every later start -1.
  // Example: advance(100, 20) is 120; advance(-1, 20) is -1.
  if (base < 0 || step < 0) return -1;
  const long long most = 0x7fffffffffffffffLL;
  // Compares against most - base so the sum is never formed when it would overflow.
  return step > most - base ? -1 : base + step;
}

}  // namespace

DESHeader::DESHeader() {
  initializeLengths();
  // DESID stays empty until given; DESOFLW belongs to overflow segments only.
  fillBlankTexts(table(), *this,
                 [](const Row& row) { return row.id == DESID || row.id == DESOFLW; });
}

DESHeader::DESHeader(const DESHeader& other) {
  // The plain fields through the table; the data (owned) is a deep copy below.
  copyTableFields(table(), other, *this);
  version = other.version;
  initializeLengths();
  // Must follow initializeLengths, which resets every width to the 2.1 layout.
  if (version == 0) switchTo20();
  // A copy writes the user-defined subheader it holds, in the same width.
  fieldLengths[DESSHF] = other.fieldLengths[DESSHF];
  desLength = other.desLength;
  // A negative DES length leaves data null; a length of 0 with data gives a one-byte buffer
  // holding only the NUL.
  if (other.data != nullptr && desLength >= 0) {
    // The source's buffer may carry a closing NUL (after read); copy it too.
    data = new char[static_cast<size_t>(desLength) + 1];
    std::memcpy(data, other.data, static_cast<size_t>(desLength));
    data[desLength] = '\0';
  }
}

DESHeader::~DESHeader() {
  delete reader;
  delete[] data;
}

void DESHeader::initializeLengths() {
  // The table covers every Field, so each entry of fieldLengths gets its 2.1 width; DESSHF gets 0.
  for (const Row& row : table()) fieldLengths[row.id] = row.width;
  desLength = 0;
}

void DESHeader::switchTo20() {
  for (const Row& row : table()) {
    // Only rows whose 2.0 width differs are changed, so calling this twice changes nothing more.
    if (row.width20 != row.width) fieldLengths[row.id] = row.width20;
  }
}

bool DESHeader::isTreOverflow() const {
  // Example: "TRE_OVERFLOW" followed by 13 blanks trims to a match; an all-blank DESID trims to an
  // empty string.
  const size_t end = desid.find_last_not_of(' ');
  const std::string trimmed = desid.substr(0, end == std::string::npos ? 0 : end + 1);
  if (trimmed == TRE_OVERFLOW) return true;
  return version == 0 && (trimmed == REGISTERED_EXTENSIONS || trimmed == CONTROLLED_EXTENSIONS);
}

// ---- Reading ----

std::vector<long long> DESHeader::segmentStarts(const FileHeader& h) {
  // Segments follow the file header in the order images, graphics, labels (2.0 only), texts, DES;
  // each is its subheader and then its data. Example: hl 400 and one image with LISH 500 and LI
  // 10000, no others, put the first DES at 10900.
  long long offset = h.hl;
  const auto skip = [&offset](int count, const int* subheaders, const int* lengths32,
                              const long long* lengths64) {
    for (int i = 0; i < count; ++i) {
      // A null subheader table counts as 0 bytes; each call site passes one data length table,
      // 64-bit for images.
      offset = advance(offset, subheaders != nullptr ? subheaders[i] : 0);
      if (lengths64 != nullptr) offset = advance(offset, lengths64[i]);
      if (lengths32 != nullptr) offset = advance(offset, lengths32[i]);
    }
  };
  skip(h.numi, h.lish, nullptr, h.li);
  skip(h.nums, h.lssh, h.ls, nullptr);
  if (h.version == 0) skip(h.numl, h.llsh, h.ll, nullptr);
  skip(h.numt, h.ltsh, h.lt, nullptr);
  std::vector<long long> starts;
  for (int j = 0; j < h.numdes; ++j) {
    // Recorded before skipping segment j, so starts[j] is where subheader j begins.
    starts.push_back(offset);
    skip(1, h.ldsh != nullptr ? h.ldsh + j : nullptr, h.ld != nullptr ? h.ld + j : nullptr, nullptr);
  }
  return starts;
}

bool DESHeader::jumpToCurrentSegment(FileHeader& h, int index) {
  if (reader == nullptr || index < 0 || index >= h.numdes) return false;
  // Recomputed on every call, summing every segment before the data extensions.
  const long long offset = segmentStarts(h)[static_cast<size_t>(index)];
  if (offset < 0) return false;
  reader->seek(offset, FROM_START);
  return true;
}

void DESHeader::read(std::string path, FileHeader& fileHeader, int index) {
  read(DataReader::getDataReaderForFile(path), fileHeader, index);
}

void DESHeader::read(DataReader* source, FileHeader& fileHeader, int index) {
  // Owning the source here deletes it on every return path.
  const std::unique_ptr<DataReader> owned(source);
  delete reader;
  // Lent to jumpToCurrentSegment, which seeks through `reader`.
  reader = owned.get();
  const bool located = reader != nullptr && index >= 0 && index < fileHeader.numdes &&
                       fileHeader.ld != nullptr && jumpToCurrentSegment(fileHeader, index);
  // Cleared before readAt, which deletes `reader` on entry and would otherwise free the source
  // twice.
  reader = nullptr;
  // readAt starts from the position jumpToCurrentSegment left.
  if (located) readAt(*owned, fileHeader, index, owned->tell());
}

void DESHeader::readAt(DataReader& source, FileHeader& fileHeader, int index, long long start) {
  delete reader;
  reader = nullptr;
  if (start < 0 || fileHeader.ld == nullptr) return;
  reader = &source;
  reader->seek(start, FROM_START);
  version = fileHeader.version == 0 ? 0 : 1;
  initializeLengths();
  if (version == 0) switchTo20();
  // File order matters: DESOFLW and DESITEM depend on DESID, DESDEVT on DESDWNG, all read earlier
  // in this loop.
  for (const Row& row : table()) {
    if (row.id == DESSHF) break;  // read with DESSHL below
    if (!present(row, *this)) continue;
    // Uses fieldLengths, so the 2.0 widths set above apply.
    row.field.read(reader, fieldLengths[row.id], *this);
  }
  if (desshl != 0) {
    // The width comes from boundedWidth with the declared DESSHL and the reader, so it can be
    // shorter than DESSHL.
    fieldLengths[DESSHF] = boundedWidth(reader, desshl);
    readStringTag(fieldLengths[DESSHF], desshf);
    // The subheader records what it holds.
    desshl = fieldLengths[DESSHF];
  }

  // The data: LD bytes, or what the file holds of them.
  const long long declared = fileHeader.ld[index] > 0 ? fileHeader.ld[index] : 0;
  const std::vector<char> bytes = zel::internal::readUpTo(reader, declared);
  desLength = static_cast<int>(bytes.size());
  delete[] data;
  // One byte more for the closing NUL, so data is never null after a read, even with no data
  // bytes.
  data = new char[bytes.size() + 1];
  std::copy(bytes.begin(), bytes.end(), data);
  data[desLength] = '\0';
  // The source stays the caller's; only the pointer is dropped.
  reader = nullptr;
}

// These forward to NITF through `reader`, so they work only while a read has it set.
void DESHeader::readStringTag(int n, std::string& value) { NITF::readStringTag(reader, n, value); }
void DESHeader::readIntTag(int n, int& value) { NITF::readIntTag(reader, n, value); }
void DESHeader::readCharTag(char& value) { NITF::readCharTag(reader, value); }
void DESHeader::readBoolTag(bool& value) { NITF::readBoolTag(reader, value); }
void DESHeader::readLongLongTag(int n, long long& value) {
  NITF::readLongLongTag(reader, n, value);
}

// ---- Writing ----

int DESHeader::writeSubheader(std::ostream* out) {
  int written = 0;
  for (const Row& row : table()) {
    if (!present(row, *this)) continue;
    // Char fields are always one byte wide, whatever fieldLengths holds.
    int width = row.field.kind == Plain::CHAR ? 1 : fieldLengths[row.id];
    // DESSHF is as long as the DESSHL written before it says.
    if (row.id == DESSHF) width = desshl < 0 ? 0 : (desshl > MAX_DESSHL ? MAX_DESSHL : desshl);
    row.field.write(out, width, *this);
    written += width;
  }
  return written;
}

void DESHeader::write(std::ostream* out) {
  const int subheaderLength = writeSubheader(out);
  std::cout << "DESHeader Length: " << subheaderLength << std::endl;
  // Only desLength bytes are written, so the NUL that read appends never reaches the output.
  const int dataLength = data != nullptr && desLength > 0 ? desLength : 0;
  if (dataLength > 0) out->write(data, dataLength);
  std::cout << "DESData Length: " << dataLength << std::endl;
}

// ---- Listing ----

void DESHeader::printTags() {
  std::cout << "------DATA EXTENSION SEGMENT------" << std::endl;
  for (const Row& row : table()) {
    if (!present(row, *this)) continue;
    printHeaderLine(row.field.label, row.field.printed(*this));
  }
}

int desHeaderSpan(DESHeader::Field first, DESHeader::Field last) {
  // Passes this file's field table to span21, which measures the span between the two fields.
  return span21(table(), first, last);
}
