// The vuziza tool's parsing, without a process: its command-line arguments
// (options with and without values, GDAL's "-json", negative numbers as
// words), the numbers in them, the points it reads from standard input, and
// the texts it writes back (numbers with fixed decimals or every digit, JSON
// strings, the one-line form of a library message).
//
// Input: byte 0 chooses the option table of one of the commands; the rest is
// taken both as the command line (words split at NUL and newline) and as
// standard input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vuziza/Command.h"

namespace {

struct OptionTable {
  std::vector<std::string> flags;
  std::map<std::string, int> valued;
};

// The tables the commands use.
const OptionTable& optionTable(uint8_t selector) {
  static const OptionTable tables[] = {
      {{"json", "full-read", "lonlat"}, {{"height", 1}}},
      {{"json", "full-read"}, {{"base", 2}, {"top", 2}, {"shadow", 2}, {"other", 1}}},
      {{"json", "ground", "lonlat"}, {{"image", 1}}},
      {{"json", "no-posts"}, {{"size", 1}}},
      {{"json"}, {{"form", 1}, {"lat", 1}, {"lon", 1}, {"size", 1}, {"truth", 1}}},
  };
  return tables[selector % (sizeof tables / sizeof tables[0])];
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == '\0' || c == '\n') {
      out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  out.push_back(word);
  return out;
}

// A number the tool accepted is written back faithfully.
void checkNumberTexts(double value) {
  if (!std::isfinite(value)) std::abort();
  if (std::strtod(cli::exact(value).c_str(), nullptr) != value) std::abort();
  for (int decimals : {0, 3, 6, 9}) {
    const std::string text = cli::fixed(value, decimals);
    std::string appended;
    cli::appendFixed(appended, value, decimals);
    if (appended != text) std::abort();
    // Within half a unit of the last decimal (and of the double's own
    // spacing at this magnitude).
    const double back = std::strtod(text.c_str(), nullptr);
    const double tolerance = 0.5 * std::pow(10.0, -decimals) + std::fabs(value) * 1e-15;
    if (!(std::fabs(back - value) <= tolerance)) std::abort();
  }
}

void checkWord(const std::string& word) {
  const bool decimal = cli::isDecimalNumber(word);
  try {
    const double value = cli::parseNumber(word, "X");
    if (!decimal) std::abort();  // only decimal text is a number
    checkNumberTexts(value);
    cli::parseInteger(word, "N");
  } catch (const cli::UsageError&) {
  }
}

void checkJsonString(const std::string& text) {
  const std::string json = cli::jsonString(text);
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') std::abort();
  for (size_t i = 1; i + 1 < json.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(json[i]);
    if (c < 0x20 || c >= 0x7F) std::abort();
    if (c == '\\') {
      ++i;  // the escaped character
    } else if (c == '"') {
      std::abort();  // an unescaped quote would end the string
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const OptionTable& table = optionTable(data[0]);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  try {
    const cli::Arguments arguments(words(text), table.flags, table.valued);
    for (const std::string& word : arguments.positional()) checkWord(word);
    for (const auto& option : table.valued) {
      const std::vector<std::string>& values = arguments.values(option.first);
      if (!values.empty() && values.size() != static_cast<size_t>(option.second)) std::abort();
      for (const std::string& value : values) checkWord(value);
    }
  } catch (const cli::UsageError&) {
  }

  // The same bytes as standard input: points of two or three numbers.
  std::istringstream in(text);
  try {
    size_t lastLine = 0;
    for (const cli::InputPoint& point : cli::readPoints(in, {"X", "Y", "H"}, 2)) {
      if (point.line <= lastLine || point.values.size() < 2 || point.values.size() > 3)
        std::abort();
      lastLine = point.line;
      for (double value : point.values) checkNumberTexts(value);
    }
  } catch (const cli::UsageError&) {
  }

  checkJsonString(text);
  if (cli::libraryText(text).find('\n') != std::string::npos) std::abort();
  return 0;
}
