/*
 * Reads, writes and lists a NITF file header by walking one static table of rows in file order,
 * where each row gives a field's 2.1 and 2.0 widths, the versions that have it and a Role. PLAIN
 * rows go through HeaderField, while count and data-length rows also consume the rows after them.
 * Each object keeps its own widths in fieldLengths: 2.1 widths come from initializeLengths, and
 * switchTo20 replaces them once FHDR or a copied version says 2.0. The segment-length arrays are
 * heap arrays owned by the header; the copy constructor deep-copies them and deleteSegmentTables
 * frees them. read takes FHDR first, since the version it holds decides the widths of every later
 * field.
 */
#include "FileHeader.h"

#include <iostream>
#include <vector>

#include "HeaderField.h"
#include "HeaderSpans.h"
#include "NITF.h"

namespace {

using Plain = HeaderField<FileHeader>;
using F = FileHeader;

// Shorthands for the table's version column: V20 rows are present only when version is 0, and V21
// rows only when version is 1.
constexpr FieldVersion BOTH = FieldVersion::BOTH;
constexpr FieldVersion V21 = FieldVersion::V21;
constexpr FieldVersion V20 = FieldVersion::V20;

// What a row of the table is, beyond a plain field.
enum Role {
  PLAIN,        // one value through HeaderField
  BACKGROUND,   // FBKGC: three raw characters
  // Code reaches the entry rows as rows[i + 1] and rows[i + 2], and their widths as
  // fieldLengths[id + 1] and [id + 2]. Both the table and the Field enum must therefore put the
  // two entries directly after their count.
  TABLE_COUNT,  // a segment count; its two entry rows follow
  ENTRY,        // a per-segment length, handled with its count
  DATA_LENGTH,  // UDHDL or XHDL; its offset and data rows follow
  DATA_PART,    // UDHOFL/UDHD, XHDLOFL/XHD, handled with their length
};

// A row's plain field with label nullptr is not printed.
using Row = HeaderRow<F, Role>;

Plain str(const char* label, std::string F::*m) { return Plain::stringField(label, m); }
Plain chr(const char* label, char F::*m) { return Plain::charField(label, m); }
Plain num(const char* label, int F::*m) { return Plain::intField(label, m); }
Plain big(const char* label, long long F::*m) { return Plain::longLongField(label, m); }
Plain flag(const char* label, bool F::*m) { return Plain::boolField(label, m); }
// A field with no member, used for rows whose values live outside HeaderField (fbkgc and the
// segment arrays). copy and fillBlankTexts skip it, and only its label is used, for the listing.
Plain label(const char* text) {
  return Plain{text, Plain::STRING, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// The file header, field by field, in file order (widths from MIL-STD-2500C
// and, where 2.0 differs, MIL-STD-2500A).
const std::vector<Row>& table() {
  // Built once, on the first call. UDHD and XHD have width 0 because their length is only known
  // when the file is read, and readLengthPrefixedArea stores it in fieldLengths.
  static const std::vector<Row> rows = {
      {F::FHDR, 9, 9, BOTH, PLAIN, str("fhdr", &F::fhdr)},
      {F::CLEVEL, 2, 2, BOTH, PLAIN, num("clevel", &F::clevel)},
      {F::STYPE, 4, 4, BOTH, PLAIN, str("stype", &F::stype)},
      {F::OSTAID, 10, 10, BOTH, PLAIN, str("ostaid", &F::ostaid)},
      {F::FDT, 14, 14, BOTH, PLAIN, str("fdt", &F::fdt)},
      {F::FTITLE, 80, 80, BOTH, PLAIN, str("ftitle", &F::ftitle)},
      securityRow(SECURITY_CLAS, F::FSCLAS, PLAIN, chr("fclas", &F::fsclas)),
      securityRow(SECURITY_CLSY, F::FSCLSY, PLAIN, str("fsclsy", &F::fsclsy)),
      securityRow(SECURITY_CODE, F::FSCODE, PLAIN, str("fscode", &F::fscode)),
      securityRow(SECURITY_CTLH, F::FSCTLH, PLAIN, str("fsctlh", &F::fsctlh)),
      securityRow(SECURITY_REL, F::FSREL, PLAIN, str("fsrel", &F::fsrel)),
      securityRow(SECURITY_DCTP, F::FSDCTP, PLAIN, str("fsdctp", &F::fsdctp)),
      securityRow(SECURITY_DCDT, F::FSDCDT, PLAIN, str("fsdcdt", &F::fsdcdt)),
      securityRow(SECURITY_DCXM, F::FSDCXM, PLAIN, str("fsdcxm", &F::fsdcxm)),
      securityRow(SECURITY_DG, F::FSDG, PLAIN, chr("fsdg", &F::fsdg)),
      securityRow(SECURITY_DGDT, F::FSDGDT, PLAIN, str("fsdgt", &F::fsdgdt)),
      securityRow(SECURITY_CLTX, F::FSCLTX, PLAIN, str("fscltx", &F::fscltx)),
      securityRow(SECURITY_CATP, F::FSCATP, PLAIN, chr("fscatp", &F::fscatp)),
      securityRow(SECURITY_CAUT, F::FSCAUT, PLAIN, str("fscaut", &F::fscaut)),
      securityRow(SECURITY_CRSN, F::FSCRSN, PLAIN, chr("fscrsn", &F::fscrsn)),
      securityRow(SECURITY_SRDT, F::FSSRDT, PLAIN, str("fssrdt", &F::fssrdt)),
      securityRow(SECURITY_CTLN, F::FSCTLN, PLAIN, str("fsctln", &F::fsctln)),
      securityRow(SECURITY_DWNG, F::FSDWNG, PLAIN, str("fsdwng", &F::fsdwng)),
      securityRow(SECURITY_DEVT, F::FSDEVT, PLAIN, str("fsdevt", &F::fsdevt)),
      {F::FSCOP, 5, 5, BOTH, PLAIN, num("fscop", &F::fscop)},
      {F::FSCPYS, 5, 5, BOTH, PLAIN, num("fscpys", &F::fscpys)},
      {F::ENCRYP, 1, 1, BOTH, PLAIN, flag("encryp", &F::encryp)},
      {F::FBKGC, 3, 3, V21, BACKGROUND, label("fbkgc")},
      {F::ONAME, 24, 27, BOTH, PLAIN, str("oname", &F::oname)},
      {F::OPHONE, 18, 18, BOTH, PLAIN, str("ophone", &F::ophone)},
      {F::FL, 12, 12, BOTH, PLAIN, big("fl", &F::fl)},
      {F::HL, 6, 6, BOTH, PLAIN, num("hl", &F::hl)},
      {F::NUMI, 3, 3, BOTH, TABLE_COUNT, num("numi", &F::numi)},
      {F::LISH, 6, 6, BOTH, ENTRY, label("lish")},
      {F::LI, 10, 10, BOTH, ENTRY, label("li")},
      {F::NUMS, 3, 3, BOTH, TABLE_COUNT, num("nums", &F::nums)},
      {F::LSSH, 4, 4, BOTH, ENTRY, label("lssh")},
      {F::LS, 6, 6, BOTH, ENTRY, label("ls")},
      {F::NUML, 3, 3, V20, TABLE_COUNT, num("numl", &F::numl)},
      {F::LLSH, 4, 4, V20, ENTRY, label("llsh")},
      {F::LL, 3, 3, V20, ENTRY, label("ll")},
      {F::NUMX, 3, 3, V21, PLAIN, num(nullptr, &F::numx)},
      {F::NUMT, 3, 3, BOTH, TABLE_COUNT, num("numt", &F::numt)},
      {F::LTSH, 4, 4, BOTH, ENTRY, label("ltsh")},
      {F::LT, 5, 5, BOTH, ENTRY, label("lt")},
      {F::NUMDES, 3, 3, BOTH, TABLE_COUNT, num("numdes", &F::numdes)},
      {F::LDSH, 4, 4, BOTH, ENTRY, label("ldsh")},
      {F::LD, 9, 9, BOTH, ENTRY, label("ld")},
      {F::NUMRES, 3, 3, BOTH, TABLE_COUNT, num("numres", &F::numres)},
      {F::LRESH, 4, 4, BOTH, ENTRY, label("lresh")},
      {F::LRE, 7, 7, BOTH, ENTRY, label("lre")},
      {F::UDHDL, 5, 5, BOTH, DATA_LENGTH, num("udhdl", &F::udhdl)},
      {F::UDHOFL, 3, 3, BOTH, DATA_PART, num("udhofl", &F::udhofl)},
      {F::UDHD, 0, 0, BOTH, DATA_PART, str("udhd", &F::udhd)},
      {F::XHDL, 5, 5, BOTH, DATA_LENGTH, num("xhdl", &F::xhdl)},
      {F::XHDLOFL, 3, 3, BOTH, DATA_PART, num("xhdlofl", &F::xhdlofl)},
      {F::XHD, 0, 0, BOTH, DATA_PART, str("xhd", &F::xhd)},
  };
  return rows;
}

// A segment table: the count and its two arrays (the segment lengths are
// long long for images, int for the others).
struct SegmentTable {
  int F::*count;
  // A pointer to a member that is itself an int array pointer. It is dereferenced as
  // this->*t.subheaderLengths, giving the array or nullptr.
  int* F::*subheaderLengths;
  int* F::*lengths;
  // For each count, exactly one of lengths and longLengths is set. Only NUMI uses longLengths,
  // because LI is 10 digits wide.
  long long* F::*longLengths;
  bool written;  // false: written as a zero count
};

// Only called for TABLE_COUNT rows, so the default case stands for NUMRES. NUMI and NUMDES are
// written with their entries, while the other four are written as a zero count.
SegmentTable segmentTable(F::Field countField) {
  switch (countField) {
    case F::NUMI: return {&F::numi, &F::lish, nullptr, &F::li, true};
    case F::NUMS: return {&F::nums, &F::lssh, &F::ls, nullptr, false};
    case F::NUML: return {&F::numl, &F::llsh, &F::ll, nullptr, false};
    case F::NUMT: return {&F::numt, &F::ltsh, &F::lt, nullptr, false};
    case F::NUMDES: return {&F::numdes, &F::ldsh, &F::ld, nullptr, true};
    default: return {&F::numres, &F::lresh, &F::lre, nullptr, false};
  }
}

// Any FHDR other than this one is treated as 2.1.
const char* const VERSION_20 = "NITF02.00";
// FSDEVT is read, written and present only when FSDWNG holds exactly this text.
const char* const DEVT_FOLLOWS = "999998";

// version 1 means 2.1 and version 0 means 2.0.
bool present(const Row& row, int version) { return presentInVersion(row.version, version == 1); }

}  // namespace

// The date starts as the current time string and widths start at 2.1. The keep lambda keeps
// nothing, so every still-empty text field becomes blanks of its 2.1 width; for example, ONAME
// gets 24 blanks, not 27.
FileHeader::FileHeader() : fdt(NITF::getTimeString()) {
  initializeLengths();
  fillBlankTexts(table(), *this, [](const Row&) { return false; });
}

namespace {
template <class T>
T* copyArray(const T* from, int count) {
  // A null source or a count of 0 or less gives nullptr. A source with numi 0 therefore yields
  // lish == nullptr, which delete[] and the writers accept.
  if (from == nullptr || count <= 0) return nullptr;
  T* to = new T[static_cast<size_t>(count)];
  for (int i = 0; i < count; ++i) to[i] = from[i];
  return to;
}
}  // namespace

// Each array is sized by the source's own count, so a count and its arrays stay in step in the
// copy. copyTableFields copies the counts and plain fields, and skips label rows.
FileHeader::FileHeader(const FileHeader& other)
    : version(other.version),
      lish(copyArray(other.lish, other.numi)),
      li(copyArray(other.li, other.numi)),
      lssh(copyArray(other.lssh, other.nums)),
      ls(copyArray(other.ls, other.nums)),
      llsh(copyArray(other.llsh, other.numl)),
      ll(copyArray(other.ll, other.numl)),
      ltsh(copyArray(other.ltsh, other.numt)),
      lt(copyArray(other.lt, other.numt)),
      ldsh(copyArray(other.ldsh, other.numdes)),
      ld(copyArray(other.ld, other.numdes)),
      lresh(copyArray(other.lresh, other.numres)),
      lre(copyArray(other.lre, other.numres)) {
  // The plain fields through the table; the segment tables (owned arrays)
  // are deep copies above.
  copyTableFields(table(), other, *this);
  // fbkgc belongs to a label row with no member, so the table copy does not reach it.
  for (int i = 0; i < 3; ++i) fbkgc[i] = other.fbkgc[i];
  // Widths are recomputed from the table rather than copied, then switched to 2.0 below when
  // needed.
  initializeLengths();
  // A 2.0 header keeps its layout (written with 2.1 widths it would not be
  // a valid header of either version).
  if (version == 0) switchTo20();
}

FileHeader::~FileHeader() {
  // The header owns reader. read() already deletes it and sets it to null once a read has
  // finished.
  delete reader;
  deleteSegmentTables();
}

void FileHeader::deleteSegmentTables() {
  delete[] lish;
  delete[] li;
  delete[] lssh;
  delete[] ls;
  delete[] llsh;
  delete[] ll;
  delete[] ltsh;
  delete[] lt;
  delete[] ldsh;
  delete[] ld;
  delete[] lresh;
  delete[] lre;
  // Resetting makes a second call harmless. li is set on its own line because it is a long long
  // pointer and cannot share the int pointer chain.
  lish = ltsh = lt = lssh = ls = llsh = ll = ldsh = ld = lresh = lre = nullptr;
  li = nullptr;
}

void FileHeader::initializeLengths() {
  // Every row gets its 2.1 width, including rows absent from 2.1; presence is decided separately
  // by present().
  for (const Row& row : table()) fieldLengths[row.id] = row.width;
}

// Only differing widths change; for example, ONAME goes from 24 to 27 and FSCODE from 11 to 40.
// Nothing here sets widths back to 2.1.
void FileHeader::switchTo20() {
  for (const Row& row : table()) {
    if (row.width20 != row.width) fieldLengths[row.id] = row.width20;
  }
}

// ---- Reading ----

void FileHeader::read(std::string path) { read(DataReader::getDataReaderForFile(path)); }

void FileHeader::read(DataReader* source) {
  // Takes ownership of source and frees any earlier reader. A null source returns with no field
  // changed.
  delete reader;
  reader = source;
  if (reader == nullptr) return;

  // FHDR is 9 bytes in both versions, so it can be read before the version is known. The loop
  // below starts at row 1 to skip it.
  readStringTag(fieldLengths[FHDR], fhdr);
  if (fhdr == VERSION_20) {
    version = 0;
    switchTo20();
  } else {
    version = 1;
  }
  if (version == 1) {
    // 2.1 has no label table.
    delete[] llsh;
    delete[] ll;
    llsh = ll = nullptr;
    numl = 0;
  }

  const std::vector<Row>& rows = table();
  for (size_t i = 1; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (!present(row, version)) continue;
    switch (row.rule) {
      case PLAIN:
        // FSDWNG comes just before FSDEVT in the table, so its value is already read when this
        // test runs.
        if (row.id == FSDEVT && fsdwng != DEVT_FOLLOWS) break;
        row.field.read(reader, fieldLengths[row.id], *this);
        break;
      case BACKGROUND:
        for (char& c : fbkgc) readCharTag(c);
        break;
      case TABLE_COUNT: {
        const SegmentTable t = segmentTable(row.id);
        // readSegmentTable takes references to both array kinds. The kind this count lacks binds
        // to a local null, which is deleted as nullptr and left null, because only the matching
        // kind is allocated.
        int* unused32 = nullptr;
        long long* unused64 = nullptr;
        readSegmentTable(row.id, this->*t.count, this->*t.subheaderLengths,
                         t.lengths != nullptr ? this->*t.lengths : unused32,
                         t.longLengths != nullptr ? this->*t.longLengths : unused64);
        break;
      }
      // Reads the length, overflow and data rows together and moves no index. The loop then meets
      // the two DATA_PART rows and skips them.
      case DATA_LENGTH: readLengthPrefixedArea(reader, rows.data(), i, fieldLengths, *this); break;
      case ENTRY:
      case DATA_PART: break;  // read with their count or length
    }
  }

  // Only the parsed fields remain. Reading again needs a new source.
  delete reader;
  reader = nullptr;
}

void FileHeader::readSegmentTable(Field countField, int& count, int*& subheaderLengths,
                                  int*& lengths32, long long*& lengths64) {
  // Worked example for NUMI in 2.1: entries are 6 + 10 = 16 bytes, so a count of 2 covers 32 bytes
  // after the count.
  const int subheaderWidth = fieldLengths[countField + 1];
  const int lengthWidth = fieldLengths[countField + 2];
  readIntTag(fieldLengths[countField], count);
  // The old arrays are freed before the count can change, so stale arrays never pair with a new
  // count.
  delete[] subheaderLengths;
  delete[] lengths32;
  delete[] lengths64;
  subheaderLengths = nullptr;
  lengths32 = nullptr;
  lengths64 = nullptr;
  // The count is passed through boundedCount with the per-entry byte size before any array is
  // sized by it.
  count = boundedCount(reader, count, subheaderWidth + lengthWidth);
  if (count == 0) return;
  // The trailing () zero-initialises the arrays.
  subheaderLengths = new int[static_cast<size_t>(count)]();
  const bool wide = countField == NUMI;
  if (wide) {
    lengths64 = new long long[static_cast<size_t>(count)]();
  } else {
    lengths32 = new int[static_cast<size_t>(count)]();
  }
  for (int i = 0; i < count; ++i) {
    readIntTag(subheaderWidth, subheaderLengths[i]);
    if (wide) {
      readLongLongTag(lengthWidth, lengths64[i]);
    } else {
      readIntTag(lengthWidth, lengths32[i]);
    }
  }
}

// These forward to NITF with the current reader, so they are only meaningful while read() holds a
// reader.
void FileHeader::readStringTag(int n, std::string& value) { NITF::readStringTag(reader, n, value); }
void FileHeader::readIntTag(int n, int& value) { NITF::readIntTag(reader, n, value); }
void FileHeader::readCharTag(char& value) { NITF::readCharTag(reader, value); }
void FileHeader::readBoolTag(bool& value) { NITF::readBoolTag(reader, value); }
void FileHeader::readLongLongTag(int n, long long& value) {
  NITF::readLongLongTag(reader, n, value);
}

// ---- Writing ----

void FileHeader::write(std::ostream* out) {
  // Walks the same table as read, with the widths in fieldLengths, so a 2.0 header is written with
  // 2.0 widths.
  for (const Row& row : table()) {
    if (!present(row, version)) continue;
    switch (row.rule) {
      case PLAIN:
        if (row.id == FSDEVT && fsdwng != DEVT_FOLLOWS) break;
        if (row.id == NUMX) {
          // NUMX is always written as 0 in its width, whatever numx holds.
          NITF::writeIntTag(out, fieldLengths[row.id], 0);
          break;
        }
        row.field.write(out, fieldLengths[row.id], *this);
        break;
      case BACKGROUND:
        for (char c : fbkgc) NITF::writeCharTag(out, c);
        break;
      case TABLE_COUNT: {
        const SegmentTable t = segmentTable(row.id);
        // A count written as 0 is followed by no entries. A header with nums 3 thus writes NUMS as
        // zero and no LSSH/LS pairs.
        const int count = t.written ? this->*t.count : 0;
        NITF::writeIntTag(out, fieldLengths[row.id], count);
        const int* subheaderLengths = this->*t.subheaderLengths;
        for (int i = 0; i < count; ++i) {
          NITF::writeIntTag(out, fieldLengths[row.id + 1],
                            subheaderLengths ? subheaderLengths[i] : 0);
          if (t.longLengths != nullptr) {
            const long long* lengths = this->*t.longLengths;
            NITF::writeLongLongTag(out, fieldLengths[row.id + 2], lengths ? lengths[i] : 0);
          } else {
            const int* lengths = this->*t.lengths;
            NITF::writeIntTag(out, fieldLengths[row.id + 2], lengths ? lengths[i] : 0);
          }
        }
        break;
      }
      // UDHDL and XHDL are always written as 0, so no overflow or data bytes follow; the DATA_PART
      // rows are skipped.
      case DATA_LENGTH: NITF::writeIntTag(out, fieldLengths[row.id], 0); break;
      case ENTRY:
      case DATA_PART: break;
    }
  }
}

// ---- Listing ----

void FileHeader::printTags() {
  std::cout << "------FILE HEADER------" << std::endl;
  const std::vector<Row>& rows = table();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // Rows whose label is nullptr, such as NUMX, are never listed.
    if (!present(row, version) || row.field.label == nullptr) continue;
    switch (row.rule) {
      case PLAIN: printHeaderLine(row.field.label, row.field.printed(*this)); break;
      case BACKGROUND:
        printHeaderLine(row.field.label,
                        std::string(1, fbkgc[0]) + "-" + fbkgc[1] + "-" + std::string(1, fbkgc[2]));
        break;
      case TABLE_COUNT: {
        printHeaderLine(row.field.label, row.field.printed(*this));
        const SegmentTable t = segmentTable(row.id);
        const int count = this->*t.count;
        const int* subheaderLengths = this->*t.subheaderLengths;
        // Each entry is listed as two indented lines, using the labels of the following ENTRY
        // rows, then a blank line.
        for (int k = 0; k < count; ++k) {
          printHeaderLine(std::string("  ") + rows[i + 1].field.label,
                          subheaderLengths ? std::to_string(subheaderLengths[k]) : "0");
          std::string length = "0";
          // Both the table kind and the array pointer are checked; a table without an array lists
          // each length as "0".
          if (t.longLengths != nullptr && this->*t.longLengths != nullptr) {
            length = std::to_string((this->*t.longLengths)[k]);
          } else if (t.lengths != nullptr && this->*t.lengths != nullptr) {
            length = std::to_string((this->*t.lengths)[k]);
          }
          printHeaderLine(std::string("  ") + rows[i + 2].field.label, length);
          std::cout << std::endl;
        }
        break;
      }
      case DATA_LENGTH:
        printHeaderLine(row.field.label, row.field.printed(*this));
        // DATA_LENGTH rows are num fields, so integer is set. Overflow and data are listed only
        // when the length is above 0, which is the same case in which read fills them.
        if (this->*row.field.integer > 0) {
          printHeaderLine(std::string("  ") + rows[i + 1].field.label,
                          rows[i + 1].field.printed(*this));
          printHeaderLine(std::string("  ") + rows[i + 2].field.label,
                          rows[i + 2].field.printed(*this));
        }
        break;
      case ENTRY:
      case DATA_PART: break;
    }
  }
}

// Sums 2.1 widths over the rows whose ids lie between first and last, which relies on the Field
// enum following table order. For example, FHDR through CLEVEL gives 9 + 2 = 11, and
// fileHeaderWidth(ONAME) is 24.
int fileHeaderSpan(FileHeader::Field first, FileHeader::Field last) {
  return span21(table(), first, last);
}
