// The field encoding statics of NITF: they forward to the field codec.
#include <ctime>

#include "../codec/FieldCodec.h"
#include "../codec/FieldText.h"
#include "NITF.h"

// Each field reader and writer below passes its arguments unchanged to the FieldCodec function of
// the same name, so a change to field encoding belongs there; these wrappers add no checks of
// their own.
void NITF::readStringTag(DataReader* reader, int n, std::string& value) {
  FieldCodec::readStringTag(reader, n, value);
}

void NITF::readIntTag(DataReader* reader, int n, int& value) {
  FieldCodec::readIntTag(reader, n, value);
}

void NITF::readLongLongTag(DataReader* reader, int n, long long& value) {
  FieldCodec::readLongLongTag(reader, n, value);
}

void NITF::readDoubleTag(DataReader* reader, int n, double& value) {
  FieldCodec::readDoubleTag(reader, n, value);
}

void NITF::readBoolTag(DataReader* reader, bool& value) { FieldCodec::readBoolTag(reader, value); }

void NITF::readCharTag(DataReader* reader, char& value) { FieldCodec::readCharTag(reader, value); }

// Inside NITF's members an unqualified call to atoll finds this two-argument static, which hides
// the C library's one-argument atoll.
long long NITF::atoll(const char* p, int len) { return FieldCodec::atoll(p, len); }

void NITF::writeStringTag(std::ostream* out, int n, const std::string& value) {
  FieldCodec::writeStringTag(out, n, value);
}

void NITF::writeCharTag(std::ostream* out, char value) { FieldCodec::writeCharTag(out, value); }

void NITF::writeBoolTag(std::ostream* out, bool value) { FieldCodec::writeBoolTag(out, value); }

void NITF::writeIntTag(std::ostream* out, int n, int value) {
  FieldCodec::writeIntTag(out, n, value);
}

void NITF::writeSignedIntTag(std::ostream* out, int n, int value) {
  FieldCodec::writeSignedIntTag(out, n, value);
}

void NITF::writeLongLongTag(std::ostream* out, int n, long long value) {
  FieldCodec::writeLongLongTag(out, n, value);
}

void NITF::writeDoubleTag(std::ostream* out, int n, double value) {
  FieldCodec::writeDoubleTag(out, n, value);
}

void NITF::writeSignedDoubleTag(std::ostream* out, int n, double value) {
  FieldCodec::writeSignedDoubleTag(out, n, value);
}

void NITF::writeScientificTag(std::ostream* out, int n, int e, double value) {
  FieldCodec::writeScientificTag(out, n, e, value);
}

void NITF::writeSignedScientificTag(std::ostream* out, int n, int e, double value) {
  FieldCodec::writeSignedScientificTag(out, n, e, value);
}

// Only 0 to 9 get the zero: 7 gives "07" and 12 gives "12", while -3 stays "-3" because negative
// values fail the v >= 0 test.
std::string NITF::padInt(int v) {
  std::string text = std::to_string(v);
  if (v >= 0 && v <= 9) text.insert(0, 1, '0');
  return text;
}

// addImageSubHeader stores this as each added image's IDATIM, so every image carries the time at
// which it was added.
std::string NITF::getTimeString() { return FieldText::timeString(FieldText::currentTime()); }
