/*
 * Command-line plumbing for the vuziza tool: splitting arguments into positional words and
 * options, strict decimal parsing, reading blank-separated point rows from a stream, and turning a
 * command body's exceptions into an exit status plus one message on stderr. protectStandardOutput
 * moves file descriptor 1 onto stderr and keeps the real standard output behind out(), so only
 * text written through out() reaches it; withLibraryListing briefly restores it for a body that
 * prints to stdout directly. Numbers are formatted by fixed, appendFixed and exact, and Report
 * collects keyed values that print either as indented text or as one JSON object.
 */
#include "Command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "geodesy/Newmat.h"
#include "internal/ExceptionText.h"

namespace cli {

// A word is an option only if it starts with "--" and is longer than two characters, so "--" alone
// stays positional; "-json" counts as the json flag only when json is a flag. A valued option
// takes the next N words unchecked, even ones starting with "--", and a repeat replaces earlier
// values. Example: valued {"size": 2}, words "--size 3 4 a" gives size = {"3", "4"} and positional
// {"a"}.
Arguments::Arguments(const std::vector<std::string>& words, const std::vector<std::string>& flags,
                     const std::map<std::string, int>& valued) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool looksLikeOption = word.size() > 2 && word.compare(0, 2, "--") == 0;
    const bool gdalJson =
        word == "-json" && std::find(flags.begin(), flags.end(), "json") != flags.end();
    if (!looksLikeOption && !gdalJson) {
      positional_.push_back(word);
      continue;
    }
    const std::string name = gdalJson ? "json" : word.substr(2);
    if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
      // Inserting an empty value list is what makes has() report a flag.
      options_[name];
      continue;
    }
    const auto found = valued.find(name);
    if (found == valued.end()) throw UsageError("unknown option " + word);
    // Example: three words with a two-valued option at index 1: 1 + 2 >= 3, so the second value is
    // missing and this throws.
    if (i + found->second >= words.size())
      throw UsageError(word + " needs " + std::to_string(found->second) + " value(s)");
    std::vector<std::string>& values = options_[name];
    values.assign(words.begin() + static_cast<long>(i) + 1,
                  words.begin() + static_cast<long>(i) + 1 + found->second);
    // Skips the consumed values; the loop's own ++i then steps past the last one.
    i += static_cast<size_t>(found->second);
  }
}

bool Arguments::has(const std::string& option) const { return options_.count(option) > 0; }

const std::vector<std::string>& Arguments::values(const std::string& option) const {
  // An absent option yields this static empty list, so the returned reference stays valid for the
  // caller.
  static const std::vector<std::string> none;
  const auto found = options_.find(option);
  return found == options_.end() ? none : found->second;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The same test on [begin, end).
bool isDecimalRange(const char* begin, const char* end) {
  const char* p = begin;
  if (p != end && (*p == '+' || *p == '-')) ++p;
  size_t digits = 0;
  while (p != end && isDigit(*p)) ++p, ++digits;
  if (p != end && *p == '.') {
    ++p;
    while (p != end && isDigit(*p)) ++p, ++digits;
  }
  if (digits == 0) return false;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    size_t exponentDigits = 0;
    while (p != end && isDigit(*p)) ++p, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return p == end;
}

}  // namespace

bool isDecimalNumber(const std::string& text) {
  return isDecimalRange(text.data(), text.data() + text.size());
}

double parseNumber(const std::string& text, const std::string& what) {
  // strtod only sees text the strict test accepted; an overflow such as "1e999" comes back
  // infinite and is rejected like a non-number.
  const double value = isDecimalNumber(text) ? std::strtod(text.c_str(), nullptr) : NAN;
  if (!std::isfinite(value)) throw UsageError(what + " is not a number: \"" + text + "\"");
  return value;
}

int parseInteger(const std::string& text, const std::string& what) {
  const double value = parseNumber(text, what);
  // "3.0" and "1e3" pass as 3 and 1000; the 1e9 bound keeps the cast inside the range of int.
  if (value != std::floor(value) || std::fabs(value) > 1e9)
    throw UsageError(what + " is not a whole number: \"" + text + "\"");
  return static_cast<int>(value);
}

namespace {

// Limit on the unfinished line held between chunks in readPoints.
constexpr size_t MAX_LINE_BYTES = 1 << 20;

// The blanks of isspace in the "C" locale, without a call per character.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of a decimal number [begin, end) that isDecimalRange accepts,
// as strtod gives it. Up to 15 significant digits and a power of ten within
// 1e22 are converted directly: the digits and the power are exact doubles,
// so one multiplication or division rounds once, correctly (the classic
// exact case of decimal conversion). Everything else goes to strtod.
double decimalValue(const char* begin, const char* end) {
  constexpr double POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Expects text isDecimalRange has already accepted, so no character checks are repeated here.
  // Example "0.0125": the zero after the point gives exponent -1, then 1, 2, 5 add three more, so
  // 125 / 1e4. Fifteen digits stay below 2^53, and 1e22 is the largest power of ten a double holds
  // exactly.
  const char* p = begin;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  unsigned long long digits = 0;
  int significant = 0, exponent = 0;
  bool fraction = false;
  for (; p != end && (isDigit(*p) || *p == '.'); ++p) {
    if (*p == '.') {
      fraction = true;
      continue;
    }
    if (significant == 0 && *p == '0') {
      // Leading zeros add no significant digit but still shift the point: "0.05" becomes 5 with
      // exponent -2.
      if (fraction) --exponent;  // a leading zero after the point
      continue;
    }
    // Trailing zeros count as significant, so "1000000000000000000" takes the strtod path.
    if (++significant > 15) return std::strtod(begin, nullptr);
    digits = digits * 10 + static_cast<unsigned long long>(*p - '0');
    if (fraction) --exponent;
  }
  // Anything left after the mantissa must be the exponent, since the strict test allowed nothing
  // else.
  if (p != end) {  // the exponent part: e, an optional sign, digits
    ++p;
    const bool negativeExponent = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    int written = 0;
    for (; p != end; ++p) {
      // An exponent past four digits cannot be handled by the table; strtod settles it, giving
      // zero or infinity.
      if (written > 1000) return std::strtod(begin, nullptr);
      written = written * 10 + (*p - '0');
    }
    exponent += negativeExponent ? -written : written;
  }
  double value = static_cast<double>(digits);
  // An all-zero mantissa stays 0 (or -0 with a minus sign) whatever its exponent.
  if (digits != 0) {
    if (exponent < -22 || exponent > 22) return std::strtod(begin, nullptr);
    value = exponent < 0 ? value / POWERS[-exponent] : value * POWERS[exponent];
  }
  return negative ? -value : value;
}

// The point on the line [begin, end) (number `number`), or none for a blank
// line. The character after `end` stops strtod (a line end or the NUL).
bool pointOfLine(const char* begin, const char* end, size_t number,
                 const std::vector<std::string>& names, size_t minimum, const std::string& shape,
                 InputPoint& point) {
  // Only the first eight field bounds are kept, but every field is counted, so the size check
  // below sees the true count.
  const char* starts[8];
  const char* ends[8];
  size_t count = 0;
  for (const char* p = begin; p != end;) {
    while (p != end && isBlank(*p)) ++p;
    if (p == end) break;
    const char* start = p;
    while (p != end && !isBlank(*p)) ++p;
    if (count < 8) {
      starts[count] = start;
      ends[count] = p;
    }
    ++count;
  }
  // The caller has already counted this line, so blank lines still advance line numbers.
  if (count == 0) return false;
  // The prefix is built only when an error is thrown.
  const auto where = [number] { return "line " + std::to_string(number) + ": "; };
  if (count < minimum || count > names.size() || count > 8)
    throw UsageError(where() + "expected " + shape + ", found " + std::to_string(count) +
                     " value(s)");
  point.line = number;
  point.values.clear();
  // Values come out in field order, matching `names`; optional trailing names are simply absent
  // from a shorter row.
  for (size_t i = 0; i < count; ++i) {
    const double value =
        isDecimalRange(starts[i], ends[i]) ? decimalValue(starts[i], ends[i]) : NAN;
    if (!std::isfinite(value))
      throw UsageError(where() + names[i] + " is not a number: \"" +
                       std::string(starts[i], ends[i]) + "\"");
    point.values.push_back(value);
  }
  return true;
}

}  // namespace

std::vector<InputPoint> readPoints(std::istream& in, const std::vector<std::string>& names,
                                   size_t minimum) {
  // Example: names {"lat", "lon", "height"} with minimum 2 give "lat lon [height]" for error
  // messages.
  std::string shape;
  for (size_t i = 0; i < names.size(); ++i)
    shape += (i ? " " : "") + (i < minimum ? names[i] : "[" + names[i] + "]");
  std::vector<InputPoint> points;
  std::string buffer;  // unread text: whole lines, then the start of the next
  std::vector<char> chunk(1 << 16);
  size_t number = 0;
  bool ended = false;
  // Reads 64 KiB chunks and parses every complete line in the buffer, keeping the unfinished tail
  // for the next chunk. Carriage returns are blanks, so CRLF lines parse the same.
  while (!ended) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    buffer.append(chunk.data(), got);
    // A read that returns nothing marks the end; one more pass then parses the final line if it
    // has no newline.
    ended = got == 0;
    size_t start = 0;
    for (;;) {
      const size_t newline = buffer.find('\n', start);
      // Stops at the tail unless input has ended and unread text remains.
      if (newline == std::string::npos && !(ended && start < buffer.size())) break;
      const size_t stop = newline == std::string::npos ? buffer.size() : newline;
      InputPoint point;
      if (pointOfLine(buffer.data() + start, buffer.data() + stop, ++number, names, minimum,
                      shape, point))
        points.push_back(std::move(point));
      start = stop + 1;
      if (start >= buffer.size()) break;
    }
    // After the last line `start` can be one past the buffer end, hence the min.
    buffer.erase(0, std::min(start, buffer.size()));
    // Only the unfinished line remains here, and its number is the next one to be counted.
    if (buffer.size() > MAX_LINE_BYTES)
      throw UsageError("line " + std::to_string(number + 1) + ": longer than " +
                       std::to_string(MAX_LINE_BYTES) + " bytes");
  }
  return points;
}

// Sizes past 2 and 4 GiB on 32-bit targets too.
static_assert(sizeof(off_t) >= 8, "build with _FILE_OFFSET_BITS=64");

// Returns -1 when stat fails.
long long fileSizeOnDisk(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

void requireReadableFile(const std::string& path) {
  struct stat status {};
  // A directory is reported as such before the open attempt, since opening one for reading can
  // succeed.
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    throw Failure(path + " is a directory, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("cannot open " + path);
}

std::string libraryErrorText() {
  // The message comes from the matrix library's static BaseException::what(), not from a caught
  // object.
  const char* raw = BaseException::what();
  return libraryText(raw ? raw : "");
}

std::string libraryText(const std::string& raw) {
  std::string text = zel::internal::baseExceptionMessage(raw);
  // Runs of blanks inside the library's messages read as one.
  text.erase(
      std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
      text.end());
  return text.empty() ? "the matrix library failed" : text;
}

// Returns the body's own status on success, EXIT_USAGE for UsageError and EXIT_FAILED for anything
// else, printing "vuziza <command>: <message>". Buffered output is flushed before the message on
// both paths.
int runReportingStatus(const std::string& command, const std::function<int()>& body) {
  int status = EXIT_FAILED;
  std::string message;
  try {
    status = body();
    out().flush();
    return status;
  } catch (const UsageError& error) {
    status = EXIT_USAGE;
    message = error.what();
  } catch (BaseException* error) {
    // A thrown pointer is owned here and deleted; the message is still read from the library.
    delete error;
    message = libraryErrorText();
  } catch (const BaseException&) {
    message = libraryErrorText();
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    message = "unexpected failure";
  }
  out().flush();
  std::cerr << "vuziza " << command << ": " << message << "\n";
  return status;
}

int runReporting(const std::string& command, const std::function<void()>& body) {
  // Maps a body that returns normally to status 0.
  return runReportingStatus(command, [&] {
    body();
    return 0;
  });
}

namespace {

// A stream buffer writing to a file descriptor.
class DescriptorBuffer : public std::streambuf {
 public:
  // Output is gathered in a 64 KiB put area and written with ::write, bypassing the stdio FILE
  // behind stdout.
  explicit DescriptorBuffer(int descriptor) : descriptor_(descriptor), buffer_(1 << 16) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  ~DescriptorBuffer() override { flushBuffer(); }

 protected:
  // Called when the put area is full: empties it, then stores `c` in the fresh space. Returning
  // eof makes the stream set badbit.
  int overflow(int c) override {
    if (!flushBuffer()) return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return flushBuffer() ? 0 : -1; }

 private:
  // Writes until the whole put area is out, retrying partial writes and EINTR. On any other
  // failure the unwritten bytes are dropped and the put area reset, so the error is reported once.
  bool flushBuffer() {
    const char* p = pbase();
    while (p < pptr()) {
      const ssize_t written = ::write(descriptor_, p, static_cast<size_t>(pptr() - p));
      if (written <= 0) {
        if (written < 0 && errno == EINTR) continue;
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return false;
      }
      p += written;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
  }

  int descriptor_;
  std::vector<char> buffer_;
};

// The tool's standard output once protectStandardOutput has run.
struct ProtectedOutput {
  int descriptor = -1;
  std::unique_ptr<DescriptorBuffer> buffer;
  std::unique_ptr<std::ostream> stream;
};

ProtectedOutput& protectedOutput() {
  // One shared instance, built on first use.
  static ProtectedOutput output;
  return output;
}

}  // namespace

// Pending stdout text is flushed first so it still reaches the real output. Then the real stdout
// is kept on a duplicate descriptor and descriptor 1 is pointed at stderr, so stray stdout writes
// land on stderr. A second call does nothing, and if either dup fails nothing changes and out()
// stays std::cout.
void protectStandardOutput() {
  ProtectedOutput& output = protectedOutput();
  if (output.stream) return;
  std::cout.flush();
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  if (saved < 0) return;
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    ::close(saved);
    return;
  }
  output.descriptor = saved;
  output.buffer = std::make_unique<DescriptorBuffer>(saved);
  output.stream = std::make_unique<std::ostream>(output.buffer.get());
}

std::ostream& out() {
  ProtectedOutput& output = protectedOutput();
  return output.stream ? *output.stream : std::cout;
}

void withLibraryListing(const std::function<void()>& body) {
  ProtectedOutput& output = protectedOutput();
  // Without protection stdout is already the real output.
  if (!output.stream) return body();
  // Flushing out() and stdout first keeps the body's listing in order with earlier output.
  output.stream->flush();
  std::cout.flush();
  std::fflush(stdout);
  ::dup2(output.descriptor, STDOUT_FILENO);
  // Its destructor sends descriptor 1 back to stderr even when the body throws.
  struct Restore {
    ~Restore() {
      std::cout.flush();
      std::fflush(stdout);
      ::dup2(STDERR_FILENO, STDOUT_FILENO);
    }
  } restore;
  body();
}

std::string fixed(double value, int decimals) {
  if (!std::isfinite(value)) return "nan";
  // Every digit, however large the value (1e300 has 301).
  const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  if (length <= 0) return "nan";
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(&text[0], text.size(), "%.*f", decimals, value);
  text.resize(static_cast<size_t>(length));
  // A value that rounds to zero is written without its sign.
  if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) return text.substr(1);
  return text;
}

// Appends `value` with `decimals` decimals, as fixed() writes it.
void appendFixed(std::string& line, double value, int decimals) {
  static const double POWERS[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (!std::isfinite(value)) {
    line += "nan";
    return;
  }
  // The fast path covers 0 to 9 decimals with a scaled value below 9e15; anything else goes
  // through fixed().
  if (decimals < 0 || decimals > 9 || std::fabs(value) * POWERS[decimals] >= 9e15) {
    line += fixed(value, decimals);
    return;
  }
  // Whole units and decimals as integers: exact for these magnitudes. The
  // product can land on a half only where the value is at or next to a tie,
  // which printf settles from the exact binary value (60.5 with no decimals
  // is "60", 1.0005 with three is "1.000"): those go through fixed().
  const double scaled = std::fabs(value) * POWERS[decimals];
  if (scaled - std::floor(scaled) == 0.5) {
    line += fixed(value, decimals);
    return;
  }
  // Rounded to the nearest unit: the fraction is exact below 2^53, and a
  // half was sent to fixed() above.
  unsigned long long units = static_cast<unsigned long long>(scaled);
  if (scaled - static_cast<double>(units) > 0.5) ++units;
  // No sign when the value rounds to zero, matching fixed().
  if (value < 0 && units != 0) line += '-';
  // Digits from the right, two at a time.
  static const char PAIRS[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // Enough for a value below 9e15 (16 digits) plus the point.
  char digits[40];
  char* p = digits + sizeof digits;
  unsigned long long rest = units;
  int fraction = decimals;
  for (; fraction >= 2; fraction -= 2) {
    const unsigned pair = static_cast<unsigned>(rest % 100);
    rest /= 100;
    *--p = PAIRS[2 * pair + 1];
    *--p = PAIRS[2 * pair];
  }
  if (fraction == 1) {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  if (decimals > 0) *--p = '.';
  while (rest >= 100) {
    const unsigned pair = static_cast<unsigned>(rest % 100);
    rest /= 100;
    *--p = PAIRS[2 * pair + 1];
    *--p = PAIRS[2 * pair];
  }
  if (rest >= 10) {
    *--p = PAIRS[2 * rest + 1];
    *--p = PAIRS[2 * rest];
  } else {
    *--p = static_cast<char>('0' + rest);
  }
  line.append(p, static_cast<size_t>(digits + sizeof digits - p));
}

std::string exact(double value) {
  if (!std::isfinite(value)) return "nan";
  // Both zeros print as "0".
  if (value == 0) return "0";
  char text[64];
  // The shortest of 15, 16 or 17 significant digits that reads back as the same double; 17 always
  // does.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

Report& Report::add(const std::string& key, double value, int decimals) {
  const std::string plain = fixed(value, decimals);
  // Each entry holds a plain text form and a JSON form; a non-finite value reads "nan" in text and
  // null in JSON.
  entries_.push_back({key, plain, std::isfinite(value) ? plain : "null", {}, false, false});
  return *this;
}

Report& Report::add(const std::string& key, int value) {
  entries_.push_back({key, std::to_string(value), std::to_string(value), {}, false, false});
  return *this;
}

Report& Report::add(const std::string& key, const std::string& value) {
  entries_.push_back({key, value, jsonString(value), {}, false, false});
  return *this;
}

Report& Report::add(const std::string& key, bool value) {
  const char* text = value ? "true" : "false";
  // Text shows yes/no, JSON true/false.
  entries_.push_back({key, value ? "yes" : "no", text, {}, false, false});
  return *this;
}

Report& Report::add(const std::string& key, long long value) {
  entries_.push_back({key, std::to_string(value), std::to_string(value), {}, false, false});
  return *this;
}

Report& Report::addExact(const std::string& key, double value) {
  const std::string plain = exact(value);
  entries_.push_back({key, plain, std::isfinite(value) ? plain : "null", {}, false, false});
  return *this;
}

namespace {

template <typename Format>
std::pair<std::string, std::string> numberList(const std::vector<double>& values, Format format) {
  std::string plain, json = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string text = format(values[i]);
    plain += (i ? " " : "") + text;
    json += (i ? ", " : "") + (std::isfinite(values[i]) ? text : std::string("null"));
  }
  return {plain, json + "]"};
}

}  // namespace

Report& Report::addNumbers(const std::string& key, const std::vector<double>& values,
                           int decimals) {
  const auto list = numberList(values, [decimals](double v) { return fixed(v, decimals); });
  return addRaw(key, list.first, list.second);
}

Report& Report::addExactNumbers(const std::string& key, const std::vector<double>& values) {
  const auto list = numberList(values, [](double v) { return exact(v); });
  return addRaw(key, list.first, list.second);
}

Report& Report::addRaw(const std::string& key, const std::string& plain, const std::string& json) {
  entries_.push_back({key, plain, json, {}, false, false});
  return *this;
}

Report& Report::add(const std::string& key, const Report& nested) {
  // The nested report is held as the single child that text() and json() read.
  entries_.push_back({key, "", "", {nested}, true, false});
  return *this;
}

Report& Report::add(const std::string& key, const std::vector<Report>& list) {
  // Each report in the list becomes one child; an empty list prints nothing in text and [] in
  // JSON.
  entries_.push_back({key, "", "", list, false, true});
  return *this;
}

// Nested reports indent two more spaces; list items are labelled "key 1:", "key 2:" and so on.
std::string Report::text(int indent) const {
  std::string out;
  const std::string pad(static_cast<size_t>(indent), ' ');
  for (const Entry& entry : entries_) {
    if (entry.isObject) {
      out += pad + entry.key + ":\n" + entry.children[0].text(indent + 2);
    } else if (entry.isList) {
      for (size_t i = 0; i < entry.children.size(); ++i)
        out += pad + entry.key + " " + std::to_string(i + 1) + ":\n" +
               entry.children[i].text(indent + 2);
    } else {
      out += pad + entry.key + ": " + entry.plain + "\n";
    }
  }
  return out;
}

std::string Report::json() const {
  std::string out = "{";
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    out += (i ? ", " : "") + jsonString(entry.key) + ": ";
    if (entry.isObject) {
      out += entry.children[0].json();
    } else if (entry.isList) {
      out += "[";
      for (size_t j = 0; j < entry.children.size(); ++j)
        out += (j ? ", " : "") + entry.children[j].json();
      out += "]";
    } else {
      out += entry.encoded;
    }
  }
  return out + "}";
}

// JSON is one line ending in a newline; text already ends each entry with one.
void Report::print() const { out() << (json_ ? json() + "\n" : text()); }

}  // namespace cli
