/*
 * Converts between numbers and the fixed-width text of header and record fields. scanInt and
 * scanDouble read a span bounded by a length or a NUL, skip leading whitespace, and report EMPTY,
 * INVALID or VALID, clamping out-of-range values. stringToInt and stringToDouble turn anything not
 * VALID into 0. The Field builders fit a value to the requested width by padding, cutting or, for
 * numbers, saturating with nines; they write NaN as blanks and give empty text for a width of zero
 * or less. Formatting uses snprintf and parsing uses strtod, both of which follow the C locale, so
 * the locale's decimal point is swapped for '.' on output and back again before parsing.
 */
#include "FieldText.h"

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the text: `length` bytes or the first NUL, whichever is first.
const char* textEnd(const char* text, std::size_t length) {
  // memchr bounds the search by length, so the text need not be NUL-terminated.
  const void* nul = std::memchr(text, '\0', length);
  return nul != nullptr ? static_cast<const char*>(nul) : text + length;
}

const char* skipBlanks(const char* p, const char* end) {
  while (p < end && isBlank(*p)) ++p;
  return p;
}

// The decimal point of the C locale, which strtod and snprintf use.
char localeDecimalPoint() {
  const std::lconv* conventions = std::localeconv();
  // Falls back to '.' when the locale gives no point or a point of more than one character.
  if (conventions == nullptr || conventions->decimal_point == nullptr ||
      conventions->decimal_point[0] == '\0' || conventions->decimal_point[1] != '\0') {
    return '.';
  }
  return conventions->decimal_point[0];
}

// printf of one double with a precision; "." as decimal point.
std::string formatDouble(const char* format, int precision, double value) {
  // A negative precision becomes 0. The 64-byte buffer serves most numbers; a longer result is
  // formatted again into a string of the reported length plus its NUL, which is then cut off. A
  // formatting error yields an empty string.
  if (precision < 0) precision = 0;
  char small[64];
  int length = std::snprintf(small, sizeof small, format, precision, value);
  if (length < 0) return std::string();
  std::string text;
  if (static_cast<std::size_t>(length) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(length));
  } else {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::snprintf(&text[0], text.size(), format, precision, value);
    text.resize(static_cast<std::size_t>(length));
  }
  const char point = localeDecimalPoint();
  if (point != '.') {
    for (char& c : text) {
      if (c == point) c = '.';
    }
  }
  return text;
}

std::string nines(int count) { return std::string(count > 0 ? count : 0, '9'); }

std::string fitToWidth(std::string text, int width) {
  // Pads with blanks or cuts, to exactly width characters.
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

}  // namespace

FieldText::Scan FieldText::scanInt(const char* text, std::size_t length, int& value) {
  const char* end = textEnd(text, length);
  const char* p = skipBlanks(text, end);
  if (p == end) return EMPTY;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // A sign with no digit after it, or text that starts with no digit, is INVALID with value 0.
  // Text after the digits is ignored, so "12ab" gives 12.
  if (p == end || !isDigit(*p)) {
    value = 0;
    return INVALID;
  }
  // The magnitude is only needed up to just beyond the int range.
  const unsigned long long cap = 1ULL << 32;
  unsigned long long magnitude = 0;
  for (; p < end && isDigit(*p); ++p) {
    if (magnitude < cap) magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  }
  // A negative value may reach INT_MAX + 1: "-2147483648" gives INT_MIN and VALID, while
  // "-3000000000" gives INT_MIN and INVALID. Positive overflow gives INT_MAX and INVALID.
  if (negative) {
    const unsigned long long limit = static_cast<unsigned long long>(INT_MAX) + 1;
    if (magnitude > limit) {
      value = INT_MIN;
      return INVALID;
    }
    value = magnitude == limit ? INT_MIN : -static_cast<int>(magnitude);
    return VALID;
  }
  if (magnitude > static_cast<unsigned long long>(INT_MAX)) {
    value = INT_MAX;
    return INVALID;
  }
  value = static_cast<int>(magnitude);
  return VALID;
}

FieldText::Scan FieldText::scanDouble(const char* text, std::size_t length, double& value) {
  const char* end = textEnd(text, length);
  const char* p = skipBlanks(text, end);
  if (p == end) return EMPTY;

  // Collect the characters that stream extraction would take.
  char small[64];
  std::unique_ptr<char[]> large;
  // No more characters are collected than remain in the text, so end - p plus one for the NUL
  // always suffices.
  const std::size_t capacity = static_cast<std::size_t>(end - p) + 1;
  char* collected = small;
  if (capacity > sizeof small) {
    large.reset(new char[capacity]);
    collected = large.get();
  }
  std::size_t used = 0;
  if (*p == '+' || *p == '-') collected[used++] = *p++;
  // Collects one optional sign, then digits with at most one point before any exponent. An 'e' is
  // taken only after a mantissa digit and may carry its own sign. Any other character ends the
  // number.
  bool mantissa = false, point = false, exponent = false;
  while (p < end) {
    const char c = *p;
    if (c == '.' && !point && !exponent) {
      collected[used++] = '.';
      point = true;
    } else if (isDigit(c)) {
      collected[used++] = c;
      mantissa = true;
    } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
      collected[used++] = 'e';
      exponent = true;
      ++p;
      if (p < end && (*p == '+' || *p == '-')) collected[used++] = *p++;
      continue;
    } else {
      break;
    }
    ++p;
  }
  collected[used] = '\0';

  const char decimalPoint = localeDecimalPoint();
  if (decimalPoint != '.') {
    for (std::size_t i = 0; i < used; ++i) {
      if (collected[i] == '.') collected[i] = decimalPoint;
    }
  }
  char* stop = nullptr;
  const double parsed = used > 0 ? std::strtod(collected, &stop) : 0.0;
  // strtod must take every collected character, or the text is INVALID with value 0; ".", "-" and
  // "1.5e" all fail this way.
  if (used == 0 || stop != collected + used) {
    value = 0.0;
    return INVALID;
  }
  // Overflow to infinity is clamped to the largest finite double, with the sign kept, and reported
  // INVALID.
  if (std::isinf(parsed)) {
    value = parsed > 0 ? DBL_MAX : -DBL_MAX;
    return INVALID;
  }
  value = parsed;
  return VALID;
}

double FieldText::stringToDouble(const std::string& text) {
  double value = 0.0;
  // Only a VALID scan counts: blank, malformed or out-of-range text gives 0.
  return scanDouble(text.data(), text.size(), value) == VALID ? value : 0.0;
}

int FieldText::stringToInt(const std::string& text) {
  int value = 0;
  return scanInt(text.data(), text.size(), value) == VALID ? value : 0;
}

// Copies from only up to its first NUL.
void FieldText::copyString(const std::string& from, std::string& to) { to.assign(from.c_str()); }

std::string FieldText::stringField(int width, const std::string& text) {
  if (width <= 0) return std::string();
  return fitToWidth(text, width);
}

std::string FieldText::intField(int width, long long value) {
  if (width <= 0) return std::string();
  std::string out;
  // The magnitude is taken in unsigned arithmetic, so LLONG_MIN has one too, and a minus sign uses
  // one character of the width. Examples: intField(5, 42) is "00042", intField(3, -5) is "-05",
  // and intField(2, 123) saturates to "99".
  unsigned long long magnitude = static_cast<unsigned long long>(value);
  if (value < 0) {
    out = "-";
    --width;
    magnitude = 0ULL - magnitude;
  }
  const std::string digits = std::to_string(magnitude);
  if (static_cast<int>(digits.size()) > width) {
    out += nines(width);
  } else {
    out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
  }
  return out;
}

std::string FieldText::signedIntField(int width, long long value) {
  if (width <= 0) return std::string();
  const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  // The sign is always written, which leaves width - 1 digits: signedIntField(4, 7) is "+007" and
  // signedIntField(3, -123) is "-99".
  std::string out(1, value < 0 ? '-' : '+');
  const std::string digits = std::to_string(magnitude);
  if (static_cast<int>(digits.size()) > width - 1) {
    out += nines(width - 1);
  } else {
    out.append(static_cast<std::size_t>(width - 1) - digits.size(), '0');
    out += digits;
  }
  return out;
}

std::string FieldText::doubleField(int width, double value) {
  if (width <= 0) return std::string();
  if (std::isnan(value)) return std::string(static_cast<std::size_t>(width), ' ');
  const bool negative = value < 0;
  const std::string saturated = negative ? "-" + nines(width - 1) : nines(width);
  if (std::isinf(value)) return fitToWidth(saturated, width);

  // full has width decimals, which is enough to find how many characters, sign included, come
  // before the point.
  const std::string full = fixed(value, width);
  const int integerPart = static_cast<int>(full.find('.'));
  // When there is room for decimals, the value is formatted again so rounding happens at the last
  // kept digit. The result is then cut to width in case rounding added a digit: 3.14159 in 5 gives
  // "3.142", and 9.96 in 3 gives "10.0" cut to "10.".
  if (integerPart < width - 1) {
    return fixed(value, width - integerPart - 1).substr(0, static_cast<std::size_t>(width));
  }
  // When only the point fits after the integer part, the text is cut rather than rounded: 123.7 in
  // 4 gives "123.".
  if (integerPart == width - 1) return full.substr(0, static_cast<std::size_t>(width));
  // Only the integer part could fit, without the point.
  const std::string whole = fixed(value, 0);
  if (static_cast<int>(whole.size()) == width) return whole;
  return fitToWidth(saturated, width);
}

std::string FieldText::signedDoubleField(int width, double value) {
  if (width <= 0) return std::string();
  if (std::isnan(value)) return std::string(static_cast<std::size_t>(width), ' ');
  // The sign takes the first character and the magnitude the rest; -0.0 gets '+'.
  return std::string(1, value < 0 ? '-' : '+') + doubleField(width - 1, std::fabs(value));
}

std::string FieldText::scientificField(int width, int exponentDigits, double value) {
  if (width <= 0) return std::string();
  if (std::isnan(value)) return std::string(static_cast<std::size_t>(width), ' ');
  if (exponentDigits < 0) exponentDigits = 0;
  // signbit counts -0.0 as negative as well. The 'e' and the exponent sign take two characters
  // besides the exponent digits. The leading digit and point, plus a minus sign, are subtracted
  // from the mantissa to give the precision. Example: width 12 with 2 exponent digits and 1234.5
  // gives mantissa width 8, precision 6 and "1.234500e+03".
  const bool negative = std::signbit(value);
  const int mantissaWidth = width - (exponentDigits + 2);
  int precision = mantissaWidth - (negative ? 3 : 2);
  if (precision < 0) precision = 0;

  const std::string largest =
      std::string(negative ? "-9." : "9.") + nines(precision) + "e+" + nines(exponentDigits);
  if (std::isinf(value)) return fitToWidth(largest, width);

  // The exponent is taken from the rounded text itself, so a mantissa that
  // rounds up to 10 is written with the next exponent.
  std::string text = formatDouble(precision == 0 ? "%#.*e" : "%.*e", precision, value);
  // The exponent follows the last 'e'. With precision 0, the # flag kept the point, as in
  // "1.e+03".
  std::size_t e = text.find_last_of("eE");
  std::string exponent = text.substr(e + 1);
  char sign = '+';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    sign = exponent[0];
    exponent.erase(0, 1);
  }
  // An exponent longer than the field keeps only its trailing digits when the dropped ones are
  // zeros: 1e5 with one exponent digit gives "5" from "05". Otherwise, a positive exponent
  // saturates to largest and a negative one writes zero.
  if (static_cast<int>(exponent.size()) > exponentDigits) {
    const std::size_t dropped = exponent.size() - static_cast<std::size_t>(exponentDigits);
    if (exponent.find_first_not_of('0') < dropped) {
      if (sign == '+') return fitToWidth(largest, width);
      // Too small for the exponent field: zero.
      text = formatDouble(precision == 0 ? "%#.*e" : "%.*e", precision, negative ? -0.0 : 0.0);
      e = text.find_last_of("eE");
      sign = '+';
      exponent = std::string(static_cast<std::size_t>(exponentDigits), '0');
    } else {
      exponent.erase(0, dropped);
    }
  } else {
    // A shorter exponent is zero-padded on the left, so "03" becomes "003" for three digits.
    exponent.insert(0, static_cast<std::size_t>(exponentDigits) - exponent.size(), '0');
  }
  std::string mantissa = text.substr(0, e);
  // The mantissa is padded with zeros or cut to its width.
  if (mantissaWidth >= 0) mantissa.resize(static_cast<std::size_t>(mantissaWidth), '0');
  return fitToWidth(mantissa + "e" + sign + exponent, width);
}

std::string FieldText::signedScientificField(int width, int exponentDigits, double value) {
  if (width <= 0) return std::string();
  if (std::isnan(value)) return std::string(static_cast<std::size_t>(width), ' ');
  // As in signedDoubleField, the sign takes one character and the magnitude the rest.
  return std::string(1, value < 0 ? '-' : '+') +
         scientificField(width - 1, exponentDigits, std::fabs(value));
}

std::string FieldText::timeString(long long secondsSince1970) {
  const long long secondsPerDay = 86400;
  long long days = secondsSince1970 / secondsPerDay;
  long long seconds = secondsSince1970 % secondsPerDay;
  // Division truncates toward zero, so a negative time is moved into the previous day: -1 gives
  // day -1 and second 86399.
  if (seconds < 0) {
    seconds += secondsPerDay;
    --days;
  }
  // The proleptic Gregorian date of a day count from 1970-01-01 (civil from
  // days: eras of 400 years, years starting in March).
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long dayOfEra = z - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthFromMarch = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const long long month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  // Pads values from 0 to 9 to two digits. The year is written as it is, giving 14 characters for
  // a four-digit year.
  const auto two = [](long long v) { return (v >= 0 && v <= 9 ? "0" : "") + std::to_string(v); };
  return two(year) + two(month) + two(day) + two(seconds / 3600) + two(seconds / 60 % 60) +
         two(seconds % 60);
}

long long FieldText::currentTime() {
  const std::time_t now = std::time(nullptr);
  long long seconds = static_cast<long long>(now);
  // A negative value from a time_t narrower than long long is taken as an unsigned 32-bit count.
  if (sizeof(std::time_t) < sizeof(long long) && seconds < 0) seconds += 1LL << 32;
  return seconds;
}

std::string FieldText::fixed(double value, int precision) {
  // Formats with a fixed number of decimals and always uses '.' as the point, whatever the locale.
  return formatDouble("%.*f", precision, value);
}

std::string FieldText::scientific(double value, int precision) {
  return formatDouble("%.*e", precision, value);
}
