// Image subheaders read as GDAL reads them: files written by GDAL's NITF
// driver at test time (gdal_create, gdal_translate -of NITF) and the
// corpus of third-party files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "nitf/FileHeader.h"
#include "nitf/ImageHeader.h"
#include "support/GdalInfo.h"
#include "support/TestPaths.h"
#include "tre/ICHIPB.h"
#include "tre/SENSRB.h"

namespace {

using testsupport::rightTrimmed;

// Serialises the subheader through writeFields into a binary-mode string stream, so the result can
// be compared byte for byte with the subheader's bytes in a file.
std::string fields(ImageHeader& header) {
  std::ostringstream out(std::ios::binary);
  header.writeFields(&out);
  return out.str();
}

// True when both strings have the same length and every differing byte is a blank in the original
// and '0' in the rewrite. For example, "  12" against "0012" passes, but "0012" against "  12"
// fails. Position is not checked, so a trailing blank turned into '0' also passes.
bool sameExceptBlankNumbers(const std::string& original, const std::string& rewritten) {
  if (original.size() != rewritten.size()) return false;
  for (size_t i = 0; i < original.size(); ++i) {
    if (original[i] != rewritten[i] && !(original[i] == ' ' && rewritten[i] == '0')) return false;
  }
  return true;
}

// Compares the subheader fields GDAL reports for the image with ours.
void expectFieldsAsGdal(const ImageHeader& h, std::map<std::string, std::string>& gdal) {
  // GDAL metadata key paired with our value. One-character fields become one-character strings so
  // that every entry compares as text. NITF_ITITLE is checked against iid2 as well.
  const std::pair<const char*, std::string> texts[] = {
      {"NITF_IID1", h.iid1},
      {"NITF_IDATIM", h.idatim},
      {"NITF_TGTID", h.tgtid},
      {"NITF_IID2", h.iid2},
      {"NITF_ISCLSY", h.isclsy},
      {"NITF_ISCODE", h.iscode},
      {"NITF_ISCTLH", h.isctlh},
      {"NITF_ISREL", h.isrel},
      {"NITF_ISDCTP", h.isdctp},
      {"NITF_ISDCDT", h.isdcdt},
      {"NITF_ISDCXM", h.isdcxm},
      {"NITF_ISDGDT", h.isdgdt},
      {"NITF_ISCLTX", h.iscltx},
      {"NITF_ISCAUT", h.iscaut},
      {"NITF_ISCRSN", h.iscrsn},
      {"NITF_ISSRDT", h.issrdt},
      {"NITF_ISCTLN", h.isctln},
      {"NITF_ISORCE", h.isorce},
      {"NITF_PVTYPE", h.pvtype},
      {"NITF_IREP", h.irep},
      {"NITF_ICAT", h.icat},
      {"NITF_IC", h.ic},
      {"NITF_IMAG", h.imag},
      {"NITF_ISCLAS", std::string(1, h.isclas)},
      {"NITF_PJUST", std::string(1, h.pjust)},
      {"NITF_IMODE", std::string(1, h.imode)},
      {"NITF_ICORDS", std::string(1, h.icords)},
      {"NITF_ISDG", std::string(1, h.isdg)},
      {"NITF_ISCATP", std::string(1, h.iscatp)},
      {"NITF_ITITLE", h.iid2},  // 2.0 name of IID2
      {"NITF_ISDWNG", h.isdwng},
  };
  // Keys GDAL does not report are skipped. Both sides are right-trimmed, so blank padding in a
  // fixed-width field never causes a mismatch.
  for (const auto& field : texts) {
    if (!gdal.count(field.first)) continue;
    EXPECT_EQ(rightTrimmed(field.second.c_str()), rightTrimmed(gdal[field.first])) << field.first;
  }
  // Numeric fields are compared as integers after atoi, so GDAL's zero-padded text such as "001"
  // matches 1.
  const std::pair<const char*, int> numbers[] = {{"NITF_ABPP", h.abpp},
                                                 {"NITF_IDLVL", h.idlvl},
                                                 {"NITF_IALVL", h.ialvl},
                                                 {"NITF_ENCRYP", h.encryp}};
  for (const auto& field : numbers) {
    if (gdal.count(field.first)) {
      EXPECT_EQ(field.second, std::atoi(gdal[field.first].c_str())) << field.first;
    }
  }
  // IGEOLO is compared untrimmed and only when ICORDS is not blank.
  if (gdal.count("NITF_IGEOLO") && h.icords != ' ') {
    EXPECT_EQ(h.igeolo, gdal["NITF_IGEOLO"]);
  }
}

// Every record GDAL lists for the image must stand, with its length, in the
// extended or user-defined data of the subheader or of the file header
// (GDAL lists both; records with binary bytes, which GDAL escapes, are not
// compared).
void expectRecordsAsGdal(const ImageHeader& h, const FileHeader& f,
                         std::map<std::string, std::string>& records) {
  for (const auto& record : records) {
    // A backslash marks a record GDAL escaped; its text is not the file's bytes, so it is skipped.
    if (record.second.find('\\') != std::string::npos) continue;
    // Rebuilds the 11-character record prefix. The tag is padded with blanks to 6 characters,
    // because the fill is still the default when it is written. The length is zero-padded to 5
    // digits. For example, TESTAA holding "hello world" gives "TESTAA00011hello world".
    std::ostringstream header;
    header << std::left << std::setw(6) << record.first << std::right << std::setw(5)
           << std::setfill('0') << record.second.size();
    const std::string wanted = header.str() + record.second;
    // The prefixed record may sit in any of the four extension areas; a substring match is enough.
    EXPECT_TRUE(h.ixshd.find(wanted) != std::string::npos ||
                h.udid.find(wanted) != std::string::npos ||
                f.xhd.find(wanted) != std::string::npos || f.udhd.find(wanted) != std::string::npos)
        << record.first;
  }
}

// Fixture for files written at test time by GDAL's command-line tools.
class GdalWrittenFiles : public testing::Test {
 protected:
  // Skips every test of the fixture unless both gdal_translate and gdal_create are found.
  void SetUp() override {
    if (!testsupport::haveCommand("gdal_translate") || !testsupport::haveCommand("gdal_create")) {
      GTEST_SKIP() << "GDAL command-line tools not installed";
    }
  }

  // A 20 x 10 raster over the given extent written by GDAL as NITF with the
  // creation options `options`; returns its path.
  static std::string make(const std::string& name, const std::string& srs, const std::string& ullr,
                          const std::string& options) {
    const std::string source = testsupport::scratchPath(name + ".tif");
    const std::string target = testsupport::scratchPath(name + ".ntf");
    // The GeoTIFF source has one band filled with the value 7. Paths are single-quoted, while
    // options are inserted unquoted so they can carry their own quoting. Stderr is merged into the
    // captured output.
    testsupport::runCommand("gdal_create -q -of GTiff -outsize 20 10 -bands 1 -burn 7 -a_srs " +
                            srs + " -a_ullr " + ullr + " '" + source + "' 2>&1");
    testsupport::runCommand("gdal_translate -q -of NITF " + options + " '" + source + "' '" +
                            target + "' 2>&1");
    return target;
  }

  // Reads the file's header and its first image subheader.
  static std::unique_ptr<ImageHeader> readFirstImage(const std::string& path,
                                                     FileHeader& fileHeader) {
    // Uses EXPECT rather than ASSERT, so a file with a different image count still returns a
    // header. The byte comparison below is guarded instead.
    fileHeader.read(path);
    EXPECT_EQ(fileHeader.numi, 1);
    std::unique_ptr<ImageHeader> header(new ImageHeader());
    header->read(path, fileHeader, 0);
    // Written back, the subheader gives the bytes of the file.
    const std::string file = testsupport::readWholeFile(path);
    if (fileHeader.numi == 1) {
      // The first image subheader starts right after the file header, at offset HL, and is LISH[0]
      // bytes long.
      const std::string original =
          file.substr(static_cast<size_t>(fileHeader.hl), fileHeader.lish[0]);
      EXPECT_EQ(fields(*header), original);
    }
    return header;
  }
};

// The extent is 0.5 degrees by 0.5 degrees over 20 columns by 10 rows.
TEST_F(GdalWrittenFiles, GeographicCorners) {
  // Pixels of 0.025 x 0.05 degrees; GDAL writes the corner pixels' centres.
  const std::string path = make("icords-g", "EPSG:4326", "-117.25 32.5 -116.75 32.0",
                                "-co ICORDS=G -co IID1=GEOGRAPH -co \"TRE=TESTAA=hello world\"");
  FileHeader f;
  auto h = readFirstImage(path, f);
  auto gdal = testsupport::gdalMetadata(path);
  expectFieldsAsGdal(*h, gdal[""]);
  expectRecordsAsGdal(*h, f, gdal["TRE"]);
  EXPECT_EQ(h->icords, 'G');
  // Whole seconds: 32.475 = 32 28' 30", 117.2375 = 117 14' 15".
  EXPECT_NEAR(h->frfcLat, 32.475, 1e-9);
  EXPECT_NEAR(h->frfcLon, -117.2375, 1e-9);
  EXPECT_NEAR(h->frlcLon, -116.7625, 1e-9);
  EXPECT_NEAR(h->lrlcLat, 32.025, 1e-9);
  EXPECT_NEAR(h->lrfcLon, -117.2375, 1e-9);
  ASSERT_EQ(h->getNumExtensions(), 1);
  EXPECT_EQ(h->extensions[0], nullptr);  // TESTAA is not modelled
}

TEST_F(GdalWrittenFiles, DecimalCornersAndChipRecord) {
  // The ICHIPB text is two digits, a 10-character number and two more two-digit fields. Then come
  // sixteen values, each padded to 12 characters, and two 8-digit numbers (4000 and 5000). That
  // makes 224 characters in all.
  std::string ichipb = "00" + std::string("1.0       ") + "00" + "00";
  for (const char* value : {"0", "0", "0", "999", "999", "0", "999", "999", "1000", "2000", "1000",
                            "2999", "1999", "2000", "1999", "2999"}) {
    std::string field = value;
    field.resize(12, ' ');
    ichipb += field;
  }
  ichipb += "0000400000005000";
  const std::string path = make("icords-d", "EPSG:4326", "-117.25 32.5 -116.75 32.0",
                                "-co ICORDS=D -co \"TRE=ICHIPB=" + ichipb + "\"");
  FileHeader f;
  auto h = readFirstImage(path, f);
  auto gdal = testsupport::gdalMetadata(path);
  expectFieldsAsGdal(*h, gdal[""]);
  expectRecordsAsGdal(*h, f, gdal["TRE"]);
  EXPECT_EQ(h->icords, 'D');
  // Three decimals: within half a unit of the last one (GDAL rounds the
  // binary value, so -117.2375 may come out as -117.237).
  const double tolerance = 0.0005 + 1e-9;
  EXPECT_NEAR(h->frfcLat, 32.475, tolerance);
  EXPECT_NEAR(h->frfcLon, -117.2375, tolerance);
  EXPECT_NEAR(h->lrlcLat, 32.025, tolerance);
  EXPECT_NEAR(h->lrlcLon, -116.7625, tolerance);
  EXPECT_NEAR(h->minLat, 32.025, tolerance);
  EXPECT_NEAR(h->maxLon, -116.7625, tolerance);

  // Wrapped in unique_ptr, so the record returned by getExtension is deleted at scope end. A
  // missing or differently typed record makes the cast null.
  std::unique_ptr<Extension> record(h->getExtension("ICHIPB"));
  ICHIPB* chip = dynamic_cast<ICHIPB*>(record.get());
  ASSERT_NE(chip, nullptr);
  std::map<std::string, std::string>& m = gdal[""];
  // Exact equality holds only because both sides come from the same decimal text in the record.
  EXPECT_EQ(chip->fi_row_21, std::atof(m["ICHIP_FI_ROW_21"].c_str()));
  EXPECT_EQ(chip->fi_col_22, std::atof(m["ICHIP_FI_COL_22"].c_str()));
  EXPECT_EQ(chip->op_col_12, std::atof(m["ICHIP_OP_COL_12"].c_str()));
  EXPECT_EQ(chip->fi_row, std::atoi(m["ICHIP_FI_ROW"].c_str()));
  EXPECT_EQ(chip->fi_col, std::atoi(m["ICHIP_FI_COL"].c_str()));
}

TEST_F(GdalWrittenFiles, UTMCornersInBothHemispheres) {
  if (!testsupport::haveCommand("cs2cs")) GTEST_SKIP() << "cs2cs not installed";
  // Each case names a UTM zone 11 grid, north or south, and the ICORDS letter expected for it.
  struct Case {
    const char* name;
    const char* srs;
    const char* ullr;
    char icords;
    const char* centre;  // upper left pixel centre, easting northing
  };
  const Case cases[] = {
      {"icords-n", "EPSG:32611", "480000 3600000 480200 3599900", 'N', "480005 3599995"},
      {"icords-s", "EPSG:32711", "480000 6000000 480200 5999900", 'S', "480005 5999995"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = make(c.name, c.srs, c.ullr, "");
    FileHeader f;
    auto h = readFirstImage(path, f);
    auto gdal = testsupport::gdalMetadata(path);
    expectFieldsAsGdal(*h, gdal[""]);
    EXPECT_EQ(h->icords, c.icords);
    // PROJ's exact transverse Mercator for the same grid point.
    std::istringstream reference(testsupport::runCommand(
        std::string("echo ") + c.centre + " | cs2cs -f %.10f " + c.srs + " EPSG:4326"));
    double lat = 0, lon = 0;
    ASSERT_TRUE(reference >> lat >> lon);
    EXPECT_NEAR(h->frfcLat, lat, 1e-8);
    EXPECT_NEAR(h->frfcLon, lon, 1e-8);
  }
}

TEST_F(GdalWrittenFiles, BlockARecordRefinesTheCorners) {
  // The BLOCKA text is 34 characters of leading fields, then four 21-character corners, then 5
  // blanks, 123 characters in all. The corners run first-row-last-column, last-row-last-column,
  // last-row-first-column, first-row-first-column. Each lies 0.01 degrees beyond the raster's own
  // edge.
  const std::string blocka =
      "010000000010                      "
      "+32.510000-116.740000+32.010000-116.740000+32.010000-117.260000"
      "+32.510000-117.260000     ";
  const std::string path = make("blocka", "EPSG:4326", "-117.25 32.5 -116.75 32.0",
                                "-co ICORDS=D -co \"TRE=BLOCKA=" + blocka + "\"");
  FileHeader f;
  auto h = readFirstImage(path, f);
  auto gdal = testsupport::gdalMetadata(path);
  expectRecordsAsGdal(*h, f, gdal["TRE"]);
  ASSERT_EQ(gdal["TRE"]["BLOCKA"], blocka);
  // The corners equal the BLOCKA values, not the IGEOLO pixel centres; for example, 32.51 and
  // -117.26 rather than 32.475 and -117.2375.
  EXPECT_DOUBLE_EQ(h->frfcLat, 32.51);
  EXPECT_DOUBLE_EQ(h->frfcLon, -117.26);
  EXPECT_DOUBLE_EQ(h->frlcLon, -116.74);
  EXPECT_DOUBLE_EQ(h->lrlcLat, 32.01);
  EXPECT_DOUBLE_EQ(h->lrfcLon, -117.26);
}

// The values GDAL's own SENSRB description (nitf_spec.xml) gives the fields
// of the first SENSRB record of `path`, in record order, as name and value.
std::vector<std::pair<std::string, std::string>> gdalSensrbFields(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> fields;
  const std::string xml =
      testsupport::runCommand("gdalinfo -mdd xml:TRE '" + path + "' 2>/dev/null");
  // If no SENSRB element is present, at is npos and the loop below never runs. Fields after the
  // record's closing tag are excluded by comparing against end.
  size_t at = xml.find("<tre name=\"SENSRB\"");
  const size_t end = xml.find("</tre>", at);
  while (at != std::string::npos && (at = xml.find("<field name=\"", at)) < end) {
    // 13 is the length of the text field name=" including the opening angle bracket, and 7 is the
    // length of value=".
    const size_t nameStart = at + 13;
    const size_t nameEnd = xml.find('"', nameStart);
    const size_t valueStart = xml.find("value=\"", nameEnd) + 7;
    const size_t valueEnd = xml.find('"', valueStart);
    fields.emplace_back(xml.substr(nameStart, nameEnd - nameStart),
                        xml.substr(valueStart, valueEnd - valueStart));
    // Scanning resumes after the value, so an attribute value containing the field-name text is
    // never taken for a new field.
    at = valueEnd;
  }
  return fields;
}

// The value of the `occurrence`-th field called `name` (from 0).
std::string field(const std::vector<std::pair<std::string, std::string>>& fields,
                  const std::string& name, int occurrence = 0) {
  for (const auto& f : fields) {
    // The count is decremented on each match of name. For occurrence 1, the first match takes it
    // from 1 to 0 and is passed over, and the second match is returned.
    if (f.first == name && occurrence-- == 0) return f.second;
  }
  // A missing field is a non-fatal failure; the empty result lets the remaining checks run.
  ADD_FAILURE() << "GDAL lists no " << name;
  return std::string();
}

TEST_F(GdalWrittenFiles, SensrbRecordAsGdalParsesIt) {
  const std::string record =
      testsupport::readWholeFile(testsupport::sourcePath("fuzz/corpus/fuzz_sensrb/full"));
  ASSERT_FALSE(record.empty());
  const std::string path =
      make("sensrb", "EPSG:4326", "-117.25 32.5 -116.75 32.0", "-co \"TRE=SENSRB=" + record + "\"");
  const auto gdal = gdalSensrbFields(path);
  // Returns an empty list when GDAL's XML output has no SENSRB description, which ends the test
  // before any reading.
  if (gdal.empty()) GTEST_SKIP() << "this GDAL does not describe SENSRB";
  FileHeader f;
  auto h = readFirstImage(path, f);
  std::unique_ptr<Extension> extension(h->getExtension("SENSRB"));
  SENSRB* s = dynamic_cast<SENSRB*>(extension.get());
  ASSERT_NE(s, nullptr);
  // Numeric fields are parsed with atof and compared exactly, which relies on both readers taking
  // the same decimal text.
  const auto number = [&gdal](const char* name, int occurrence = 0) {
    return std::atof(field(gdal, name, occurrence).c_str());
  };
  EXPECT_EQ(s->generalData.sensor, field(gdal, "SENSOR"));
  EXPECT_EQ(s->generalData.platformURI, field(gdal, "PLATFORM_URI"));
  EXPECT_EQ(s->generalData.geodeticSystem, field(gdal, "GEODETIC_SYSTEM"));
  EXPECT_EQ(s->generalData.endTime, number("END_TIME"));
  EXPECT_EQ(s->generalData.generationTime, field(gdal, "GENERATION_TIME"));
  EXPECT_EQ(s->detection, field(gdal, "DETECTION"));
  EXPECT_EQ(s->columnDetectors, number("COLUMN_DETECTORS"));
  EXPECT_EQ(s->columnFieldOfView, number("COLUMN_FOV"));
  EXPECT_EQ(s->principalPointOffsetY, number("PRINCIPAL_POINT_OFFSET_Y"));
  EXPECT_EQ(s->radialDistort3, number("RADIAL_DISTORT_3"));
  EXPECT_EQ(s->affinityDistort2, number("AFFINITY_DISTORT_2"));
  EXPECT_EQ(s->imageFormationData.method, field(gdal, "METHOD"));
  EXPECT_EQ(s->imageFormationData.columnSet, number("COLUMN_SET"));
  ASSERT_EQ(s->imageFormationData.transformParameters.size(), 2u);
  // Index 1 is the second TRANSFORM_PARAM that GDAL lists, matching the second stored parameter.
  EXPECT_EQ(s->imageFormationData.transformParameters[1], number("TRANSFORM_PARAM", 1));
  EXPECT_EQ(s->referenceTime, number("REFERENCE_TIME"));
  EXPECT_EQ(s->longitudeOrY, number("LONGITUDE_OR_Y"));
  EXPECT_EQ(s->sensorZOffset, number("SENSOR_Z_OFFSET"));
  EXPECT_EQ(s->platformRoll, number("PLATFORM_ROLL"));
  EXPECT_EQ(s->unitVectors[8], number("ICZ_DOWN_OR_Z"));
  EXPECT_EQ(s->quaternion[3], number("ATTITUDE_Q4"));
  EXPECT_EQ(s->velocityEastOrY, number("VELOCITY_EAST_OR_Y"));
  ASSERT_EQ(s->pointDatasets.size(), 1u);
  EXPECT_EQ(s->pointDatasets[0].type, field(gdal, "POINT_SET_TYPE_MM"));
  EXPECT_EQ(s->pointDatasets[0].points[1].range, number("P_RANGE_NNN", 1));
  EXPECT_EQ(s->timeStampedDatasets[0].values[1].value, number("TIME_STAMP_VALUE_NNNN", 1));
  EXPECT_EQ(s->pixelReferencedDatasets[0].values[0].value, number("PIXEL_REFERENCE_VALUE_NNNN"));
  EXPECT_EQ(s->uncertainties[1].secondType, field(gdal, "UNCERTAINTY_SECOND_TYPE_NNN", 1));
  EXPECT_EQ(rightTrimmed(s->additionalParameters[0].values[0]),
            field(gdal, "PARAMETER_VALUE_NNNN", 0));

  // Standardised and written back, the record is still one GDAL reads, with
  // the converted values.
  s->standardize();
  s->updateDataField();
  const std::string rewritten = make("sensrb-si", "EPSG:4326", "-117.25 32.5 -116.75 32.0",
                                     "-co \"TRE=SENSRB=" + s->getText() + "\"");
  const auto again = gdalSensrbFields(rewritten);
  EXPECT_EQ(field(again, "LENGTH_UNIT"), "SI");
  EXPECT_EQ(field(again, "ANGULAR_UNIT"), "RAD");
  EXPECT_EQ(field(again, "CALIBRATION_UNIT"), "mm");
  // The converted values are expected in SI units. For example, the second time stamp is 30100 x
  // 0.3048 = 9174.48, and the row field of view is 10 degrees = 0.174533 radians.
  EXPECT_NEAR(std::atof(field(again, "ALTITUDE_OR_Z").c_str()), 9144.0, 1e-4);
  EXPECT_NEAR(std::atof(field(again, "ROW_FOV").c_str()), 10.0 * M_PI / 180.0, 1e-6);
  EXPECT_NEAR(std::atof(field(again, "TIME_STAMP_VALUE_NNNN", 1).c_str()), 30100.0 * 0.3048, 1e-4);
  EXPECT_EQ(field(again, "PARAMETER_VALUE_NNNN", 1), "abcdefg");
  // Standardising changes values only, so GDAL lists as many fields as for the original record.
  EXPECT_EQ(again.size(), gdal.size());
}

TEST(ImageHeaderCorpus, ReadsEveryImageOfEveryFile) {
  const bool haveGdal = testsupport::haveCommand("gdalinfo");
  int compared = 0;
  for (const std::string& path : testsupport::corpusFiles()) {
    SCOPED_TRACE(path);
    FileHeader fileHeader;
    fileHeader.read(path);
    const std::string file = testsupport::readWholeFile(path);
    // Each image subheader is followed by its data. The next subheader therefore starts LISH + LI
    // bytes later, which is how start advances at the end of the loop.
    long long start = fileHeader.hl;
    for (int i = 0; i < fileHeader.numi; ++i) {
      ImageHeader header;
      header.read(path, fileHeader, i);
      EXPECT_EQ(header.segmentLength, fileHeader.li[i]);
      // Images whose subheader would run past the end of the file are read but not compared byte
      // for byte.
      if (start + fileHeader.lish[i] <= static_cast<long long>(file.size())) {
        EXPECT_EQ(header.version, fileHeader.version);
        EXPECT_EQ(header.dataOffset, start + fileHeader.lish[i]);
        // Some writers pad the subheader beyond its last field (LISH counts
        // the padding): the fields are compared, the data start at LISH.
        const std::string written = fields(header);
        // The rewrite may be shorter than LISH, because padding beyond the last field counts in
        // LISH. It may never be longer, and a longer rewrite stops the whole test.
        ASSERT_LE(written.size(), static_cast<size_t>(fileHeader.lish[i]));
        EXPECT_TRUE(sameExceptBlankNumbers(file.substr(static_cast<size_t>(start), written.size()),
                                           written))
            << "image " << i;
        if (haveGdal) {
          const std::string dataset =
              fileHeader.numi == 1 ? path : "NITF_IM:" + std::to_string(i) + ":" + path;
          auto gdal = testsupport::gdalMetadata(dataset);
          // Images for which GDAL reports no metadata are not compared and not counted.
          if (!gdal[""].empty()) {
            expectFieldsAsGdal(header, gdal[""]);
            expectRecordsAsGdal(header, fileHeader, gdal["TRE"]);
            ++compared;
          }
        }
      }
      start += fileHeader.lish[i] + fileHeader.li[i];
    }
  }
  if (haveGdal) {
    // More than 10 compared images are required across the corpus, so that GDAL comparisons cannot
    // silently all be skipped.
    EXPECT_GT(compared, 10);
  }
}

}  // namespace
