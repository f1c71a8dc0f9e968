// Whole NITF files: the length fields kept by the adding operations, files
// written by writeFile as GDAL reads them, and every corpus file read and
// written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/GeoQuad.h"
#include "nitf/NITF.h"
#include "support/NitfBuilder.h"
#include "support/TestPaths.h"
#include "tre/BLOCKA.h"

namespace {

// An extension record with a given text.
class TextRecord : public Extension {
 public:
  // The declared length passed to Extension is always the text's size, so a record's length field
  // and its text cannot disagree.
  TextRecord(const std::string& tag, const std::string& text)
      : Extension(tag, static_cast<int>(text.size()), text) {}
  // Returns a new object the caller owns, rebuilt from the tag and text members, so its length is
  // derived again from the text.
  Extension* copy() override { return new TextRecord(tag, text); }
};

// A buffer of rows x cols x bands samples with a pattern that differs per
// band, row and column.
unsigned char* pattern(int rows, int cols, int bands) {
  // Allocated with new[] and handed to the caller; the product is taken in size_t so rows x cols x
  // bands cannot overflow int before the allocation.
  auto* pixels = new unsigned char[static_cast<size_t>(rows) * cols * bands];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      for (int b = 0; b < bands; ++b) {
        // Samples are interleaved by pixel, bands adjacent: with cols 700 and 3 bands, (r 1, c 2,
        // b 1) lands at (700 + 2) * 3 + 1 = 2107 and holds (7 + 6 + 85) & 0xff = 98.
        pixels[(static_cast<size_t>(r) * cols + c) * bands + b] =
            static_cast<unsigned char>((r * 7 + c * 3 + b * 85) & 0xff);
      }
    }
  }
  return pixels;
}

// writeFile prints a report on stdout; capturing it keeps test output quiet and returns the report
// so a test can search it for the lengths written.
std::string quietly(NITF& file, const std::string& path) {
  testing::internal::CaptureStdout();
  file.writeFile(path);
  return testing::internal::GetCapturedStdout();
}

// What GDAL reads from a file (see gdal_nitf_summary.py): one entry per line
// kind, the words after the kind.
struct GdalView {
  std::string folder;
  // Keyed by the line's first word; entries of one kind keep the order the script printed them, so
  // index i of all("image") is image i.
  std::multimap<std::string, std::vector<std::string>> facts;
  // Returns every entry of one kind in order, or an empty vector when the script printed none of
  // that kind.
  std::vector<std::vector<std::string>> all(const std::string& kind) const {
    std::vector<std::vector<std::string>> found;
    auto range = facts.equal_range(kind);
    for (auto it = range.first; it != range.second; ++it) found.push_back(it->second);
    return found;
  }
};

// With pixels set, the script gets a fourth argument; the tests then read image_N.raw and
// des_N.bin from the folder, so it is created first and its path is kept in the view.
GdalView gdalView(const std::string& path, const std::string& name, bool pixels = false) {
  GdalView view;
  view.folder = testsupport::scratchPath("gdal_" + name);
  testsupport::runCommand("mkdir -p '" + view.folder + "'");
  std::istringstream lines(testsupport::runCommand(
      "/usr/bin/python3 '" + testsupport::sourcePath("tests/nitf/gdal_nitf_summary.py") + "' '" +
      path + "' '" + view.folder + "'" + (pixels ? " pixels" : "") + " 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, word;
    words >> kind;
    std::vector<std::string> rest;
    // A record's text may hold blanks, so only the index and tag are split off as words; getline
    // takes the rest, and substr(1) drops the one blank left before it: "tre 1 TESTXA hello
    // record" gives {"1", "TESTXA", "hello record"}.
    if (kind == "tre") {
      // index, tag, then the text with its blanks.
      words >> word;
      rest.push_back(word);
      words >> word;
      rest.push_back(word);
      std::getline(words, word);
      rest.push_back(word.empty() ? word : word.substr(1));
    } else {
      while (words >> word) rest.push_back(word);
    }
    view.facts.emplace(kind, rest);
  }
  return view;
}

// Only gdalinfo is probed; tests that compare with GDAL skip when it is missing.
bool haveGdal() { return testsupport::haveCommand("gdalinfo"); }

// ---- Length fields kept by the adding operations ----

TEST(NITFFile, EmptyFileWritesTheDefaultHeaderOnly) {
  NITF file;
  EXPECT_FALSE(file.checkIfOpen());
  EXPECT_FALSE(file.checkImageNumber(0));
  const std::string path = testsupport::scratchPath("empty.ntf");
  quietly(file, path);
  const std::string bytes = testsupport::readWholeFile(path);
  // An empty file is 388 bytes of file header; bytes 342 to 359 hold the 12-digit file length and
  // the 6-digit header length, both 388.
  ASSERT_EQ(bytes.size(), 388u);
  EXPECT_EQ(bytes.substr(0, 9), "NITF02.10");
  EXPECT_EQ(bytes.substr(342, 18), "000000000388000388");
}

TEST(NITFFile, AddedImagesGrowTheTables) {
  struct Case {
    int rows, cols;
    IREP irep;
    int nbands, nbpr, nbpc, lish;
    // Expected data lengths are whole 512 x 512 blocks: 2 x 2 x 512 x 512 x 3 = 3145728 for the
    // RGB image, 512 x 512 = 262144 for 100 x 120, and 2 x 512 x 512 = 524288 for 512 rows by 513
    // columns.
    long long li;
  } cases[] = {
      {1000, 700, RGB, 3, 2, 2, 465, 3145728},
      {100, 120, MONO, 1, 1, 1, 439, 262144},
      {512, 513, MONO, 1, 2, 1, 439, 524288},
  };
  for (const Case& c : cases) {
    NITF file;
    // pattern needs the band count, which follows from the representation rather than from the
    // expected nbands.
    const int bands = c.irep == RGB ? 3 : 1;
    ASSERT_TRUE(file.addImageSubHeader(pattern(c.rows, c.cols, bands), ImageHeader::RAW, 0, c.rows,
                                       c.cols, c.irep));
    const ImageHeader& image = file.images.back();
    EXPECT_EQ(image.nbands, c.nbands);
    EXPECT_EQ(image.nbpr, c.nbpr);
    EXPECT_EQ(image.nbpc, c.nbpc);
    EXPECT_EQ(image.irepband[0], c.irep == RGB ? "R" : "M");
    EXPECT_EQ(image.isorce, "ZEL NITF");
    EXPECT_EQ(image.imode, 'B');
    EXPECT_EQ(image.icords, ' ');
    ASSERT_EQ(file.fileHeader.numi, 1);
    // The RGB subheader is 26 bytes longer than the mono one (465 against 439), 13 bytes for each
    // of the two extra bands.
    EXPECT_EQ(file.fileHeader.lish[0], c.lish);
    EXPECT_EQ(file.fileHeader.li[0], c.li);
    // 388 plus one 16-character image table entry (6 for LISH, 10 for LI).
    EXPECT_EQ(file.fileHeader.hl, 404);
    // The file length is the header plus one subheader and its data, e.g. 404 + 439 + 262144 for
    // the 100 x 120 image.
    EXPECT_EQ(file.fileHeader.fl, 388 + 16 + c.lish + c.li);
    EXPECT_TRUE(file.checkImageNumber(0));
    EXPECT_FALSE(file.checkImageNumber(1));
  }
}

TEST(NITFFile, RefusedImagesLeaveNothingBehind) {
  NITF file;
  // unique_ptr<unsigned char[]> releases pattern's new[] buffer with delete[].
  std::unique_ptr<unsigned char[]> pixels(pattern(10, 10, 3));
  EXPECT_FALSE(file.addImageSubHeader(pixels.get(), ImageHeader::JPEG, 0, 10, 10, RGB));
  EXPECT_FALSE(
      file.addImageSubHeader(pixels.get(), ImageHeader::RAW, 0, 10, 10, static_cast<IREP>(2)));
  // The third argument 299 is refused here, where 0 and 600 are taken elsewhere.
  EXPECT_FALSE(file.addImageSubHeader(pixels.get(), ImageHeader::RAW, 299, 10, 10, RGB));
  EXPECT_FALSE(file.addImageSubHeader(pixels.get(), ImageHeader::RAW, 0, 0, 10, MONO));
  EXPECT_FALSE(file.addImageSubHeader(nullptr, ImageHeader::RAW, 0, 10, 10, MONO));
  // Each refusal must leave the tables as a new object has them: no image, both lengths still 388.
  EXPECT_EQ(file.fileHeader.numi, 0);
  EXPECT_TRUE(file.images.empty());
  EXPECT_EQ(file.fileHeader.fl, 388);
  EXPECT_EQ(file.fileHeader.hl, 388);
}

TEST(NITFFile, ExtensionsCornersAndSegmentsGrowTheLengths) {
  NITF file;
  ASSERT_TRUE(file.addImageSubHeader(pattern(20, 30, 1), ImageHeader::RAW, 600, 20, 30, MONO));
  const long long fl = file.fileHeader.fl;
  const int lish = file.fileHeader.lish[0];

  // The first record adds 114 bytes and the second 111 (6 tag + 5 length + 100 text), so the first
  // also adds 3 bytes of its own.
  EXPECT_TRUE(file.addTreSegment(new TextRecord("TEST01", std::string(100, 'a')), 0));
  EXPECT_EQ(file.fileHeader.lish[0], lish + 114);
  EXPECT_EQ(file.fileHeader.fl, fl + 114);
  EXPECT_TRUE(file.addTreSegment(new TextRecord("TEST02", std::string(100, 'b')), 0));
  EXPECT_EQ(file.fileHeader.lish[0], lish + 225);
  EXPECT_EQ(file.fileHeader.fl, fl + 225);
  // Image index 1 does not exist, so the record is refused before any length changes.
  EXPECT_FALSE(file.addTreSegment(new TextRecord("TEST03", "x"), 1));  // no such image
  EXPECT_FALSE(file.addTreSegment(new TextRecord("HUGE", std::string(99990, 'c')), 0));
  // The refused oversized record leaves the subheader length where the two accepted records put
  // it.
  EXPECT_EQ(file.fileHeader.lish[0], lish + 225);

  // Four latitude/longitude pairs in the order the IGEOLO text lists them: upper left, upper
  // right, lower right, lower left.
  zel::GeoQuad corners(32.5, -117.25, 32.5, -116.75, 32.0, -116.75, 32.0, -117.25);
  // Format value 2 is refused and ICORDS stays blank, so nothing else about the subheader has
  // changed.
  EXPECT_FALSE(file.addIGEOLO(corners, static_cast<NITF::GEO_FORMAT>(2), 0));
  EXPECT_EQ(file.images[0].icords, ' ');
  EXPECT_TRUE(file.addIGEOLO(corners, NITF::DECIMAL, 0));
  EXPECT_EQ(file.images[0].icords, 'D');
  EXPECT_EQ(file.images[0].igeolo, "+32.500-117.250+32.500-116.750+32.000-116.750+32.000-117.250");
  // Turning ICORDS from blank to 'D' adds the 60-character IGEOLO text (four 15-character
  // corners): 285 - 225 = 60.
  EXPECT_EQ(file.fileHeader.lish[0], lish + 285);
  const zel::GeoQuad stored = file.getCorners(0);
  EXPECT_DOUBLE_EQ(stored.ur.getLat(), 32.5);
  EXPECT_DOUBLE_EQ(stored.ll.getLon(), -117.25);
  // A second call replaces the text; the subheader does not grow.
  EXPECT_TRUE(file.addIGEOLO(corners, NITF::GEOGRAPHIC, 0));
  EXPECT_EQ(file.images[0].icords, 'G');
  EXPECT_EQ(file.fileHeader.lish[0], lish + 285);
  EXPECT_EQ(file.fileHeader.fl, fl + 285);

  // Taken after the corners so that only the data extension's table entry is measured next.
  const int hl = file.fileHeader.hl;
  const std::string data(1000, 'd');
  EXPECT_TRUE(file.addDataExtensionSegment("TEST_DES", 1, data.data(), 1000));
  ASSERT_EQ(file.fileHeader.numdes, 1);
  EXPECT_EQ(file.fileHeader.ldsh[0], 200);
  EXPECT_EQ(file.fileHeader.ld[0], 1000);
  // One table entry of 13 characters for the new segment's subheader and data lengths.
  EXPECT_EQ(file.fileHeader.hl, hl + 13);
  // The file grows by the 200-byte subheader, the 1000 data bytes and the 13-character table
  // entry: 1213.
  EXPECT_EQ(file.fileHeader.fl, fl + 285 + 1213);
  EXPECT_FALSE(file.addDataExtensionSegment("BAD", 1, nullptr, 10));
  EXPECT_FALSE(file.addDataExtensionSegment("BAD", 1, data.data(), -1));
  // Null data and a negative length are both refused without adding a second segment.
  EXPECT_EQ(file.fileHeader.numdes, 1);
}

TEST(NITFFile, CornersOfMissingImagesAreZero) {
  NITF file;
  // With no image 0, getCorners gives a quad whose every coordinate is 0.
  zel::GeoQuad none = file.getCorners(0);
  EXPECT_EQ(none.ul.getLat(), 0.0);
  EXPECT_EQ(none.lr.getLon(), 0.0);
}

// ---- Written files ----

// A file with an RGB and a MONO image, records, corners in both forms and
// two data extension segments.
struct BuiltFile {
  NITF file;
  // A copy of each image's pixels, kept so the bytes GDAL extracts can be compared with what was
  // given.
  std::vector<std::string> pixels;
  std::string blockaText;
  // The explicit length 20 keeps the embedded NUL and the literal's terminating NUL: 19 visible
  // characters plus it.
  std::string desData = std::string("payload\0with\xff bytes", 20);

  BuiltFile() {
    // Rows, columns and bands of each image: a 3-band RGB image and a 1-band MONO image whose row
    // count is not a multiple of any block size used above.
    const int sizes[2][3] = {{1000, 700, 3}, {37, 600, 1}};
    for (const auto& size : sizes) {
      unsigned char* buffer = pattern(size[0], size[1], size[2]);
      pixels.emplace_back(reinterpret_cast<char*>(buffer),
                          static_cast<size_t>(size[0]) * size[1] * size[2]);
      file.addImageSubHeader(buffer, ImageHeader::RAW, 0, size[0], size[1],
                             size[2] == 3 ? RGB : MONO);
    }
    zel::GeoQuad first(32.5, -117.25, 32.5, -116.75, 32.0, -116.75, 32.0, -117.25);
    zel::GeoQuad second(-33.5, 151.0, -33.5, 151.5, -34.0, 151.5, -34.0, 151.0);
    file.addIGEOLO(first, NITF::DECIMAL, 0);
    file.addIGEOLO(second, NITF::GEOGRAPHIC, 1);
    auto* blocka = new BLOCKA(1000, first);
    // The text is taken before the record is handed to addTreSegment, so the comparison does not
    // depend on the object afterwards.
    blockaText = blocka->getText();
    file.addTreSegment(blocka, 0);
    file.addTreSegment(new TextRecord("TESTXA", "hello record"), 1);
    // The length comes from desData.size(), so all 20 bytes, the NULs and 0xff included, are
    // stored.
    file.addDataExtensionSegment("TEST_DES", 1, desData.data(), static_cast<int>(desData.size()));
    file.addDataExtensionSegment("SECOND", 2, "abc", 3);
  }
};

TEST(NITFFile, WrittenFileHoldsWhatItsLengthsSay) {
  BuiltFile built;
  const long long fl = built.file.fileHeader.fl;
  const std::string path = testsupport::scratchPath("built.ntf");
  const std::string report = quietly(built.file, path);
  // The report printed while writing names each data extension's subheader and data lengths; the
  // first segment must show 200 and 20.
  EXPECT_NE(report.find("DESHeader Length: 200\nDESData Length: 20\n"), std::string::npos);
  const std::string bytes = testsupport::readWholeFile(path);
  EXPECT_EQ(static_cast<long long>(bytes.size()), fl);
  // Writing must not change the file length the adding operations computed.
  EXPECT_EQ(built.file.fileHeader.fl, fl);  // the adding operations had it right

  NITF read(path);
  EXPECT_EQ(read.getFilename(), path);
  ASSERT_EQ(read.images.size(), 2u);
  ASSERT_EQ(read.dataExtensions.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(read.fileHeader.lish[i], built.file.fileHeader.lish[i]);
    EXPECT_EQ(read.fileHeader.li[i], built.file.fileHeader.li[i]);
  }
  EXPECT_EQ(read.images[0].ncols, 700);
  EXPECT_EQ(read.images[1].igeolo, built.file.images[1].igeolo);
  const zel::GeoQuad corners = read.getCorners(0);
  EXPECT_DOUBLE_EQ(corners.ul.getLat(), 32.5);
  EXPECT_DOUBLE_EQ(corners.lr.getLon(), -116.75);
  // The record is stored as its tag, a 5-digit length and the text: "hello record" has 12
  // characters.
  EXPECT_EQ(read.images[1].ixshd, "TESTXA00012hello record");
  EXPECT_EQ(std::string(read.dataExtensions[0].data, 20), built.desData);
  EXPECT_EQ(read.dataExtensions[1].desver, 2);

  // Written back without reading the pixels: the same bytes.
  const std::string copyPath = testsupport::scratchPath("built_copy.ntf");
  quietly(read, copyPath);
  // A file that is read and written back without its pixels being read must reproduce the written
  // bytes exactly.
  EXPECT_EQ(testsupport::readWholeFile(copyPath), bytes);
}

TEST(NITFFile, WrittenFileAsGdalReadsIt) {
  if (!haveGdal()) GTEST_SKIP() << "gdalinfo not installed";
  BuiltFile built;
  const std::string path = testsupport::scratchPath("built_gdal.ntf");
  quietly(built.file, path);
  const GdalView gdal = gdalView(path, "built", true);

  // One "images" line whose first word is the image count.
  ASSERT_EQ(gdal.all("images").size(), 1u);
  EXPECT_EQ(gdal.all("images")[0][0], "2");
  const auto images = gdal.all("image");
  ASSERT_EQ(images.size(), 2u);
  // Words of an image line: 1 is the column count, 2 the row count, 3 the band count.
  EXPECT_EQ(images[0][1], "700");
  EXPECT_EQ(images[0][2], "1000");
  EXPECT_EQ(images[0][3], "3");
  EXPECT_EQ(images[1][1], "600");
  EXPECT_EQ(images[1][2], "37");
  EXPECT_EQ(images[1][3], "1");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(testsupport::readWholeFile(gdal.folder + "/image_" + std::to_string(i) + ".raw"),
              built.pixels[static_cast<size_t>(i)])
        << "pixels of image " << i;
  }

  const auto igeolo = gdal.all("igeolo");
  ASSERT_EQ(igeolo.size(), 2u);
  EXPECT_EQ(igeolo[0][1], "D");
  EXPECT_EQ(igeolo[0][2], "+32.500-117.250+32.500-116.750+32.000-116.750+32.000-117.250");
  EXPECT_EQ(igeolo[1][1], "G");
  // Geographic corners in degrees, minutes and seconds: -33.5 is 33 degrees 30 minutes 00 seconds
  // south, "333000S".
  EXPECT_EQ(igeolo[1][2], "333000S1510000E333000S1513000E340000S1513000E340000S1510000E");
  // GDAL's georeferencing from those corners: the upper left corner of the
  // upper left pixel and the pixel size of a north-up image.
  const auto transforms = gdal.all("geotransform");
  ASSERT_EQ(transforms.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const double west = i == 0 ? -117.25 : 151.0, east = i == 0 ? -116.75 : 151.5;
    const double north = i == 0 ? 32.5 : -33.5, south = i == 0 ? 32.0 : -34.0;
    const double cols = i == 0 ? 700 : 600, rows = i == 0 ? 1000 : 37;
    const std::vector<std::string>& t = transforms[i];
    // The index and six coefficients; t[1] and t[4] are the origin's x and y, t[2] the pixel width
    // and t[6] the pixel height.
    ASSERT_EQ(t.size(), 7u);
    // Each bound is allowed one pixel of slack; for image 0 a pixel is 0.5 / 700 of a degree wide,
    // about 0.000714.
    EXPECT_NEAR(std::stod(t[1]) + std::stod(t[2]) * cols, east, 1e-9 + (east - west) / cols);
    EXPECT_NEAR(std::stod(t[1]), west, (east - west) / cols);
    EXPECT_NEAR(std::stod(t[4]), north, (north - south) / rows);
    EXPECT_NEAR(std::stod(t[4]) + std::stod(t[6]) * rows, south, (north - south) / rows);
  }

  std::map<std::string, std::string> tres;
  // Keyed by image index and tag so that records with the same tag on different images stay apart.
  for (const auto& tre : gdal.all("tre")) tres[tre[0] + " " + tre[1]] = tre[2];
  EXPECT_EQ(tres["0 BLOCKA"], built.blockaText);
  EXPECT_EQ(tres["1 TESTXA"], "hello record");

  const auto des = gdal.all("des");
  ASSERT_EQ(des.size(), 2u);
  EXPECT_EQ(des[0][1], "TEST_DES");
  // Word 2 is the two-digit version and word 3 the four-digit subheader length, zero here.
  EXPECT_EQ(des[0][2], "01");
  EXPECT_EQ(des[0][3], "0000");
  EXPECT_EQ(testsupport::readWholeFile(gdal.folder + "/des_0.bin"), built.desData);
  EXPECT_EQ(des[1][1], "SECOND");
  EXPECT_EQ(des[1][2], "02");
  EXPECT_EQ(testsupport::readWholeFile(gdal.folder + "/des_1.bin"), "abc");
}

// Segments that are not written (graphics, texts, header data) leave the
// header lengths of the written file consistent all the same.
TEST(NITFFile, WritingBackDropsUnwrittenSegmentsFromTheLengths) {
  testsupport::NitfFile source;
  testsupport::ImageSegment image;
  image.data = std::string(100 * 120, 'p');
  source.images.push_back(image);
  source.graphics.push_back("graphic");
  source.texts.push_back("a text segment");
  source.userHeaderData = "user data";
  source.dataExtensions = {{"KEPT", "shf", "des bytes"}};
  const std::string path = testsupport::scratchPath("with_texts.ntf");
  // The file is built by the test builder because the graphics, texts and header data it holds
  // cannot be added through NITF.
  testsupport::writeWholeFile(path, testsupport::buildNitf(source));

  NITF file(path);
  ASSERT_EQ(file.fileHeader.numt, 1);
  ASSERT_EQ(file.dataExtensions.size(), 1u);
  const std::string copyPath = testsupport::scratchPath("with_texts_copy.ntf");
  quietly(file, copyPath);
  const std::string bytes = testsupport::readWholeFile(copyPath);
  EXPECT_EQ(static_cast<long long>(bytes.size()), file.fileHeader.fl);

  NITF copy(copyPath);
  EXPECT_EQ(copy.fileHeader.fl, static_cast<long long>(bytes.size()));
  EXPECT_EQ(copy.fileHeader.numt, 0);
  EXPECT_EQ(copy.fileHeader.nums, 0);
  EXPECT_EQ(copy.fileHeader.udhdl, 0);
  // Only one image entry (16) and one data extension entry (13) are left in the header; the
  // graphic, text and header data entries are gone.
  EXPECT_EQ(copy.fileHeader.hl, 388 + 16 + 13);
  ASSERT_EQ(copy.dataExtensions.size(), 1u);
  EXPECT_EQ(copy.dataExtensions[0].desshf, "shf");
  EXPECT_EQ(std::string(copy.dataExtensions[0].data), "des bytes");
  // The data extension's bytes are the last in the file, so nothing dropped was written after
  // them.
  EXPECT_EQ(bytes.substr(bytes.size() - 9), "des bytes");
}

// A NITF 2.0 file keeps its layout, also for a data extension segment added
// to it (MIL-STD-2500A security fields).
TEST(NITFFile, SegmentAddedToANitf20FileTakesThe20Layout) {
  NITF file(testsupport::corpusPath("jitc20_U_1034A.NTF"));
  // version 0 is the 2.0 layout this test expects of the corpus file.
  ASSERT_EQ(file.fileHeader.version, 0);
  ASSERT_TRUE(file.addDataExtensionSegment("MYDES", 1, "abc", 3));
  EXPECT_EQ(file.dataExtensions[0].version, 0);
  const std::string path = testsupport::scratchPath("nitf20_des.ntf");
  quietly(file, path);
  const std::string bytes = testsupport::readWholeFile(path);
  ASSERT_EQ(static_cast<long long>(bytes.size()), file.fileHeader.fl);
  // DE, DESTAG, DESVER, DESCLAS, 40 + 40 + 40 + 20 + 20 security
  // characters, DESDWNG, DESSHL, then the data.
  const std::string segment = bytes.substr(bytes.size() - 203);
  // The tag is padded with blanks to 25 characters, followed by version 01 and classification U.
  EXPECT_EQ(segment.substr(0, 30), "DEMYDES                    01U");
  EXPECT_EQ(segment.substr(190, 13), std::string(6, ' ') + "0000abc");

  NITF copy(path);
  ASSERT_EQ(copy.dataExtensions.size(), 1u);
  EXPECT_EQ(copy.dataExtensions[0].desid, "MYDES" + std::string(20, ' '));
  EXPECT_EQ(std::string(copy.dataExtensions[0].data), "abc");

  if (!haveGdal()) GTEST_SKIP() << "gdalinfo not installed";
  const GdalView gdal = gdalView(path, "nitf20_des");
  const auto des = gdal.all("des");
  ASSERT_EQ(des.size(), 1u);
  EXPECT_EQ(des[0][1], "MYDES");
  EXPECT_EQ(testsupport::readWholeFile(gdal.folder + "/des_0.bin"), "abc");
  // Adding the segment must not change how GDAL reads the file's images.
  EXPECT_EQ(gdal.all("image"),
            gdalView(testsupport::corpusPath("jitc20_U_1034A.NTF"), "nitf20_source").all("image"));
}

TEST(NITFFile, ChippedSegmentBlocksWriting) {
  NITF file;
  ASSERT_TRUE(file.addImageSubHeader(pattern(8, 8, 1), ImageHeader::RAW, 0, 8, 8, MONO));
  // With chippedData set, writeFile must leave the target as it was; the file is first filled with
  // "before" so any write would show.
  file.images[0].chippedData = true;
  const std::string path = testsupport::scratchPath("chipped.ntf");
  testsupport::writeWholeFile(path, "before");
  quietly(file, path);
  EXPECT_EQ(testsupport::readWholeFile(path), "before");
}

TEST(NITFFile, UnopenablePathLeavesTheObjectEmpty) {
  NITF file(testsupport::scratchPath("does/not/exist.ntf"));
  EXPECT_FALSE(file.checkIfOpen());
  // A path that cannot be opened leaves the defaults of a new object: no images and a 388-byte
  // file length.
  EXPECT_EQ(file.fileHeader.numi, 0);
  EXPECT_EQ(file.fileHeader.fl, 388);
}

// ---- The corpus ----

// A subheader as written, with where its data start.
std::string imageSummary(ImageHeader& image) {
  std::ostringstream out;
  image.writeFields(&out);
  // Two readings agree only if the subheader writes the same fields, its data start at the same
  // offset and it names the same path.
  return out.str() + "|" + std::to_string(image.dataOffset) + "|" + image.path;
}

std::string extensionSummary(DESHeader& segment) {
  std::ostringstream out;
  segment.writeSubheader(&out);
  const int length = segment.getDESLength();
  // A negative length counts as no data, so no range is built from a negative count.
  return out.str() + "|" + std::string(segment.data, segment.data + (length > 0 ? length : 0));
}

// Four images whose length table steps back: image 1 starts inside image 0's
// data, images 2 and 3 before the start of the file.
std::string fileWithNegativeImageLengths() {
  testsupport::NitfFile file;
  file.images.resize(4);
  for (testsupport::ImageSegment& image : file.images) image.data = std::string(100, 'x');
  file.dataExtensions.push_back({"TEST_DES", "", "payload"});
  std::string bytes = testsupport::buildNitf(file);
  const std::string lish = testsupport::numberField(
      static_cast<long long>(testsupport::imageSubheader(file.images[0]).size()), 6);
  const std::string entry = lish + testsupport::numberField(100, 10);
  // NUMI "004" followed by the first two identical entries locates the image length table in the
  // header.
  const size_t table = bytes.find("004" + entry + entry);
  // Image 0's LI field; '/' is one below '0', so in the hundreds place it makes -100.
  bytes.replace(table + 3 + 6, 10, "0000000/00");  // '/' is digit -1: -100
  // Image 1's LI field is set to -999999999.
  bytes.replace(table + 3 + 16 + 6, 10, "-999999999");
  return bytes;
}

// Three images; image 1's length steps back so that image 2 starts where
// image 0 does, and the file ends inside image 1's subheader.
std::string fileEndingInASegmentThatStepsBack() {
  testsupport::NitfFile file;
  file.images.resize(3);
  for (testsupport::ImageSegment& image : file.images) image.data = std::string(100, 'x');
  std::string bytes = testsupport::buildNitf(file);
  const std::string subheader = testsupport::imageSubheader(file.images[0]);
  const std::string entry = testsupport::numberField(static_cast<long long>(subheader.size()), 6) +
                            testsupport::numberField(100, 10);
  const size_t table = bytes.find("003" + entry + entry + entry);
  // Image 1's length -(2 LISH + 100), which takes image 2 back to image 0's
  // start: '/' is digit -1, so "00000/dddd" is dddd - 10000.
  const long long back = 2 * static_cast<long long>(subheader.size()) + 100;
  // For L = 439, back is 978 and the field is "00000/9022", read as -10000 + 9022 = -978; the
  // 4-digit field holds back only up to 10000.
  bytes.replace(table + 3 + 16 + 6, 10, "00000/" + testsupport::numberField(10000 - back, 4));
  // All subheaders are identical, so the second match is image 1's subheader; the file is cut 100
  // bytes into it.
  const size_t second = bytes.find(subheader, bytes.find(subheader) + 1);
  return bytes.substr(0, second + 100);
}

// Reading a whole file (one walk) gives every segment as reading it alone
// does: on the corpus files whole and cut short in the middle of their
// segments, and on length tables that step back.
TEST(NITFFile, WholeFileReadsEachSegmentAsReadingItAlone) {
  const std::string stepsBack = testsupport::scratchPath("steps-back.ntf");
  testsupport::writeWholeFile(stepsBack, fileWithNegativeImageLengths());
  {
    NITF file(stepsBack);
    ASSERT_EQ(file.images.size(), 4u);
    EXPECT_EQ(file.fileHeader.li[0], -100);
    EXPECT_GT(file.images[1].dataOffset, 0);
    // Image 1's data start is still found, but the walk stops before image 2, which keeps -1.
    EXPECT_EQ(file.images[2].dataOffset, -1);  // the walk failed before it
    EXPECT_EQ(file.dataExtensions.size(), 1u);
  }
  const std::string endsInside = testsupport::scratchPath("ends-inside.ntf");
  testsupport::writeWholeFile(endsInside, fileEndingInASegmentThatStepsBack());
  {
    NITF file(endsInside);
    ASSERT_EQ(file.images.size(), 3u);
    ASSERT_LT(file.fileHeader.li[1], 0);
    EXPECT_EQ(file.images[2].im, "IM");  // read again, after image 1 fell short
  }
  std::vector<std::string> files = testsupport::corpusFiles();
  files.push_back(stepsBack);
  files.push_back(endsInside);
  for (const std::string& original : files) {
    const std::string bytes = testsupport::readWholeFile(original);
    const std::string cutPath = testsupport::scratchPath("cut.ntf");
    // Every file is also cut to two thirds of its bytes so that reading stops in the middle of
    // some segment.
    testsupport::writeWholeFile(cutPath, bytes.substr(0, bytes.size() * 2 / 3));
    for (const std::string& path : {original, cutPath}) {
      SCOPED_TRACE(path);
      NITF file(path);
      // A negative NUMI must give no images rather than a negative count.
      ASSERT_EQ(file.images.size(), static_cast<size_t>(std::max(file.fileHeader.numi, 0)));
      for (int i = 0; i < file.fileHeader.numi; ++i) {
        ImageHeader alone;
        // Reads image i alone from the file header's table, to compare with what the whole-file
        // walk gave.
        alone.read(path, file.fileHeader, i);
        EXPECT_EQ(imageSummary(file.images[static_cast<size_t>(i)]), imageSummary(alone)) << i;
      }
      for (int j = 0; j < file.fileHeader.numdes; ++j) {
        DESHeader alone;
        alone.read(path, file.fileHeader, j);
        EXPECT_EQ(extensionSummary(file.dataExtensions[static_cast<size_t>(j)]),
                  extensionSummary(alone))
            << j;
      }
    }
  }
}

// Every corpus file is read with the segments GDAL reports, and written back
// (pixels never read) to a file GDAL reads with the same images and pixels.
TEST(NITFFile, CorpusFilesReadAndWrittenBack) {
  if (!haveGdal()) GTEST_SKIP() << "gdalinfo not installed";
  for (const std::string& path : testsupport::corpusFiles()) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    SCOPED_TRACE(name);
    NITF file(path);
    const GdalView original = gdalView(path, name);
    const auto images = original.all("image");
    // A file GDAL does not open has no "images" line and is skipped.
    if (original.all("images").empty()) continue;  // GDAL does not open it
    EXPECT_EQ(static_cast<int>(file.images.size()), file.fileHeader.numi);
    EXPECT_EQ(file.images.size(), images.size());
    for (size_t i = 0; i < images.size() && i < file.images.size(); ++i) {
      EXPECT_EQ(std::to_string(file.images[i].ncols), images[i][1]);
      EXPECT_EQ(std::to_string(file.images[i].nrows), images[i][2]);
    }
    const auto des = original.all("des");
    ASSERT_EQ(file.dataExtensions.size(), des.size());
    for (size_t j = 0; j < des.size(); ++j) {
      // The version and subheader length GDAL reports for each data extension must match what was
      // read.
      EXPECT_EQ(file.dataExtensions[j].desver, std::stoi(des[j][2]));
      EXPECT_EQ(file.dataExtensions[j].desshl, std::stoi(des[j][3]));
    }

    const std::string copyPath = testsupport::scratchPath("copy_" + name);
    quietly(file, copyPath);
    // The written file holds exactly the length its header states.
    EXPECT_EQ(static_cast<long long>(testsupport::readWholeFile(copyPath).size()),
              file.fileHeader.fl);
    const GdalView copy = gdalView(copyPath, "copy_" + name);
    const auto copiedImages = copy.all("image");
    ASSERT_EQ(copiedImages.size(), images.size());
    for (size_t i = 0; i < images.size(); ++i) {
      // Pixels GDAL cannot read in the original (data missing) are not
      // compared.
      if (images[i][4].find('x') != std::string::npos) continue;
      // Vector-quantised tables are found through offsets from the start
      // of the file (RPFIMG), which the written file header, without the
      // original's user-defined header data, moves: only the sizes compare.
      const std::string& ic = file.images[i].ic;
      // For C4 and M4 only the first four words, the index and sizes, are compared.
      if (ic == "C4" || ic == "M4") {
        EXPECT_EQ(std::vector<std::string>(copiedImages[i].begin(), copiedImages[i].begin() + 4),
                  std::vector<std::string>(images[i].begin(), images[i].begin() + 4));
        continue;
      }
      EXPECT_EQ(copiedImages[i], images[i]) << "image " << i;
    }
    EXPECT_EQ(copy.all("des"), des);
  }
}

}  // namespace
