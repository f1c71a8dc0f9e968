#pragma once
#include <ostream>
#include <string>

class DataReader;

// The field codec: the one set of routines through which every NITF header
// field and every tagged record extension field is read and written. It
// depends on nothing of the project but the reader interface, so the record
// classes (tre/) and the header classes (nitf/) both build on it; NITF's
// static field functions forward here. Static; the routines keep no state
// and trust the data (nothing is validated or reported).
class FieldCodec {
 public:
  // Each routine is the NITF static field function of the same name, whose
  // behaviour nitf/NITF.h documents (bytes that do not arrive read as
  // blanks; numbers scanned as stream extraction scans them; writers give
  // exactly n bytes).
  static void readStringTag(DataReader* reader, int n, std::string& value);
  static void readIntTag(DataReader* reader, int n, int& value);
  static void readLongLongTag(DataReader* reader, int n, long long& value);
  static void readDoubleTag(DataReader* reader, int n, double& value);
  static void readBoolTag(DataReader* reader, bool& value);
  static void readCharTag(DataReader* reader, char& value);
  static long long atoll(const char* p, int len);

  static void writeStringTag(std::ostream* out, int n, const std::string& value);
  static void writeCharTag(std::ostream* out, char value);
  static void writeBoolTag(std::ostream* out, bool value);
  static void writeIntTag(std::ostream* out, int n, int value);
  static void writeSignedIntTag(std::ostream* out, int n, int value);
  static void writeLongLongTag(std::ostream* out, int n, long long value);
  static void writeDoubleTag(std::ostream* out, int n, double value);
  static void writeSignedDoubleTag(std::ostream* out, int n, double value);
  static void writeScientificTag(std::ostream* out, int n, int e, double value);
  static void writeSignedScientificTag(std::ostream* out, int n, int e, double value);
};
