#pragma once
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "../codec/FieldCodec.h"
#include "../io/BoundedRead.h"
#include "../io/DataReader.h"

// One plain field of a NITF header's field table: its printed label and the
// member that holds it. FileHeader and ImageHeader describe their fields as
// tables of these (widths live in each header's length table), and reading,
// writing and printing walk the tables; only segment tables, band and comment
// arrays and the variable-length data fields need code of their own.
template <class Header>
struct HeaderField {
  enum Kind { STRING, CHAR, INT, LONG_LONG, BOOL };

  const char* label;
  Kind kind;
  std::string Header::*text;
  char Header::*character;
  int Header::*integer;
  long long Header::*number;
  bool Header::*flag;

  static HeaderField stringField(const char* label, std::string Header::*member) {
    return {label, STRING, member, nullptr, nullptr, nullptr, nullptr};
  }
  static HeaderField charField(const char* label, char Header::*member) {
    return {label, CHAR, nullptr, member, nullptr, nullptr, nullptr};
  }
  static HeaderField intField(const char* label, int Header::*member) {
    return {label, INT, nullptr, nullptr, member, nullptr, nullptr};
  }
  static HeaderField longLongField(const char* label, long long Header::*member) {
    return {label, LONG_LONG, nullptr, nullptr, nullptr, member, nullptr};
  }
  static HeaderField boolField(const char* label, bool Header::*member) {
    return {label, BOOL, nullptr, nullptr, nullptr, nullptr, member};
  }

  // Reads the field (`width` bytes; 1 for chars and flags) into `header`.
  void read(DataReader* reader, int width, Header& header) const {
    switch (kind) {
      case STRING: FieldCodec::readStringTag(reader, width, header.*text); break;
      case CHAR: FieldCodec::readCharTag(reader, header.*character); break;
      case INT: FieldCodec::readIntTag(reader, width, header.*integer); break;
      case LONG_LONG: FieldCodec::readLongLongTag(reader, width, header.*number); break;
      case BOOL: FieldCodec::readBoolTag(reader, header.*flag); break;
    }
  }

  // Writes the field's value in exactly `width` bytes.
  void write(std::ostream* out, int width, const Header& header) const {
    switch (kind) {
      case STRING: FieldCodec::writeStringTag(out, width, header.*text); break;
      case CHAR: FieldCodec::writeCharTag(out, header.*character); break;
      case INT: FieldCodec::writeIntTag(out, width, header.*integer); break;
      case LONG_LONG: FieldCodec::writeLongLongTag(out, width, header.*number); break;
      case BOOL: FieldCodec::writeBoolTag(out, header.*flag); break;
    }
  }

  // Copies the field's value from `from` to `to` (nothing for a row
  // without a member).
  void copy(const Header& from, Header& to) const {
    switch (kind) {
      case STRING:
        if (text) to.*text = from.*text;
        break;
      case CHAR:
        if (character) to.*character = from.*character;
        break;
      case INT:
        if (integer) to.*integer = from.*integer;
        break;
      case LONG_LONG:
        if (number) to.*number = from.*number;
        break;
      case BOOL:
        if (flag) to.*flag = from.*flag;
        break;
    }
  }

  // The value as the listing shows it: strings up to their first NUL,
  // numbers in decimal, chars as themselves, flags as 0 or 1.
  std::string printed(const Header& header) const {
    switch (kind) {
      case STRING: return std::string((header.*text).c_str());
      case CHAR: return std::string(1, header.*character);
      case INT: return std::to_string(header.*integer);
      case LONG_LONG: return std::to_string(header.*number);
      case BOOL: return header.*flag ? "1" : "0";
    }
    return std::string();
  }
};

// The NITF versions that have a field.
enum class FieldVersion { BOTH, V21, V20 };

// True when a field of `version` is present in a header of NITF 2.1
// (`version21`) or 2.0.
inline bool presentInVersion(FieldVersion version, bool version21) {
  return version == FieldVersion::BOTH || (version == FieldVersion::V21) == version21;
}

// One row of a header's field table, the one row type of the file header,
// the image subheader and the data extension subheader: the field, its
// widths in NITF 2.1 (MIL-STD-2500C) and 2.0 (MIL-STD-2500A), the versions
// that have it, when it is present beyond that or how it is read (`Rule`,
// each header's own), and the plain field (label and member).
template <class Header, class Rule>
struct HeaderRow {
  typename Header::Field id;
  int width;
  int width20;
  FieldVersion version;
  Rule rule;
  HeaderField<Header> field;
};

// The security fields that the file header and every segment subheader
// share (FSCLAS .. FSDEVT, ISCLAS .. ISDEVT, DESCLAS .. DESDEVT), in file
// order, and their widths: the one statement of the security block.
enum SecurityField {
  SECURITY_CLAS,
  SECURITY_CLSY,
  SECURITY_CODE,
  SECURITY_CTLH,
  SECURITY_REL,
  SECURITY_DCTP,
  SECURITY_DCDT,
  SECURITY_DCXM,
  SECURITY_DG,
  SECURITY_DGDT,
  SECURITY_CLTX,
  SECURITY_CATP,
  SECURITY_CAUT,
  SECURITY_CRSN,
  SECURITY_SRDT,
  SECURITY_CTLN,
  SECURITY_DWNG,  // 2.0 only
  SECURITY_DEVT,  // 2.0 only, when DWNG is "999998"
  SECURITY_FIELD_COUNT
};

struct SecurityFieldWidths {
  int width;
  int width20;
  FieldVersion version;
};

constexpr SecurityFieldWidths SECURITY_FIELD_WIDTHS[SECURITY_FIELD_COUNT] = {
    {1, 1, FieldVersion::BOTH},   {2, 2, FieldVersion::V21},    {11, 40, FieldVersion::BOTH},
    {2, 40, FieldVersion::BOTH},  {20, 40, FieldVersion::BOTH}, {2, 2, FieldVersion::V21},
    {8, 8, FieldVersion::V21},    {4, 4, FieldVersion::V21},    {1, 1, FieldVersion::V21},
    {8, 8, FieldVersion::V21},    {43, 43, FieldVersion::V21},  {1, 1, FieldVersion::V21},
    {40, 20, FieldVersion::BOTH}, {1, 1, FieldVersion::V21},    {8, 8, FieldVersion::V21},
    {15, 20, FieldVersion::BOTH}, {6, 6, FieldVersion::V20},    {40, 40, FieldVersion::V20},
};

// The table row of security field `which` of a header.
template <class Header, class Rule>
HeaderRow<Header, Rule> securityRow(SecurityField which, typename Header::Field id, Rule rule,
                                    HeaderField<Header> field) {
  const SecurityFieldWidths& w = SECURITY_FIELD_WIDTHS[which];
  return {id, w.width, w.width20, w.version, rule, field};
}

// The bytes of a NITF 2.1 header from field `first` through field `last`
// (both included) as its table states them: fields that 2.1 does not have
// are not counted, nor are fields of variable width (width 0 in the table).
template <class Row>
int span21(const std::vector<Row>& rows, decltype(Row::id) first, decltype(Row::id) last) {
  int bytes = 0;
  for (const Row& row : rows) {
    if (row.id >= first && row.id <= last && presentInVersion(row.version, true)) {
      bytes += row.width;
    }
  }
  return bytes;
}

// Copies every field of the table that has a member from `from` to `to`:
// the copy constructors walk the table, so a field added to the table is
// copied without a second list to keep.
template <class Row, class Header>
void copyTableFields(const std::vector<Row>& rows, const Header& from, Header& to) {
  for (const Row& row : rows) row.field.copy(from, to);
}

// The default fill of a new header: every text field of fixed width that is
// still empty becomes blanks of its NITF 2.1 width, except the rows for which
// `keep(row)` is true. The widths come from the table, never repeated.
template <class Row, class Header, class Keep>
void fillBlankTexts(const std::vector<Row>& rows, Header& header, Keep keep) {
  for (const Row& row : rows) {
    const auto& field = row.field;
    if (field.kind != HeaderField<Header>::STRING || field.text == nullptr || row.width <= 0 ||
        keep(row)) {
      continue;
    }
    std::string& text = header.*field.text;
    if (text.empty()) text.assign(static_cast<std::size_t>(row.width), ' ');
  }
}

// One listing line, `label: "value"`, flushed.
inline void printHeaderLine(const std::string& label, const std::string& value) {
  std::cout << label << ": \"" << value << "\"" << std::endl;
}

// The bounded reads of header tables (io/BoundedRead.h).
using zel::internal::boundedCount;
using zel::internal::boundedWidth;

// A length-prefixed area of a field table (UDHDL, UDHOFL, UDHD and the like):
// the length row `rows[i]`, and when its value is above 0 the overflow row
// after it and the data row of `length - overflow width` bytes, bounded by
// what the reader holds. The data row's width is stored in `fieldLengths`.
// True when the area was read.
template <class Header, class Row>
bool readLengthPrefixedArea(DataReader* reader, const Row* rows, size_t i, int* fieldLengths,
                            Header& header) {
  const Row& lengthRow = rows[i];
  lengthRow.field.read(reader, fieldLengths[lengthRow.id], header);
  const int length = header.*lengthRow.field.integer;
  if (length <= 0) return false;
  const Row& offset = rows[i + 1];
  const Row& data = rows[i + 2];
  offset.field.read(reader, fieldLengths[offset.id], header);
  fieldLengths[data.id] =
      boundedWidth(reader, static_cast<long long>(length) - fieldLengths[offset.id]);
  data.field.read(reader, fieldLengths[data.id], header);
  return true;
}
