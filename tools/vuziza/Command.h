#pragma once
// The pieces every subcommand of the vuziza tool shares: its arguments, how
// it reports, and how it turns library failures into one line of text.
//
// Exit status: 0 success, 1 a failure (a file that cannot be read, a point
// that cannot be solved), 2 a usage error (the command line or the points on
// standard input cannot be understood).
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// The command line or the input text cannot be understood; exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The request was understood but cannot be answered; exit status 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Command-line arguments of one subcommand: positional words and --options.
// GDAL's single-dash "-json" is taken as "--json". Words that start with one
// dash otherwise stay positional (negative numbers).
class Arguments {
 public:
  // `flags` take no value; `valued` take one or more values (the count given).
  // Throws UsageError for an unknown option or missing values.
  Arguments(const std::vector<std::string>& words, const std::vector<std::string>& flags,
            const std::map<std::string, int>& valued);

  const std::vector<std::string>& positional() const { return positional_; }
  bool has(const std::string& option) const;
  // The values of an option given with values; empty when absent.
  const std::vector<std::string>& values(const std::string& option) const;

 private:
  std::vector<std::string> positional_;
  std::map<std::string, std::vector<std::string>> options_;
};

// True when `text` is a decimal number: optional sign, digits with at most one
// decimal point, optional exponent. Hexadecimal ("0x10"), "inf", "nan",
// blanks and trailing text are not.
bool isDecimalNumber(const std::string& text);
// A number from the command line or standard input; `what` names it in the
// error (UsageError).
double parseNumber(const std::string& text, const std::string& what);
int parseInteger(const std::string& text, const std::string& what);

// One line of points read from standard input: its number (from 1) and values.
struct InputPoint {
  size_t line = 0;
  std::vector<double> values;
};

// Points of `in`, one per line of `minimum` to `maximum` blank-separated
// decimal numbers named by `names` (their order on the line); empty lines are
// skipped. Throws UsageError naming the line number for anything else.
std::vector<InputPoint> readPoints(std::istream& in, const std::vector<std::string>& names,
                                   size_t minimum);

// Checks that `path` names a readable file (Failure: missing, a directory).
void requireReadableFile(const std::string& path);
// The size of the file at `path` in bytes (64-bit on every target), or -1.
long long fileSizeOnDisk(const std::string& path);

// The text of a failure the library threw as a matrix-library exception
// (its static message, without the library's preamble and trace).
std::string libraryErrorText();
// The same cleaning of any message the library produced (one line).
std::string libraryText(const std::string& raw);

// Runs `body`, turning every failure into one line on standard error.
// Returns the process exit status (0, EXIT_FAILED or EXIT_USAGE).
int runReporting(const std::string& command, const std::function<void()>& body);
// The same for a body that returns its own status on success.
int runReportingStatus(const std::string& command, const std::function<int()>& body);

// ---- Standard output -------------------------------------------------------

// Keeps the tool's standard output for the tool: from here on, whatever the
// library writes to the process's standard output (std::cout, printf) goes to
// standard error, and the tool writes through out(). Called once by main.
void protectStandardOutput();
// The tool's own standard output (std::cout until protectStandardOutput).
std::ostream& out();
// Runs `body` with the process's standard output back on the tool's
// standard output (for the library's own listings, printTags).
void withLibraryListing(const std::function<void()>& body);

// ---- Numbers as text ---------------------------------------------------------

// `value` with `decimals` decimals; never "-0.000"; "nan" when not finite.
std::string fixed(double value, int decimals);
// Appends fixed(value, decimals) to `line` (fast for up to 9 decimals).
void appendFixed(std::string& line, double value, int decimals);
// The shortest text that reads back as `value` (at most 17 significant digits).
std::string exact(double value);
// `text` as a JSON string literal.
std::string jsonString(const std::string& text);

// Key/value output in plain text ("key: value" lines) or JSON. Numbers are
// JSON numbers (null when not finite).
class Report {
 public:
  explicit Report(bool json) : json_(json) {}
  Report& add(const std::string& key, double value, int decimals);
  Report& add(const std::string& key, int value);
  Report& add(const std::string& key, long long value);
  Report& add(const std::string& key, const std::string& value);
  Report& add(const std::string& key, const char* value) { return add(key, std::string(value)); }
  Report& add(const std::string& key, bool value);
  // A number written with every digit needed to read it back.
  Report& addExact(const std::string& key, double value);
  // A list of numbers (a JSON array; blank-separated in text).
  Report& addNumbers(const std::string& key, const std::vector<double>& values, int decimals);
  Report& addExactNumbers(const std::string& key, const std::vector<double>& values);
  // Text already in JSON form (`plain` in text).
  Report& addRaw(const std::string& key, const std::string& plain, const std::string& json);
  // A nested report (an object in JSON, indented lines in text).
  Report& add(const std::string& key, const Report& nested);
  // A list of nested reports.
  Report& add(const std::string& key, const std::vector<Report>& list);
  std::string text(int indent = 0) const;
  std::string json() const;
  void print() const;

 private:
  struct Entry {
    std::string key;
    std::string plain;    // as printed in text
    std::string encoded;  // as printed in JSON
    std::vector<Report> children;
    bool isObject = false;
    bool isList = false;
  };
  bool json_;
  std::vector<Entry> entries_;
};

}  // namespace cli
