// The vuziza tool as a person or a script meets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "nitf/ImageHeader.h"
#include "support/SparseImage.h"
#include "support/SyntheticProduct.h"
#include "support/TestPaths.h"

namespace {

struct ToolRun {
  int status = 0;
  std::string out;
  std::string err;
};

// Scratch files of one run: tests run in parallel processes, so each run's
// names carry the process id and a count.
std::string runFile(const char* suffix) {
  static int runs = 0;
  return testsupport::scratchPath("tool-" + std::to_string(getpid()) + "-" +
                                  std::to_string(runs++) + suffix);
}

ToolRun vuziza(const std::string& arguments, const std::string& input = "") {
  const std::string out = runFile(".out");
  const std::string err = runFile(".err");
  std::string command = std::string(VUZIZA_TOOL) + " " + arguments + " >" + out + " 2>" + err;
  if (!input.empty()) {
    const std::string in = runFile(".in");
    testsupport::writeWholeFile(in, input);
    command += " <" + in;
  } else {
    command += " </dev/null";
  }
  const int status = std::system(command.c_str());
  return {WEXITSTATUS(status), testsupport::readWholeFile(out), testsupport::readWholeFile(err)};
}

const std::string SAMPLE = testsupport::sourcePath("data/sample/sample-product.ntf");

// "key: value" of a plain-text listing.
double valueOf(const std::string& listing, const std::string& key) {
  const size_t at = listing.find(key + ": ");
  if (at == std::string::npos) return NAN;
  return std::stod(listing.substr(at + key.size() + 2));
}

struct Truth {
  double x, y, lat, lon, elevation;
};

std::vector<Truth> sampleTruth() {
  std::ifstream in(testsupport::sourcePath("data/sample/sample-product.truth"));
  std::vector<Truth> points;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Truth t{};
    fields >> t.x >> t.y >> t.lat >> t.lon >> t.elevation;
    points.push_back(t);
  }
  return points;
}

TEST(Tool, EverySubcommandExplainsItself) {
  for (const char* name :
       {"info", "i2g", "g2i", "value", "height", "chip", "quicklook", "make-product"}) {
    const ToolRun run = vuziza(std::string(name) + " --help");
    EXPECT_EQ(run.status, 0) << name;
    EXPECT_EQ(run.out.rfind(std::string("usage: vuziza ") + name, 0), 0u) << run.out;
  }
  const ToolRun overview = vuziza("--help");
  EXPECT_EQ(overview.status, 0);
  EXPECT_NE(overview.out.find("make-product"), std::string::npos);
  EXPECT_NE(vuziza("").status, 0);
  EXPECT_NE(vuziza("frobnicate").status, 0);
}

// One command line, what it reads on standard input, and what it must answer.
struct Case {
  std::string arguments;
  std::string input;
  int status;
  std::string out;  // a part of standard output ("" when any)
  std::string err;  // a part of standard error ("" when none is expected)
};

// A copy of the sample product whose ICHIPB output corners are all 0: its
// chip mapping cannot be solved.
std::string singularChipProduct() {
  std::string bytes = testsupport::readWholeFile(SAMPLE);
  const size_t at = bytes.find("ICHIPB00224");
  for (size_t i = at + 11 + 16; i < at + 11 + 16 + 8 * 12; i += 12)
    bytes.replace(i, 12, "00000000.000");
  const std::string path = runFile("-singular.ntf");
  testsupport::writeWholeFile(path, bytes);
  return path;
}

void checkCase(const Case& c) {
  SCOPED_TRACE(c.arguments + " <<< " + c.input);
  const ToolRun run = vuziza(c.arguments, c.input);
  EXPECT_EQ(run.status, c.status) << run.err;
  if (!c.out.empty()) {
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
  }
  if (c.err.empty()) {
    EXPECT_TRUE(run.err.empty()) << run.err;
    return;
  }
  EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  EXPECT_EQ(run.err.rfind("vuziza", 0), 0u) << run.err;
  if (c.input.empty()) {
    // A command-line request that fails says so in one line and prints nothing else.
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

TEST(Tool, BadInputGivesOneLineAndAFailureStatus) {
  const std::string text = runFile("-not-nitf.txt");
  testsupport::writeWholeFile(text, "hello, this is not a NITF file\n");
  const std::string notProduct = testsupport::corpusPath("jitc21_i_3001a.ntf");
  const std::string directory = testsupport::sourcePath("data");
  // Exit 2: the command line or the input cannot be understood.
  const Case usage[] = {
      {"frobnicate", "", 2, "", "unknown subcommand"},
      {"i2g " + SAMPLE + " 1 abc", "", 2, "", "Y is not a number: \"abc\""},
      {"i2g " + SAMPLE + " 0x10 1", "", 2, "", "X is not a number: \"0x10\""},
      {"i2g " + SAMPLE + " 1 inf", "", 2, "", "not a number"},
      {"i2g " + SAMPLE + " 1", "", 2, "", "expected FILE [X Y]"},
      {"i2g " + SAMPLE + " 1 1 --height", "", 2, "", "--height needs 1 value"},
      {"i2g " + SAMPLE + " 1 1 --frobnicate", "", 2, "", "unknown option --frobnicate"},
      {"i2g", "", 2, "", "missing FILE"},
      {"g2i " + SAMPLE + " 95 0 0", "", 2, "", "LAT must lie in [-90, 90]"},
      {"g2i " + SAMPLE + " 35", "", 2, "", "wrong number of arguments"},
      {"height " + SAMPLE + " --base 1 1", "", 2, "", "give exactly two of"},
      {"chip " + SAMPLE + " 0 0 0 10 " + runFile("-x.jpg"), "", 2, "", "W and H must be"},
      {"chip " + SAMPLE + " 0 0 10", "", 2, "", "expected FILE X Y W H OUT.jpg"},
      {"quicklook " + SAMPLE + " " + runFile("-q.jpg") + " --size 3", "", 2, "", "PIXELS"},
      {"value " + SAMPLE + " 1", "", 2, "", "expected FILE X Y"},
      {"value " + SAMPLE + " --ground 35", "", 2, "", "expected FILE --ground LAT LON [H]"},
      {"info", "", 2, "", "expected one FILE"},
      {"make-product " + runFile("-p.ntf") + " --form 3", "", 2, "", "the form is 1 or 2"},
  };
  // Exit 1: understood, but the file or the point cannot be answered.
  const Case failures[] = {
      {"i2g /no/such/file.ntf 1 1", "", 1, "", "cannot open /no/such/file.ntf"},
      {"i2g " + text + " 1 1", "", 1, "", "is not a NITF file"},
      {"i2g " + notProduct + " 1 1", "", 1, "", "is not a product"},
      {"i2g " + SAMPLE + " 5000 1", "", 1, "", "outside the image of 512 x 512 pixels"},
      {"i2g " + singularChipProduct() + " 10 10 --json", "", 1, "", ""},
      {"info /no/such/file.ntf", "", 1, "", "cannot open"},
      {"info " + directory, "", 1, "", "is a directory, not a file"},
      {"info " + text + " --json", "", 1, "", "is not a NITF file"},
      {"chip " + SAMPLE + " 0 0 4 4 /no/such/dir/x.jpg", "", 1, "", "cannot write"},
      {"chip " + SAMPLE + " 0 0 4 4 " + runFile("-c.jpg") + " --image 2", "", 1, "",
       "has 1 image segment(s)"},
      {"value " + SAMPLE + " 600 1", "", 1, "", "outside the image"},
      {"value " + SAMPLE + " --ground 36 -117 300", "", 1, "", "outside the image"},
      {"value " + notProduct + " --ground 36 -117", "", 1, "", "is not a product"},
  };
  for (const Case& c : usage) checkCase(c);
  const ToolRun bare = vuziza("");
  EXPECT_EQ(bare.status, 2);
  EXPECT_TRUE(bare.out.empty());
  EXPECT_EQ(bare.err.rfind("usage: vuziza", 0), 0u) << bare.err;
  for (const Case& c : failures) {
    if (!c.err.empty()) {
      checkCase(c);
      continue;
    }
    // The singular chip mapping: whatever the library says about it stays
    // off standard output, which holds JSON or nothing.
    const ToolRun run = vuziza(c.arguments);
    EXPECT_TRUE(run.out.empty() || run.out.rfind("{\"x\": ", 0) == 0) << run.out;
    EXPECT_EQ(run.out.find("Newmat"), std::string::npos) << run.out;
  }
}

// A copy of the sample product cut short inside its image data.
std::string shortProduct() {
  const std::string path = runFile("-short.ntf");
  testsupport::writeWholeFile(path, testsupport::readWholeFile(SAMPLE).substr(0, 100000));
  return path;
}

TEST(Tool, AnswersAndTheirExactText) {
  const std::string cut = shortProduct();
  const Case cases[] = {
      {"info " + cut, "", 0, "file length (FL): 265912\nfile size: 100000\ntruncated: yes\n", ""},
      {"info " + cut, "", 0, "warning: the file holds 100000 bytes, fewer than the 265912", ""},
      {"info " + cut + " --json", "", 0,
       "\"fileLength\": 265912, \"fileSize\": 100000, \"truncated\": true", ""},
      {"quicklook " + SAMPLE + " " + runFile("-q.jpg") + " --size 128 --json", "", 0,
       "\"quicklookSize\": [128, 128], \"stretch\": [97, 144]", ""},
      {"quicklook " + SAMPLE + " " + runFile("-q.jpg") + " --size 128 --json", "", 0,
       "\"northAngle\": 0.0, \"pictureSize\": [230, 176]", ""},
      {"quicklook " + SAMPLE + " " + runFile("-q.jpg") + " --no-posts", "", 0,
       "north (degrees clockwise from up): 0.0\n", ""},
      {"--version", "", 0, "vuziza " VUZIZA_VERSION_TEXT, ""},
      {"--help", "", 0, "exit status: 0 success, 1 failure", ""},
      {"i2g --help", "", 0, "X Y LATITUDE LONGITUDE ELEVATION CE90 LE90", ""},
      {"i2g --help", "", 0, "JSON Lines", ""},
      {"g2i --help", "", 0, "LATITUDE LONGITUDE ELEVATION X Y inside|outside", ""},
      {"info " + SAMPLE + " -json", "", 0, "\"size\": [512, 512]", ""},
      {"info " + SAMPLE + " --json", "", 0, "\"elevationSegments\": [{", ""},
      {"info " + SAMPLE + " --json", "", 0, "\"postCount\": 676", ""},
      {"info " + SAMPLE + " --json", "", 0, "\"wgs84Extent\": {\"type\": \"Polygon\"", ""},
      {"info " + SAMPLE + " --json", "", 0, "\"ichipb\": {\"xfrmFlag\": 0", ""},
      {"info " + SAMPLE + " --json", "", 0, "\"lineOff\": 2000", ""},
      {"info " + SAMPLE, "", 0, "file: " + SAMPLE + "\nversion: NITF02.10\n", ""},
      {"info " + SAMPLE, "", 0, "  size: 512 x 512 (columns x rows)\n", ""},
      {"info " + SAMPLE, "", 0, "elevation segment 1:\n  label: \n  posts: 676\n", ""},
      {"info " + SAMPLE + " --all", "", 0, "------RPC00B------", ""},
      // Points on standard input: one line per point, in the order given.
      {"i2g " + SAMPLE, "10 20 250\n\n  30 40 250 \n", 0, "10.000 20.000 35.002", ""},
      {"i2g " + SAMPLE + " --lonlat", "10 20 250\n", 0, "10.000 20.000 -117.00", ""},
      {"i2g " + SAMPLE + " --json", "10 20 250\n", 0,
       "{\"x\": 10.000, \"y\": 20.000, \"latitude\": 35.0", ""},
      {"i2g " + SAMPLE, "1 2\n3 0x10\n", 2, "", "line 2: Y is not a number: \"0x10\""},
      {"i2g " + SAMPLE, "1 2\n\n3\n", 2, "", "line 3: expected X Y [H], found 1 value(s)"},
      {"i2g " + SAMPLE, "1 2 3 4\n", 2, "", "line 1: expected X Y [H], found 4 value(s)"},
      {"i2g " + SAMPLE, "1 2\n9000 2\n", 1, "9000.000 2.000 nan nan nan nan nan\n",
       "line 2: pixel (9000.000, 2.000) is outside the image"},
      {"g2i " + SAMPLE, "35 -117 300\n36 -117 300\n", 0, " outside\n", ""},
      {"g2i " + SAMPLE, "35 -117 300\n", 0,
       "35.000000000 -117.000000000 300.000 256.000 256.000 inside\n", ""},
      {"g2i " + SAMPLE + " --lonlat", "-117 35 300\n", 0,
       "-117.000000000 35.000000000 300.000 256.000 256.000 inside\n", ""},
      {"g2i " + SAMPLE, "35 -117\n36 -117\n", 1,
       "36.000000000 -117.000000000 nan nan nan outside\n", "line 2: no elevation under the point"},
      {"g2i " + SAMPLE, "95 -117\n", 2, "", "line 1: LAT must lie in [-90, 90]"},
      {"g2i " + SAMPLE + " 36 -117 300", "", 0, "inside: no\n", ""},
      {"g2i " + SAMPLE + " 36 -117 300 --json", "", 0, "\"inside\": false", ""},
      {"g2i " + SAMPLE + " 35 -117", "", 0, "elevation from: posts\n", ""},
      {"value " + SAMPLE + " 10.4 9.6", "", 0,
       "x: 10\ny: 10\nbands in the image: 1\nbands decoded: 1\nband 1: ", ""},
      {"value " + SAMPLE + " 10 10 --json", "", 0, "\"bands\": [{\"band\": 1, \"value\": ", ""},
      {"value " + SAMPLE + " --ground 35 -117 --json", "", 0, "\"x\": 256, \"y\": 256", ""},
      {"chip " + SAMPLE + " 5 6 7 8 " + runFile("-c.jpg") + " --json", "", 0,
       "\"size\": [7, 8], \"window\": [5, 6, 7, 8], \"bands\": 1}", ""},
      // Vector-quantised blocks through the colour table.
      {"chip " + testsupport::corpusPath("gdal_bug3337.ntf") + " 900 50 300 200 " +
           runFile("-vq.jpg") + " --json",
       "", 0, "\"size\": [300, 200], \"window\": [900, 50, 300, 200], \"bands\": 3}", ""},
  };
  for (const Case& c : cases) checkCase(c);
}

TEST(Tool, PointsOnStandardInputMatchTheCommandLine) {
  // One line per point gives what the command line gives for each point,
  // whether the elevation comes from the posts, --height or the line.
  const std::string input = "100 200\n300.5 400.25 280\n";
  const ToolRun lines = vuziza("i2g " + SAMPLE + " --height 310", input);
  ASSERT_EQ(lines.status, 0) << lines.err;
  std::istringstream answers(lines.out);
  double x, y, lat, lon, elevation, ce, le;
  ASSERT_TRUE(answers >> x >> y >> lat >> lon >> elevation >> ce >> le);
  const ToolRun first = vuziza("i2g " + SAMPLE + " 100 200 --height 310");
  EXPECT_NEAR(lat, valueOf(first.out, "latitude"), 1e-9);
  EXPECT_NEAR(lon, valueOf(first.out, "longitude"), 1e-9);
  EXPECT_DOUBLE_EQ(elevation, 310);
  ASSERT_TRUE(answers >> x >> y >> lat >> lon >> elevation >> ce >> le);
  const ToolRun second = vuziza("i2g " + SAMPLE + " 300.5 400.25 --height 280");
  EXPECT_NEAR(lat, valueOf(second.out, "latitude"), 1e-9);
  EXPECT_DOUBLE_EQ(elevation, 280);

  // g2i without H takes the posts' elevation: the round trip from a pixel
  // through its ground point comes back to that pixel.
  const ToolRun ground = vuziza("i2g " + SAMPLE + " 123 321");
  char point[128];
  std::snprintf(point, sizeof point, "%.9f %.9f\n", valueOf(ground.out, "latitude"),
                valueOf(ground.out, "longitude"));
  const ToolRun back = vuziza("g2i " + SAMPLE + " --json", point);
  ASSERT_EQ(back.status, 0) << back.err;
  const auto number = [&back](const std::string& key) {
    return std::stod(back.out.substr(back.out.find("\"" + key + "\": ") + key.size() + 4));
  };
  EXPECT_NEAR(number("x"), 123, 0.01);
  EXPECT_NEAR(number("y"), 321, 0.01);
  EXPECT_NEAR(number("elevation"), valueOf(ground.out, "elevation"), 0.01);
}

// The image spans -0.5 to width - 0.5; a coordinate that is not a number is
// named as such; --height-sigma answers at the given height without posts,
// and with the posts' own height and accuracy it answers as the posts do.
TEST(Tool, ImageToGroundAtAGivenHeightAndOverTheWholeImage) {
  const Case cases[] = {
      {"i2g " + SAMPLE + " 511.5 -0.5", "", 0, "latitude: ", ""},
      {"i2g " + SAMPLE + " -0.5 511.5", "", 0, "latitude: ", ""},
      {"i2g " + SAMPLE + " 511.501 0", "", 1, "", "is outside the image of 512 x 512 pixels"},
      {"i2g " + SAMPLE + " -0.501 0", "", 1, "", "is outside the image of 512 x 512 pixels"},
      {"i2g " + SAMPLE + " nan 1", "", 2, "", "X is not a number: \"nan\""},
      {"i2g " + SAMPLE, "1 NaN\n", 2, "", "line 1: Y is not a number: \"NaN\""},
      {"i2g " + SAMPLE + " 1 1 --height-sigma 2", "", 2, "", "--height-sigma needs --height"},
      {"i2g " + SAMPLE + " 1 1 --height 9 --height-sigma 0", "", 2, "",
       "the height sigma must be positive"},
      {"i2g " + SAMPLE + " 1 1 --height 9 --height-sigma x", "", 2, "",
       "height sigma is not a number"},
      {"i2g " + SAMPLE + " --height 300 --height-sigma 4", "511.5 511.5\n-0.5 -0.5 250\n", 0,
       "-0.500 -0.500 35.00", ""},
  };
  for (const Case& c : cases) checkCase(c);

  const ToolRun posts = vuziza("i2g " + SAMPLE + " 100 200");
  ASSERT_EQ(posts.status, 0) << posts.err;
  // LE90 2.000 m is a one-sigma accuracy of 2 / 1.6449 m.
  const ToolRun given = vuziza("i2g " + SAMPLE + " 100 200 --height " +
                               std::to_string(valueOf(posts.out, "elevation")) +
                               " --height-sigma 1.2158793847650314");
  ASSERT_EQ(given.status, 0) << given.err;
  for (const char* key : {"latitude", "longitude", "elevation", "ce90", "le90"})
    EXPECT_NEAR(valueOf(given.out, key), valueOf(posts.out, key), 1e-9) << key;
}

// The sample with its IGEOLO blanked (and, with `searchRadius`, its posts'
// search radius in pixels set in the elevation segment's DESSHF).
std::string sampleWithoutIgeolo(int searchRadius = 60) {
  std::string bytes = testsupport::readWholeFile(SAMPLE);
  const size_t igeolo = bytes.find("+35.002-117.003+35.002");
  bytes.replace(igeolo, 60, std::string(60, ' '));
  const size_t desshf = bytes.find("SYNTHETIC TERRAIN");
  char radius[6];
  std::snprintf(radius, sizeof radius, "%05d", searchRadius);
  bytes.replace(desshf + 55, 5, radius);
  const std::string path = runFile("-no-igeolo.ntf");
  testsupport::writeWholeFile(path, bytes);
  return path;
}

// (latitude, longitude) of a corner line of info's text listing.
std::pair<double, double> cornerOf(const std::string& listing, const std::string& name) {
  const size_t at = listing.find(name + ": ");
  if (at == std::string::npos) return {NAN, NAN};
  std::istringstream text(listing.substr(at + name.size() + 2));
  double lat = NAN, lon = NAN;
  char comma = 0;
  text >> lat >> comma >> lon;
  return {lat, lon};
}

// Without IGEOLO the footprint is the model's: the image's outer corners on
// the ground at the posts' elevation, or at HEIGHT_OFF where no post is near.
TEST(Tool, InfoGivesTheModelsFootprintWhereIgeoloIsBlank) {
  const ToolRun withIgeolo = vuziza("info " + SAMPLE + " --json");
  EXPECT_NE(withIgeolo.out.find("\"cornerCoordinatesFrom\": \"IGEOLO\""), std::string::npos);

  const std::string blank = sampleWithoutIgeolo();
  const ToolRun json = vuziza("info " + blank + " --json");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"wgs84Extent\": {\"type\": \"Polygon\""), std::string::npos);
  EXPECT_NE(json.out.find("\"cornerCoordinatesFrom\": \"model\""), std::string::npos);
  const ToolRun text = vuziza("info " + blank);
  ASSERT_NE(text.out.find("corners (camera model):"), std::string::npos) << text.out;
  const std::pair<const char*, const char*> corners[] = {{"upper left", "-0.5 -0.5"},
                                                         {"upper right", "511.5 -0.5"},
                                                         {"lower right", "511.5 511.5"},
                                                         {"lower left", "-0.5 511.5"}};
  for (const auto& corner : corners) {
    const ToolRun ground = vuziza("i2g " + SAMPLE + " " + corner.second);
    const std::pair<double, double> shown = cornerOf(text.out, corner.first);
    EXPECT_NEAR(shown.first, valueOf(ground.out, "latitude"), 6e-8) << corner.first;
    EXPECT_NEAR(shown.second, valueOf(ground.out, "longitude"), 6e-8) << corner.first;
  }

  // A search radius of one pixel leaves the lower right corner (11.5 pixels
  // from the last post) without posts: it is placed at HEIGHT_OFF, as GDAL's
  // RPC transformer places it (full-image pixel 1744 + 511.5 + 0.5).
  if (!testsupport::haveCommand("gdaltransform")) GTEST_SKIP() << "gdal-bin not installed";
  const std::string sparse = sampleWithoutIgeolo(1);
  const ToolRun far = vuziza("info " + sparse);
  ASSERT_EQ(far.status, 0) << far.err;
  const double heightOff = valueOf(testsupport::runCommand(std::string(VUZIZA_TOOL) + " info " +
                                                           SAMPLE + " --json | tr ',{' '\\n\\n' | "
                                                           "sed -n 's/ *\"heightOff\"/heightOff/p'"),
                                   "heightOff");
  ASSERT_TRUE(std::isfinite(heightOff));
  std::istringstream gdal(testsupport::runCommand(
      "echo 2256 2256 | gdaltransform -rpc -to RPC_HEIGHT=" + std::to_string(heightOff) +
      " -to RPC_PIXEL_ERROR_THRESHOLD=0.000001 -to RPC_MAX_ITERATIONS=100 " + sparse));
  double lon = NAN, lat = NAN;
  ASSERT_TRUE(gdal >> lon >> lat);
  const std::pair<double, double> shown = cornerOf(far.out, "lower right");
  EXPECT_NEAR(shown.first, lat, 6e-8);
  EXPECT_NEAR(shown.second, lon, 6e-8);
}

// JSON documents the tool printed, checked by one Python run: each is one
// JSON document, or (`lines`) one per line.
class JsonCheck {
 public:
  void add(const std::string& label, const std::string& text, bool lines) {
    const std::string path = runFile(lines ? ".jsonl" : ".json");
    testsupport::writeWholeFile(path, text);
    paths_ += " " + path;
    labels_[path] = label;
  }
  // Success prints one document; failure prints nothing.
  void addRun(const std::string& label, const ToolRun& run) {
    if (run.status == 0) {
      add(label, run.out, false);
    } else {
      EXPECT_TRUE(run.out.empty()) << label << "\n" << run.out;
    }
  }
  // The labels of the documents that do not parse.
  std::string failures() const {
    const std::string script =
        "import json,sys\n"
        "for p in sys.argv[1:]:\n"
        "  try:\n"
        "    t = open(p).read()\n"
        "    if p.endswith('.jsonl'): [json.loads(l) for l in t.splitlines() if l.strip()]\n"
        "    else: json.loads(t)\n"
        "  except Exception as e: print(p)\n";
    const std::string scriptPath = runFile(".py");
    testsupport::writeWholeFile(scriptPath, script);
    std::istringstream bad(testsupport::runCommand("python3 " + scriptPath + paths_ + " 2>&1"));
    std::string path, labels;
    while (std::getline(bad, path)) {
      const auto found = labels_.find(path);
      labels += (found == labels_.end() ? path : found->second) + "\n";
    }
    return labels;
  }

 private:
  std::string paths_;
  std::map<std::string, std::string> labels_;
};

TEST(Tool, EveryJsonTheToolPrintsParses) {
  if (!testsupport::haveCommand("python3")) GTEST_SKIP() << "python3 not installed";
  JsonCheck check;
  for (const std::string& file : testsupport::corpusFiles()) {
    for (const std::string& command :
         {"info " + file + " --json", "chip " + file + " 0 0 8 8 " + runFile("-c.jpg") + " --json",
          "value " + file + " 1 1 --json", "i2g " + file + " 1 1 --json"})
      check.addRun(command, vuziza(command));
  }
  const std::string singular = singularChipProduct();
  const std::string commands[] = {
      "info " + SAMPLE + " --json",
      "quicklook " + SAMPLE + " " + runFile("-q.jpg") + " --size 64 --json",
      "g2i " + SAMPLE + " 35 -117 --json",
      "value " + SAMPLE + " --ground 35 -117 --json",
      "height " + SAMPLE + " --base 200 200 --top 200 200 --json",
      "make-product " + runFile("-m.ntf") + " --size 100 --json",
      "i2g " + singular + " 10 10 --json",
      "i2g " + SAMPLE + " 10 10 --json --frobnicate",
      "i2g " + SAMPLE + " 5000 10 --json",
  };
  for (const std::string& command : commands) check.addRun(command, vuziza(command));
  // JSON Lines, failed points included, on a good and a singular product.
  for (const std::string& product : {SAMPLE, singular}) {
    check.add("i2g lines " + product,
              vuziza("i2g " + product + " --json", "1 1\n9000 1\n2 2 300\n").out, true);
    check.add("g2i lines " + product,
              vuziza("g2i " + product + " --json", "35 -117\n36 -117\n35 -117 300\n").out, true);
  }
  EXPECT_EQ(check.failures(), "");
}

TEST(Tool, PixelValuesAreThoseGdallocationinfoReads) {
  if (!testsupport::haveCommand("gdallocationinfo"))
    GTEST_SKIP() << "gdallocationinfo not installed";
  // Bi-level files read 0 and 1 as GDAL reads them (without libtiff the
  // tool reports the coding it cannot decode).
  const std::string files[] = {SAMPLE, testsupport::corpusPath("gdal_rgb.ntf"),
                               testsupport::corpusPath("jitc21_i_3001a.ntf"),
                               testsupport::corpusPath("jitc21_i_3041a.ntf"),
                               testsupport::corpusPath("jitc20_U_1036A.NTF")};
  for (const std::string& file : files) {
    for (const char* pixel : {"0 0", "20 30", "49 7"}) {
      SCOPED_TRACE(file + " " + pixel);
      const ToolRun ours = vuziza("value " + file + " " + pixel);
      if (ours.status == 1 && ours.err.find("IC \"C1\"") != std::string::npos) continue;
      ASSERT_EQ(ours.status, 0) << ours.err;
      std::istringstream gdal(
          testsupport::runCommand("gdallocationinfo -valonly " + file + " " + pixel));
      double expected;
      for (int band = 1; gdal >> expected; ++band) {
        const double value = valueOf(ours.out, "band " + std::to_string(band));
        if (std::isnan(value)) break;  // a band the library does not decode
        EXPECT_EQ(value, expected) << band;
      }
    }
  }
}

// Three bands of signed 12-bit samples in 16 (PVTYPE SI, IREP MONO),
// uncompressed and JPEG 2000, written by GDAL: value reads every band, each
// GDAL value v as (v + 2048) / 16, held within 0 .. 255.
TEST(Tool, SignedBandsReadEveryBandOffsetByHalfTheRange) {
  if (!testsupport::haveCommand("gdal_create") || !testsupport::haveCommand("gdallocationinfo"))
    GTEST_SKIP() << "gdal_create or gdallocationinfo not installed";
  const std::string tif = runFile("-signed.tif");
  testsupport::runCommand("GDAL_PAM_ENABLED=NO gdal_create -q -of GTiff -outsize 40 30 -bands 3 "
                          "-ot Int16 -burn -1581 -burn -1486 -burn 2047 " + tif);
  for (const char* coding : {"", "-co IC=C8"}) {
    SCOPED_TRACE(coding);
    const std::string ntf = runFile("-signed.ntf");
    testsupport::runCommand("GDAL_PAM_ENABLED=NO gdal_translate -q -of NITF -co ABPP=12 " +
                            std::string(coding) + " " + tif + " " + ntf);
    const ToolRun ours = vuziza("value " + ntf + " 7 9");
    if (ours.status == 1 && std::string(coding) != "") continue;  // without OpenJPEG
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_NE(ours.out.find("bands in the image: 3\nbands decoded: 3\n"), std::string::npos)
        << ours.out;
    std::istringstream gdal(testsupport::runCommand("GDAL_PAM_ENABLED=NO gdallocationinfo -valonly " +
                                                    ntf + " 7 9"));
    int band = 0;
    for (long long v; gdal >> v;) {
      ++band;
      const long long expected = std::min(255LL, std::max(0LL, v + 2048) / 16);
      EXPECT_EQ(valueOf(ours.out, "band " + std::to_string(band)), expected) << band;
    }
    EXPECT_EQ(band, 3);
  }
}

// 12-bit JPEG, one band and three (GDAL writes 16-bit samples as 12-bit
// JPEG, with ABPP 16): value reads GDAL's samples with their 12 bits scaled
// to 8, and chip writes them.
TEST(Tool, TwelveBitJpegReadsAsGdalReadsIt) {
  if (!testsupport::haveCommand("gdal_create") || !testsupport::haveCommand("gdallocationinfo"))
    GTEST_SKIP() << "gdal_create or gdallocationinfo not installed";
  for (const char* bands : {"-bands 1 -burn 2345", "-bands 3 -burn 1581 -burn 3000 -burn 77"}) {
    SCOPED_TRACE(bands);
    const std::string tif = runFile("-12bit.tif");
    const std::string ntf = runFile("-12bit.ntf");
    testsupport::runCommand("GDAL_PAM_ENABLED=NO gdal_create -q -of GTiff -outsize 40 30 -ot UInt16 " +
                            std::string(bands) + " " + tif);
    testsupport::runCommand("GDAL_PAM_ENABLED=NO gdal_translate -q -of NITF -co IC=C3 " + tif + " " +
                            ntf);
    const ToolRun ours = vuziza("value " + ntf + " 7 9");
    ASSERT_EQ(ours.status, 0) << ours.err;
    std::istringstream gdal(testsupport::runCommand("GDAL_PAM_ENABLED=NO gdallocationinfo -valonly " +
                                                    ntf + " 7 9"));
    int band = 0;
    for (long long v; gdal >> v;) {
      ++band;
      EXPECT_EQ(valueOf(ours.out, "band " + std::to_string(band)), v / 16) << band;
    }
    EXPECT_GE(band, 1);
    const ToolRun chip = vuziza("chip " + ntf + " 3 4 20 10 " + runFile("-12bit.jpg"));
    EXPECT_EQ(chip.status, 0) << chip.err;
  }
}

TEST(Tool, InfoJsonCarriesTheRpcValuesGdalReports) {
  if (!testsupport::haveCommand("gdalinfo") || !testsupport::haveCommand("python3"))
    GTEST_SKIP() << "gdalinfo or python3 not installed";
  const ToolRun info = vuziza("info " + SAMPLE + " --json");
  ASSERT_EQ(info.status, 0) << info.err;
  const std::string ours = runFile("-ours.json"), gdal = runFile("-gdal.json");
  testsupport::writeWholeFile(ours, info.out);
  testsupport::writeWholeFile(gdal, testsupport::runCommand("gdalinfo -json " + SAMPLE));
  // Every RPC value GDAL reads from RPC00B (its MIN/MAX_LAT/LONG are derived
  // from the offsets and scales, not stored) against ours, to the digits GDAL prints.
  const std::string script = R"PY(
import json, re, sys
ours = json.load(open(sys.argv[1]))['rpc']
gdal = json.load(open(sys.argv[2]))['metadata']['RPC']
def key(name):
    parts = name.lower().split('_')
    return parts[0] + ''.join(p.capitalize() for p in parts[1:])
bad = []
count = 0
for name, text in gdal.items():
    if name.startswith(('MIN_', 'MAX_')):
        continue
    values = [float(v) for v in text.split()]
    mine = ours[key(name)]
    mine = mine if isinstance(mine, list) else [mine]
    for a, b in zip(values, mine):
        count += 1
        if abs(a - b) > 1e-12 * max(1.0, abs(a)):
            bad.append((name, a, b))
    if len(values) != len(mine):
        bad.append((name, len(values), len(mine)))
print('compared', count, 'bad', bad)
)PY";
  const std::string scriptPath = runFile(".py");
  testsupport::writeWholeFile(scriptPath, script);
  const std::string result =
      testsupport::runCommand("python3 " + scriptPath + " " + ours + " " + gdal + " 2>&1");
  EXPECT_EQ(result, "compared 92 bad []\n");
}

TEST(Tool, ImageToGroundOnTheSampleMatchesItsKnownTruth) {
  const std::vector<Truth> truth = sampleTruth();
  ASSERT_GT(truth.size(), 50u);
  std::string input;
  for (const Truth& t : truth) input += std::to_string(t.x) + " " + std::to_string(t.y) + "\n";
  const ToolRun run = vuziza("i2g " + SAMPLE + " --json", input);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  size_t i = 0;
  for (; std::getline(lines, line) && i < truth.size(); ++i) {
    SCOPED_TRACE(line);
    const auto number = [&line](const std::string& key) {
      return std::stod(line.substr(line.find("\"" + key + "\": ") + key.size() + 4));
    };
    // The elevation is the inverse-distance weighting of the nearest post in
    // each quadrant, posts every 20 m on slopes of up to 0.13: within a metre or so
    // of the surface (the product states LE90 2 m). The near-nadir
    // view turns that into centimetres on the ground.
    EXPECT_NEAR(number("elevation"), truth[i].elevation, 1.5);
    EXPECT_NEAR(number("latitude"), truth[i].lat, 2e-6);
    EXPECT_NEAR(number("longitude"), truth[i].lon, 2e-6);
    EXPECT_GT(number("ce90"), 0);
    EXPECT_GT(number("le90"), 0);
  }
  EXPECT_EQ(i, truth.size());

  const Truth& centre = truth[truth.size() / 2];
  const ToolRun full = vuziza("i2g " + SAMPLE + " " + std::to_string(centre.x) + " " +
                              std::to_string(centre.y) + " --full-read");
  ASSERT_EQ(full.status, 0) << full.err;
  EXPECT_NEAR(valueOf(full.out, "latitude"), centre.lat, 2e-6);
}

TEST(Tool, GroundToImageOnTheSampleFindsThePixels) {
  for (const Truth& t : sampleTruth()) {
    char point[128];
    std::snprintf(point, sizeof point, " %.10f %.10f %.4f", t.lat, t.lon, t.elevation);
    const ToolRun run = vuziza("g2i " + SAMPLE + point);
    ASSERT_EQ(run.status, 0) << run.err;
    // The truth file holds ten significant digits: about 1 cm on the ground.
    EXPECT_NEAR(valueOf(run.out, "x"), t.x, 0.02);
    EXPECT_NEAR(valueOf(run.out, "y"), t.y, 0.02);
    if (t.x > 100) break;
  }
}

TEST(Tool, MakeProductWritesAProductThatInfoAndGdalRead) {
  const std::string path = runFile("-made.ntf");
  const ToolRun made =
      vuziza("make-product " + path + " --form 1 --size 300 --lat -33.9 --lon 18.4");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_LT(valueOf(made.out, "RPC fit max (pixels)"), 0.01);
  const ToolRun info = vuziza("info " + path + " --json");
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\"product\": true"), std::string::npos);
  EXPECT_NE(info.out.find("\"desid\": \"DORARI"), std::string::npos);
  EXPECT_NE(info.out.find("\"tag\": \"RPC00B\""), std::string::npos);
  const ToolRun centre = vuziza("i2g " + path + " 149.5 149.5");
  ASSERT_EQ(centre.status, 0) << centre.err;
  EXPECT_NEAR(valueOf(centre.out, "latitude"), valueOf(made.out, "latitude"), 2e-6);
  EXPECT_NEAR(valueOf(centre.out, "longitude"), valueOf(made.out, "longitude"), 2e-6);
  if (!testsupport::haveCommand("gdalinfo")) GTEST_SKIP() << "gdalinfo not installed";
  const std::string gdal = testsupport::runCommand("gdalinfo " + path);
  EXPECT_NE(gdal.find("Size is 300, 300"), std::string::npos) << gdal;
  EXPECT_NE(gdal.find("LINE_OFF"), std::string::npos);
}

TEST(Tool, ChipQuicklookAndHeight) {
  const std::string chip = runFile("-chip.jpg");
  ASSERT_EQ(vuziza("chip " + SAMPLE + " 100 100 64 32 " + chip).status, 0);
  EXPECT_EQ(testsupport::readWholeFile(chip).substr(0, 2), "\xFF\xD8");

  const std::string look = runFile("-look.jpg");
  const ToolRun quicklook = vuziza("quicklook " + SAMPLE + " " + look + " --size 128");
  ASSERT_EQ(quicklook.status, 0) << quicklook.err;
  EXPECT_NEAR(valueOf(quicklook.out, "ground sample distance (m)"), 1.0, 0.01);
  EXPECT_NE(quicklook.out.find("quicklook: 128 x 128"), std::string::npos);
  EXPECT_EQ(testsupport::readWholeFile(look).substr(0, 2), "\xFF\xD8");

  const ToolRun height = vuziza("height " + SAMPLE + " --base 200 200 --top 200 200 --json");
  ASSERT_EQ(height.status, 0) << height.err;
  EXPECT_NE(height.out.find("\"height\": 0.000"), std::string::npos) << height.out;
}

// An emulator, and AddressSanitizer's shadow memory, need address space
// of their own: the tool's is limited only where it runs natively and
// unsanitised.
#if defined(__SANITIZE_ADDRESS__)
#define VUZIZA_TOOL_UNLIMITED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VUZIZA_TOOL_UNLIMITED 1
#endif
#endif
#ifdef VUZIZA_TOOL_EMULATED
#define VUZIZA_TOOL_UNLIMITED 1
#endif

// The tool under a limit of `gib` GiB of address space (see above).
ToolRun vuzizaWithin(int gib, const std::string& arguments) {
#ifdef VUZIZA_TOOL_UNLIMITED
  (void)gib;
  return vuziza(arguments);
#else
  return vuziza("--version >/dev/null; ulimit -v " + std::to_string(gib * 1024 * 1024) + "; " +
                VUZIZA_TOOL + " " + arguments);
#endif
}

TEST(Tool, QuicklookStreamsImagesLargerThanMemory) {
  // 5 GiB of pixels in 5120 blocks of 1024 x 1024 (one column of them: the
  // sampled rows are read block by block), two of them written (one past
  // 4 GiB): the quicklook within 2 GiB of address space.
  const long long block = 1024LL * 1024;
  ImageHeader image = testsupport::monoSubheader("NC", 1024, 5120 * 1024, 1024);
  const std::string path = testsupport::writeSparseImage(
      "tool-5gib.ntf", image, 5120 * block,
      {{0, std::string(static_cast<size_t>(block), '\x40')},
       {4200 * block, std::string(static_cast<size_t>(block), '\xC0')}});
  const ToolRun look = vuzizaWithin(2, "quicklook " + path + " " + runFile("-5gib.jpg") + " --json");
  EXPECT_EQ(look.status, 0) << look.err;
  EXPECT_NE(look.out.find("\"size\": [1024, 5242880], \"quicklookSize\": [1, 1024]"),
            std::string::npos)
      << look.out;
  // Its size past 4 GiB, also where stat's sizes are 32-bit by default.
  const ToolRun info = vuziza("info " + path + " --json");
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\"fileSize\": " + std::to_string(std::filesystem::file_size(path))),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("\"truncated\": false"), std::string::npos) << info.out;
  std::remove(path.c_str());

  // 65,536 x 65,537 pixels, every block unrecorded (17 KB): its whole
  // buffer would wrap a 32-bit size_t to 64 KiB.
  ImageHeader masked = testsupport::monoSubheader("NM", 65536, 65537, 1024);
  const std::string table =
      testsupport::maskTable(1 << 20, std::vector<long long>(64 * 65, -1));
  const std::string hostile =
      testsupport::writeSparseImage("tool-unrecorded.ntf", masked, 1 << 20, {{0, table}});
  const ToolRun pad = vuzizaWithin(1, "quicklook " + hostile + " " + runFile("-pad.jpg") + " --json");
  EXPECT_EQ(pad.status, 0) << pad.err;
  EXPECT_NE(pad.out.find("\"quicklookSize\": [1008, 1008]"), std::string::npos) << pad.out;
}

TEST(Tool, ProductCutShortIsNamedAsSuch) {
  const std::string bytes = testsupport::makeSyntheticProduct(testsupport::SceneOptions()).bytes;
  const std::string cut = runFile("-cut.ntf");
  testsupport::writeWholeFile(cut, bytes.substr(0, bytes.find("DETAV001")));
  for (const char* command : {"i2g ", "g2i "}) {
    const ToolRun run = vuziza(command + cut + " 10 10");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is shorter than its header says: it holds " +
                           std::to_string(bytes.find("DETAV001")) + " of the " +
                           std::to_string(bytes.size()) + " bytes"),
              std::string::npos)
        << run.err;
  }
}

}  // namespace
