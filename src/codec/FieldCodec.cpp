// The field codec.
#include "FieldCodec.h"

#include <climits>
#include <cstring>
#include <memory>

#include "../io/DataReader.h"
#include "FieldText.h"

namespace {

// One field read into a NUL-terminated buffer; bytes that did not arrive are
// blanks. Short fields stay on the stack.
class FieldBuffer {
 public:
  // A negative length becomes 0. Fields of up to 63 bytes fit the 64-byte stack buffer with their
  // NUL; longer ones get a heap buffer of length + 1. The reader's count is clamped to [0, length]
  // before the rest is filled with blanks, and a null reader gives blanks only.
  FieldBuffer(DataReader* reader, int n) : length_(n > 0 ? n : 0) {
    data_ = small_;
    if (length_ >= static_cast<int>(sizeof small_)) {
      large_.reset(new char[static_cast<std::size_t>(length_) + 1]);
      data_ = large_.get();
    }
    long long arrived = 0;
    if (reader != nullptr) {
      reader->read(reinterpret_cast<unsigned char*>(data_), length_);
      arrived = reader->count();
      if (arrived < 0) arrived = 0;
      if (arrived > length_) arrived = length_;
    }
    arrived_ = static_cast<int>(arrived);
    std::memset(data_ + arrived, ' ', static_cast<std::size_t>(length_ - arrived));
    data_[length_] = '\0';
  }
  FieldBuffer(const FieldBuffer&) = delete;
  FieldBuffer& operator=(const FieldBuffer&) = delete;

  const char* data() const { return data_; }
  int length() const { return length_; }
  // The bytes the reader delivered (the rest are blank fill).
  int arrived() const { return arrived_; }

 private:
  int length_;
  int arrived_ = 0;
  char small_[64];
  std::unique_ptr<char[]> large_;
  char* data_;
};

void writeText(std::ostream* out, const std::string& text) {
  out->write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

// value is sized and blanked first, so a null reader or a short read leaves blanks in the missing
// bytes. For n of 0, the reader is given a local byte instead of the storage of an empty string.
void FieldCodec::readStringTag(DataReader* reader, int n, std::string& value) {
  if (n < 0) n = 0;
  value.assign(static_cast<std::size_t>(n), ' ');
  if (reader == nullptr) return;
  unsigned char none = 0;
  reader->read(n > 0 ? reinterpret_cast<unsigned char*>(&value[0]) : &none, n);
  long long arrived = reader->count();
  if (arrived < 0) arrived = 0;
  if (arrived < n) {
    std::memset(&value[static_cast<std::size_t>(arrived)], ' ',
                static_cast<std::size_t>(n - arrived));
  }
}

void FieldCodec::readIntTag(DataReader* reader, int n, int& value) {
  // The scan result is not checked. A blank field scans as EMPTY and leaves value as it was, while
  // non-numeric or out-of-range text sets the zero or clamped value that scanInt chooses.
  const FieldBuffer field(reader, n);
  FieldText::scanInt(field.data(), static_cast<std::size_t>(field.length()), value);
}

void FieldCodec::readLongLongTag(DataReader* reader, int n, long long& value) {
  const FieldBuffer field(reader, n);
  // Only the delivered bytes: the blank fill of a field cut short is no digit.
  value = atoll(field.data(), field.arrived());
}

void FieldCodec::readDoubleTag(DataReader* reader, int n, double& value) {
  const FieldBuffer field(reader, n);
  FieldText::scanDouble(field.data(), static_cast<std::size_t>(field.length()), value);
}

// A one-byte field: any non-zero digit is true. A blank or a non-digit leaves digit at 0 and so
// reads false.
void FieldCodec::readBoolTag(DataReader* reader, bool& value) {
  int digit = 0;
  readIntTag(reader, 1, digit);
  value = digit != 0;
}

void FieldCodec::readCharTag(DataReader* reader, char& value) {
  // A byte that does not arrive reads as a blank.
  const FieldBuffer field(reader, 1);
  value = field.data()[0];
}

// A null text gives -1. Every byte up to len or the first NUL is taken as its code minus that of
// '0', with no handling of signs or blanks; for example, "0042" gives 42.
long long FieldCodec::atoll(const char* p, int len) {
  if (p == nullptr) return -1;
  // Unsigned arithmetic: a long run of bytes wraps around instead of
  // overflowing.
  unsigned long long value = 0;
  for (int i = 0; i < len && p[i] != '\0'; ++i) {
    const long long digit = static_cast<long long>(static_cast<signed char>(p[i])) - 48;
    value = value * 10 + static_cast<unsigned long long>(digit);
  }
  return static_cast<long long>(value);
}

// Each writer outputs exactly the text that FieldText builds for the width, so the padding,
// cutting and saturation rules live there.
void FieldCodec::writeStringTag(std::ostream* out, int n, const std::string& value) {
  writeText(out, FieldText::stringField(n, value));
}

void FieldCodec::writeCharTag(std::ostream* out, char value) { out->put(value); }

void FieldCodec::writeBoolTag(std::ostream* out, bool value) { out->put(value ? '1' : '0'); }

void FieldCodec::writeIntTag(std::ostream* out, int n, int value) {
  writeText(out, FieldText::intField(n, value));
}

void FieldCodec::writeSignedIntTag(std::ostream* out, int n, int value) {
  writeText(out, FieldText::signedIntField(n, value));
}

void FieldCodec::writeLongLongTag(std::ostream* out, int n, long long value) {
  // The long long goes to the same intField as writeIntTag, so it is zero-padded or saturated with
  // nines in the same way.
  writeText(out, FieldText::intField(n, value));
}

void FieldCodec::writeDoubleTag(std::ostream* out, int n, double value) {
  writeText(out, FieldText::doubleField(n, value));
}

void FieldCodec::writeSignedDoubleTag(std::ostream* out, int n, double value) {
  writeText(out, FieldText::signedDoubleField(n, value));
}

void FieldCodec::writeScientificTag(std::ostream* out, int n, int e, double value) {
  writeText(out, FieldText::scientificField(n, e, value));
}

void FieldCodec::writeSignedScientificTag(std::ostream* out, int n, int e, double value) {
  writeText(out, FieldText::signedScientificField(n, e, value));
}
