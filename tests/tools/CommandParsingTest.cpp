// The tool's parsing of numbers and input lines, and its number texts, called
// without a process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "vuziza/Command.h"

namespace {

TEST(CommandParsing, OnlyDecimalTextIsANumber) {
  for (const char* text : {"0", "-1", "+2.5", ".5", "5.", "1e3", "-1.25E-7", "007"})
    EXPECT_TRUE(cli::isDecimalNumber(text)) << text;
  for (const char* text :
       {"",    "-",   ".",   "e3", "1e", "1e+",   "0x10",  "0X1A", "inf", "-inf",
        "nan", "NaN", "1,5", " 1", "1 ", "1.2.3", "1e3.5", "--1",  "abc", "12abc"})
    EXPECT_FALSE(cli::isDecimalNumber(text)) << text;
  EXPECT_THROW(cli::parseNumber("0x10", "X"), cli::UsageError);
  EXPECT_THROW(cli::parseNumber("1e999", "X"), cli::UsageError);  // not finite
  EXPECT_THROW(cli::parseInteger("2.5", "N"), cli::UsageError);
  EXPECT_EQ(cli::parseInteger("-3", "N"), -3);
}

TEST(CommandParsing, InputLinesNameTheirLineNumber) {
  std::istringstream good("1 2\n\n   \n3 4 5\n\t6\t7 \n");
  const auto points = cli::readPoints(good, {"X", "Y", "H"}, 2);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1].line, 4u);
  EXPECT_EQ(points[1].values, (std::vector<double>{3, 4, 5}));
  EXPECT_EQ(points[2].line, 5u);
  EXPECT_EQ(points[2].values, (std::vector<double>{6, 7}));

  const std::pair<const char*, const char*> bad[] = {
      {"1 2\n1 0x10\n", "line 2: Y is not a number: \"0x10\""},
      {"1 2\n\n1\n", "line 3: expected X Y [H], found 1 value(s)"},
      {"1 2 3 4\n", "line 1: expected X Y [H], found 4 value(s)"},
      {"nan 2\n", "line 1: X is not a number: \"nan\""},
      {"1 2 h\n", "line 1: H is not a number: \"h\""},
  };
  for (const auto& [text, message] : bad) {
    std::istringstream in(text);
    try {
      cli::readPoints(in, {"X", "Y", "H"}, 2);
      ADD_FAILURE() << text;
    } catch (const cli::UsageError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

// Numbers on input lines are read as strtod reads them (the reader takes a
// shortcut for short numbers): random digit strings of every shape, plus
// the edges of the shortcut (15 and 16 digits, powers of ten 22 and 23).
TEST(CommandParsing, InputNumbersAreReadAsStrtodReadsThem) {
  std::mt19937 random(23);
  std::vector<std::string> texts = {"0",       "-0",      "+0.0",    "000.000",    "0e999",
                                    "1e22",    "1e23",    "1e-22",   "1e-23",      "-.5",
                                    "9007199254740993",   "123456789012345",      "1234567890123456",
                                    "0.000000000000000000001234", "4.9e-324", "1.7976931348623157e308"};
  const auto digits = [&](int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += static_cast<char>('0' + random() % 10);
    return d;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string t = (random() % 3 == 0) ? "-" : "";
    const int whole = static_cast<int>(random() % 12), fraction = static_cast<int>(random() % 12);
    t += digits(whole);
    if (random() % 2) t += "." + digits(fraction);
    if (whole == 0) t += "7";  // at least one digit
    if (random() % 4 == 0) {
      t += (random() % 2 ? "e" : "E");
      t += (random() % 2 ? "-" : "");
      t += std::to_string(random() % 30);
    }
    texts.push_back(t);
  }
  std::string input;
  for (const std::string& t : texts) input += t + " 1\n";
  std::istringstream in(input);
  const auto points = cli::readPoints(in, {"X", "Y"}, 2);
  ASSERT_EQ(points.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const double want = std::strtod(texts[i].c_str(), nullptr);
    EXPECT_EQ(points[i].values[0], want) << texts[i];
    EXPECT_EQ(std::signbit(points[i].values[0]), std::signbit(want)) << texts[i];
  }
}

TEST(CommandParsing, InputOfAnyShapeIsReadOrRefused) {
  const auto count = [](const std::string& text) {
    std::istringstream in(text);
    return cli::readPoints(in, {"X", "Y", "H"}, 2).size();
  };
  EXPECT_EQ(count(""), 0u);
  EXPECT_EQ(count("1 2"), 1u);  // no line end at the end
  EXPECT_EQ(count("1 2\r\n3 4\r\n"), 2u);
  // Line numbers stay right across the reader's chunks.
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "1.5 2.5\n";
  EXPECT_EQ(count(many), 20000u);
  try {
    count(many + "x 1\n");
    ADD_FAILURE();
  } catch (const cli::UsageError& error) {
    EXPECT_EQ(std::string(error.what()), "line 20001: X is not a number: \"x\"");
  }
  // A line without end is refused before it fills the memory.
  EXPECT_THROW(count(std::string(3 << 20, '1')), cli::UsageError);
  EXPECT_THROW(count("1 2 3 4 5 6 7 8 9 10\n"), cli::UsageError);
}

TEST(CommandParsing, GdalJsonSpellingAndOptions) {
  const cli::Arguments args({"FILE", "-json", "-117.5", "--height", "3"}, {"json"},
                            {{"height", 1}});
  EXPECT_TRUE(args.has("json"));
  EXPECT_EQ(args.positional(), (std::vector<std::string>{"FILE", "-117.5"}));
  EXPECT_EQ(args.values("height"), (std::vector<std::string>{"3"}));
  EXPECT_THROW(cli::Arguments({"--nope"}, {"json"}, {}), cli::UsageError);
}

TEST(CommandParsing, NumbersAreWrittenWithoutNegativeZero) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {-0.0, 3, "0.000"},
      {-0.0004, 3, "0.000"},
      {-0.0005, 3, "-0.001"},
      {1.23456, 2, "1.23"},
      {-117.0020508, 9, "-117.002050800"},
      {NAN, 3, "nan"},
      {1e20, 3, "100000000000000000000.000"},
      {-2e-10, 9, "0.000000000"},
      {299.704, 0, "300"},
      // Ties and near-ties as printf settles them from the binary value
      // (60.5 came from a point on standard input).
      {60.5, 0, "60"},
      {61.5, 0, "62"},
      {0.0625, 3, "0.062"},
      {1.0005, 3, "1.000"},
      {-2.5, 0, "-2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli::fixed(c.value, c.decimals), c.text) << c.value;
    std::string line;
    cli::appendFixed(line, c.value, c.decimals);
    EXPECT_EQ(line, c.text) << c.value;
  }
  // The fast writer against printf over random values of every magnitude
  // it takes, every number of decimals, and values on and next to ties.
  std::mt19937 random(31);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-12, 15), decimals(0, 9);
  for (int i = 0; i < 200000; ++i) {
    double value = mantissa(random) * std::pow(10.0, exponent(random));
    const int d = decimals(random);
    if (i % 4 == 0) value = std::round(value * std::pow(10.0, d) * 2) / 2 / std::pow(10.0, d);
    if (i % 8 == 1) value = std::nextafter(value, i % 16 == 1 ? INFINITY : -INFINITY);
    std::string line;
    cli::appendFixed(line, value, d);
    ASSERT_EQ(line, cli::fixed(value, d)) << value << " " << d;
  }
  // Every digit of a large value, not the first 63.
  const std::string large = cli::fixed(1e300, 3);
  EXPECT_EQ(large.size(), 305u);
  EXPECT_EQ(std::stod(large), 1e300);
  EXPECT_EQ(cli::exact(-9.604262e-07), "-9.604262e-07");
  EXPECT_EQ(cli::exact(0.1), "0.1");
  EXPECT_EQ(cli::exact(-0.0), "0");
  EXPECT_EQ(std::stod(cli::exact(1.0 / 3)), 1.0 / 3);
}

}  // namespace
