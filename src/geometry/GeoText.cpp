#include "GeoText.h"

#include <cstdio>

namespace zel {

std::string geoDouble2string(double value, int width, int precision) {
  char format[80];
  std::snprintf(format, sizeof format, "%c%d.%dlf", '%', width, precision);
  char text[1024];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

namespace {

// The rounded text of `value` without padding, and without the sign of a
// value that rounds to zero ("-0.000" is "0.000").
std::string roundedText(double value, int precision) {
  std::string text = geoDouble2string(value, 0, precision);
  if (!text.empty() && text[0] == '-' &&
      text.find_first_not_of("0.", 1) == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

}  // namespace

bool decimalIsEquals(double a, double b, int precision) {
  return roundedText(a, precision) == roundedText(b, precision);
}

void nextToken(std::istringstream& in, std::string& token) {
  token.clear();
  while (token.empty() && std::getline(in, token, ' ')) {
  }
}

}  // namespace zel
