#pragma once
#include <newmat/newmat.h>

#include <sstream>
#include <string>

namespace zel {
namespace internal {

// The failure of a query at a pixel whose x or y is NaN.
constexpr const char* PIXEL_NOT_A_NUMBER = "The pixel coordinate is not a number";
// The failure of a height accuracy (one sigma) that is not a positive number.
constexpr const char* BAD_ELEVATION_ACCURACY = "Invalid elevation accuracy";

// The message in a BaseException text `raw` (as BaseException::what()
// gives it): without the matrix library's preamble line and "Runtime
// error:- " prefix, its lines joined by blanks up to the first blank line
// after the message. Empty when there is no message.
inline std::string baseExceptionMessage(const std::string& raw) {
  std::istringstream lines(raw);
  std::string line, text;
  while (std::getline(lines, line)) {
    if (line.empty() || line == "An exception has been thrown") {
      if (!text.empty() && line.empty()) break;
      continue;
    }
    const std::string prefix = "Runtime error:- ";
    if (line.compare(0, prefix.size(), prefix) == 0) line = line.substr(prefix.size());
    text += (text.empty() ? "" : " ") + line;
  }
  return text;
}

// The message of the most recent BaseException (thrown by the library as a
// pointer, or by the matrix library by value).
inline std::string baseExceptionMessage() {
  const char* raw = RBD_COMMON::BaseException::what();
  return baseExceptionMessage(raw ? raw : "");
}

}  // namespace internal
}  // namespace zel
