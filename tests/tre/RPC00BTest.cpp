/*
 * Checks the RPC00B record against a reference text and the values another reader decodes from it:
 * field decoding, copying, rewriting after a field goes out of range, the two fixed-width field
 * writers, short or cut texts, and printing. Each test parses the same 1041-character text. Its
 * layout is a one-character success flag, twelve scalar fields filling characters 1 to 80, then
 * four sets of twenty 12-character coefficients. The offsets used below follow that layout:
 * ERR_BIAS at 1 (width 7), LAT_OFF at 26 (width 8) and LONG_OFF at 34.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "tre/RPC00B.h"

namespace {

// An RPC00B text written by GDAL's NITF driver, and the values GDAL reads
// back from it (data/tre/make_gdal_rpc00b.py).
std::string gdalText() {
  return testsupport::readWholeFile(testsupport::sourcePath("data/tre/gdal_rpc00b.txt"));
}

// Each line holds a field name followed by its numbers. The name is dropped and the numbers become
// one row, so a scalar gives a one-element row and a coefficient set gives a twenty-element row. A
// missing file yields no rows, which the size assertion in the caller then catches.
std::vector<std::vector<double>> gdalValues() {
  std::ifstream in(testsupport::sourcePath("data/tre/gdal_rpc00b_values.txt"));
  std::vector<std::vector<double>> values;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    std::vector<double> row;
    double v;
    while (fields >> v) row.push_back(v);
    values.push_back(row);
  }
  return values;
}

// Runs a field writer into a fresh stream and returns exactly what it emitted, even on failure, so
// the tests can check the fallback text. The writer's result is stored only when a pointer is
// given.
std::string written(bool (*write)(std::ostream&, int, bool, int, double, double, double), int width,
                    bool sign, int precision, double value, double min, double max,
                    bool* result = nullptr) {
  std::ostringstream out;
  const bool ok = write(out, width, sign, precision, value, min, max);
  if (result != nullptr) *result = ok;
  return out.str();
}

}  // namespace

TEST(RPC00B, DecodesAllValuesAsGdalReadsThem) {
  const std::string text = gdalText();
  // The reference text must be full length, or every field offset used below would be wrong.
  ASSERT_EQ(text.size(), 1041u);
  RPC00B rpc("RPC00B", 1041, text);
  EXPECT_TRUE(rpc.success);
  EXPECT_EQ(rpc.getTagsAsString(), "1");
  EXPECT_EQ(rpc.getTag(), "RPC00B");
  EXPECT_EQ(rpc.getLength(), 1041);

  const auto reference = gdalValues();
  ASSERT_EQ(reference.size(), 16u);
  // The order matches the reference file's first twelve rows. Integer fields are widened to double
  // so that one loop compares them all.
  const double scalars[12] = {rpc.err_bias,
                              rpc.err_rand,
                              double(rpc.line_off),
                              double(rpc.samp_off),
                              rpc.lat_off,
                              rpc.long_off,
                              double(rpc.height_off),
                              double(rpc.line_scale),
                              double(rpc.samp_scale),
                              rpc.lat_scale,
                              rpc.long_scale,
                              double(rpc.height_scale)};
  int compared = 1;  // SUCCESS
  for (int i = 0; i < 12; ++i, ++compared) {
    ASSERT_EQ(reference[i].size(), 1u);
    EXPECT_DOUBLE_EQ(scalars[i], reference[i][0]) << "field " << i;
  }
  const double* sets[4] = {rpc.line_num_coeff, rpc.line_den_coeff, rpc.samp_num_coeff,
                           rpc.samp_den_coeff};
  for (int set = 0; set < 4; ++set) {
    ASSERT_EQ(reference[12 + set].size(), 20u);
    for (int i = 0; i < 20; ++i, ++compared) {
      // The tolerance is relative, 1e-12 of the reference value, so a coefficient of 3.6e-05 may
      // differ by about 3.6e-17, and a reference of exactly zero must match exactly.
      EXPECT_NEAR(sets[set][i], reference[12 + set][i], std::fabs(reference[12 + set][i]) * 1e-12)
          << "set " << set << " coefficient " << i;
    }
  }
  // 1 flag + 12 scalars + 4 × 20 coefficients = 93, which shows that no row was skipped.
  EXPECT_EQ(compared, 93);
}

TEST(RPC00B, CopyRebuildsTheIdenticalText) {
  const std::string text = gdalText();
  RPC00B rpc("RPC00B", 1041, text);
  // copy() must regenerate the text from the decoded values and reproduce the input byte for byte.
  std::unique_ptr<Extension> copy(rpc.copy());
  auto* rebuilt = dynamic_cast<RPC00B*>(copy.get());
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->getText(), text);
  EXPECT_EQ(rebuilt->getTag(), "RPC00B");
  EXPECT_EQ(rebuilt->getLength(), 1041);
  EXPECT_EQ(rebuilt->lat_off, rpc.lat_off);
  EXPECT_EQ(rebuilt->samp_den_coeff[19], rpc.samp_den_coeff[19]);

  // The reference copy carries the values only.
  RPC00B values(rpc);
  // The copy constructor keeps only the numeric fields, so tag, text and length come out empty or
  // zero.
  EXPECT_EQ(values.getTag(), "");
  EXPECT_EQ(values.getText(), "");
  EXPECT_EQ(values.getLength(), 0);
  EXPECT_EQ(values.line_num_coeff[3], rpc.line_num_coeff[3]);
  EXPECT_EQ(values.height_scale, rpc.height_scale);

  // The default record: tag, length, success and zeros.
  RPC00B empty;
  EXPECT_EQ(empty.getTag(), "RPC00B");
  EXPECT_EQ(empty.getLength(), 1041);
  EXPECT_TRUE(empty.success);
  EXPECT_EQ(empty.long_off, 0);
}

TEST(RPC00B, CoefficientOutOfRangeEndsTheText) {
  RPC00B rpc("RPC00B", 1041, gdalText());
  // 1.5e-12 needs exponent -12, which cannot fit in a single exponent digit, so writing stops at
  // this coefficient.
  rpc.line_num_coeff[5] = 1.5e-12;
  rpc.writeTags();
  // 81 header characters, plus the five good coefficients and the failed sixth at 12 characters
  // each, gives 153.
  EXPECT_EQ(rpc.text.size(), 81u + 6 * 12);
  EXPECT_EQ(rpc.text.substr(rpc.text.size() - 12), "+0.000000E+1");
  // The success flag at position 0 drops to '0'.
  EXPECT_EQ(rpc.text[0], '0');
  EXPECT_EQ(rpc.getLength(), 1041) << "the length is left as it was";
}

// A scalar that does not fit its field is written as zero in that field's
// width, so the fields after it keep their places, and the record is marked
// as not successful.
TEST(RPC00B, ScalarOutOfRangeKeepsTheLayout) {
  const std::string text = gdalText();
  RPC00B rpc("RPC00B", 1041, text);
  // 95 lies outside the latitude range and -1 outside ERR_BIAS's range, so both fields fail and
  // are written as zeros.
  rpc.lat_off = 95;
  rpc.err_bias = -1;
  rpc.writeTags();
  ASSERT_EQ(rpc.text.size(), 1041u);
  EXPECT_EQ(rpc.text[0], '0');
  EXPECT_EQ(rpc.text.substr(1, 7), "0000.00");    // ERR_BIAS
  EXPECT_EQ(rpc.text.substr(26, 8), "+00.0000");  // LAT_OFF
  // Everything from LONG_OFF onward is untouched, which shows that each failed field still took
  // its full width.
  EXPECT_EQ(rpc.text.substr(34), text.substr(34));
  // Reparsing the rewritten text picks up the cleared flag and the zeroed field, while later
  // fields decode as before.
  RPC00B back("RPC00B", 1041, rpc.text);
  EXPECT_FALSE(back.success);
  EXPECT_EQ(back.lat_off, 0);
  EXPECT_EQ(back.long_off, rpc.long_off);
  EXPECT_EQ(back.samp_den_coeff[19], rpc.samp_den_coeff[19]);
}

TEST(RPC00B, FieldWriters) {
  using Writer = bool (*)(std::ostream&, int, bool, int, double, double, double);
  // Both writers share one signature: stream, width, sign flag, precision, value, min and max.
  // They return whether the value was written as itself.
  const Writer decimal = RPC00B::writeDecimal;
  const Writer coeff = RPC00B::writeCoeff;
  const double max = 9999999000.0;
  struct Case {
    Writer write;
    int width;
    bool sign;
    int precision;
    double value, min, max;
    const char* text;
    bool ok;
    const char* why;
  };
  // Decimal failures emit zeros in the field's width, and coefficient failures emit
  // "+0.000000E+1". The last case shows mantissa rounding: 9.9999996 rounds to 10.000000, is
  // renormalised to 1.000000, and the exponent rises from -10 to -9, which fits.
  const Case cases[] = {
      {decimal, 8, true, 4, 12.5, -90, 90, "+12.5000", true, ""},
      {decimal, 9, true, 4, -77.25, -180, 180, "-077.2500", true, ""},
      {decimal, 7, false, 2, 3.5, 0, 9999.99, "0003.50", true, ""},
      {decimal, 7, false, 2, 9999.99, 0, 9999.99, "9999.99", true, ""},
      {decimal, 7, false, 2, NAN, 0, 9999.99, "0000.00", false, "NaN"},
      {decimal, 8, true, 4, -95, -90, 90, "+00.0000", false, "out of range"},
      {decimal, 7, false, 2, 12345.5, 0, 1e9, "0000.00", false, "in range, too wide"},
      {coeff, 12, true, 6, 0.000123456789, -max, max, "+1.234568E-4", true, ""},
      {coeff, 12, true, 6, -1234.5, -max, max, "-1.234500E+3", true, ""},
      {coeff, 12, true, 6, 0.0, -max, max, "+0.000000E+0", true, ""},
      {coeff, 12, true, 6, max, -max, max, "+9.999999E+9", true, ""},
      {coeff, 12, true, 6, 1.5e-12, -max, max, "+0.000000E+1", false, "exponent -12"},
      {coeff, 12, true, 6, 2e10, -max, max * 10, "+0.000000E+1", false,
       "a two-digit exponent does not fit"},
      {coeff, 12, true, 6, -max * 1.01, -max, max, "+0.000000E+1", false, "out of range"},
      {coeff, 12, true, 6, NAN, -max, max, "+0.000000E+1", false, "NaN"},
      {coeff, 12, true, 6, 9.9999996e-10, -max, max, "+1.000000E-9", true,
       "rounds up to 1.000000E-9 and fits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " in " << c.width << " " << c.why);
    // Starting from the opposite of the expected result makes a writer that never reports its
    // result fail the check.
    bool ok = !c.ok;
    EXPECT_EQ(written(c.write, c.width, c.sign, c.precision, c.value, c.min, c.max, &ok), c.text);
    EXPECT_EQ(ok, c.ok);
  }
}

TEST(RPC00B, ShortTextReadsMissingFieldsAsZero) {
  const std::string text = gdalText();
  // 81 header characters, the first 12-character coefficient and five characters of the second
  // make 98 characters in all.
  RPC00B partial("RPC00B", 1041, text.substr(0, 81 + 12 + 5));
  // Success still reads as true even though most coefficients are absent.
  EXPECT_TRUE(partial.success);
  EXPECT_EQ(partial.height_scale, 501);
  EXPECT_NE(partial.line_num_coeff[0], 0);
  // The second coefficient's first five characters "+1.26" arrived.
  EXPECT_DOUBLE_EQ(partial.line_num_coeff[1], 1.26);
  EXPECT_EQ(partial.line_num_coeff[2], 0);
  EXPECT_EQ(partial.samp_den_coeff[19], 0);

  // With no text at all, every field, the flag included, reads as zero.
  RPC00B empty("RPC00B", 1041, "");
  EXPECT_FALSE(empty.success);
  EXPECT_EQ(empty.getTagsAsString(), "0");
  EXPECT_EQ(empty.err_bias, 0);
  EXPECT_EQ(empty.line_den_coeff[0], 0);

  // A NUL ends the text for the string reader.
  RPC00B withNul("RPC00B", 1041, text.substr(0, 31) + std::string(1, '\0') + text.substr(32));
  EXPECT_EQ(withNul.line_off, 15834);
  EXPECT_EQ(withNul.lat_off, 39.1) << "LAT_OFF is cut after its fifth character";
  // Fields after the NUL read as zero.
  EXPECT_EQ(withNul.long_off, 0);
}

TEST(RPC00B, PrintsOneLinePerFieldAndLeavesPrecisionEight) {
  RPC00B rpc("RPC00B", 1041, gdalText());
  // The saved precision is restored after the check, so later output in the test run is
  // unaffected.
  const std::streamsize before = std::cout.precision();
  testing::internal::CaptureStdout();
  rpc.printTags();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::cout.precision(), 8);
  std::cout.precision(before);

  std::istringstream lines(printed);
  std::vector<std::string> all;
  std::string line;
  while (std::getline(lines, line)) all.push_back(line);
  // One header, the flag, twelve scalars, four coefficient lines and a trailing empty line give 19
  // lines.
  ASSERT_EQ(all.size(), 19u);
  EXPECT_EQ(all[0], "------RPC00B------");
  EXPECT_EQ(all[1], "success \"1\"");
  EXPECT_EQ(all[2], "err_bias \"12.34\"");
  EXPECT_EQ(all[4], "line_off \"15834\"");
  EXPECT_EQ(all[8], "height_off \"1850\"");
  EXPECT_EQ(all[12], "long_scale \"0.1719\"");
  // Each coefficient is followed by " / ", including the last one, as the ending of the final set
  // shows.
  EXPECT_EQ(all[14].rfind("line_num_coeff \"-0.000549233 / 0.01261047 / -6.84077e-06 / ", 0), 0u);
  EXPECT_EQ(all[17].substr(all[17].size() - 16), "3.638726e-05 / \"");
  EXPECT_EQ(all[18], "");
}
