// Separate models on separate threads are independent: several threads, each
// building and querying its own models from different products (failures
// included: pixels off the posts, shadows at night, files that are not
// products, newmat's own errors), give exactly the answers and messages of
// the same work done alone on one thread.
//
// Every call of the table below returns its outcome as text: numbers as
// hexadecimal floating point (so equal text is equal bits) and failures as
// their messages. The table runs once alone, then on several threads at once
// in rotated orders, then alone again (a failure after the threads have gone
// must still report its own message).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "geodesy/CommonModel.h"
#include "geodesy/Geoid.h"
#include "geodesy/MGRS.h"
#include "geodesy/RandomAccessGeoid.h"
#include "geodesy/Resources.h"
#include "geodesy/UTM.h"
#include "geometry/DecimalCoordinate.h"
#include "io/MemoryDataReader.h"
#include "model/TAV.h"
#include "nitf/NITF.h"
#include "support/SyntheticProduct.h"
#include "support/TestPaths.h"

namespace {

constexpr double DEGREE = 3.14159265358979323846 / 180;  // radians

std::string hex(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

std::string pixelText(const zel::PixelCoordinate& p) { return hex(p.x) + "," + hex(p.y); }

// Runs `call`, giving its text or the message of what it threw.
std::string outcome(const std::function<std::string()>& call) {
  try {
    return call();
  } catch (BaseException* e) {
    delete e;
    return std::string("thrown: ") + BaseException::what();
  } catch (BaseException&) {
    return std::string("newmat: ") + BaseException::what();
  } catch (std::exception& e) {
    return std::string("std: ") + e.what();
  }
}

// A product file on disk, with its bytes.
struct ProductFile {
  std::string name;
  std::string path;
  std::string bytes;
};

ProductFile synthetic(const std::string& name, testsupport::SceneOptions options) {
  ProductFile file{name, testsupport::scratchPath(name + ".ntf"),
                   testsupport::makeSyntheticProduct(options).bytes};
  testsupport::writeWholeFile(file.path, file.bytes);
  return file;
}

testsupport::SceneOptions scene(double lat, double lon, const char* dateTime, bool form1) {
  testsupport::SceneOptions o;
  o.cameraLat = lat;
  o.cameraLon = lon;
  o.targetLat = 35.0;
  o.targetLon = -117.0;
  o.cameraHeight = 600000;
  o.focalLength = 600000;
  o.terrain.base = 250;
  o.terrain.eastSlope = 0.05;
  o.postSpacing = 10;
  o.searchRadius = 40;
  o.form1 = form1;
  o.dateTime = dateTime;
  return o;
}

// The products: form 2 by day, form 1, form 2 at night (no shadow), the
// shipped sample, and a NITF file that is not a product.
const std::vector<ProductFile>& products() {
  static const std::vector<ProductFile> files = [] {
    std::vector<ProductFile> all;
    all.push_back(synthetic("day-form2", scene(32.5, -117.0, "20200621160000", false)));
    all.push_back(synthetic("form1", scene(35.2, -114.2, "20200621180000", true)));
    all.push_back(synthetic("night-form2", scene(32.5, -117.0, "20200621080000", false)));
    const std::string sample = testsupport::sourcePath("data/sample/sample-product.ntf");
    all.push_back({"sample", sample, testsupport::readWholeFile(sample)});
    const std::string plain = testsupport::corpusPath("jitc21_i_3025b.ntf");
    all.push_back({"not-a-product", plain, testsupport::readWholeFile(plain)});
    return all;
  }();
  return files;
}

// Pixels: the chip centre, a corner, and one far off the posts.
const zel::PixelCoordinate PIXELS[] = {{500, 500}, {255.5, 255.5}, {20, 980}, {-40000, 500}};

std::string modelSummary(TAV& model) {
  if (!model.getIsInitialized()) return "no model";
  std::string text = std::to_string(model.getWidth()) + "x" + std::to_string(model.getHeight());
  for (int s = 0; s < model.getElevationSegmentDataCount(); ++s) {
    text += " posts " + std::to_string(model.getElevationSegmentData(s)->points.size());
  }
  text += " gsd " + hex(model.gsd);
  return text;
}

// The scan's text, for a product (a file that is not one may stop the scan
// before its elevation segments, leaving the text of the thread's last scan).
std::string desshfAfter(const TAV& model, const std::string& text) {
  return model.getIsInitialized() ? " desshf " + text : "";
}

std::string groundText(const zel::ErrorCoordinate& g) {
  return hex(g.getLat()) + " " + hex(g.getLon()) + " " + hex(g.getElev()) + " " + hex(g.getCE()) +
         " " + hex(g.getLE());
}

// One call on one product, on the calling thread, with its own model.
using Call = std::function<std::string(const ProductFile&)>;

std::vector<std::pair<std::string, Call>> calls() {
  return {
      {"scan and desshf",
       [](const ProductFile& p) {
         TAV model(p.path.c_str(), false);
         return modelSummary(model) + desshfAfter(model, TAVReader::getDesshf());
       }},
      {"build from a DataReader",
       [](const ProductFile& p) {
         MemoryDataReader reader(p.bytes);
         TAV model(&reader);
         return modelSummary(model) + desshfAfter(model, TAVReader::desshf);
       }},
      {"complete reading",
       [](const ProductFile& p) {
         TAV model(p.path.c_str(), true);
         return modelSummary(model);
       }},
      {"isTAV",
       [](const ProductFile& p) { return std::string(TAV::isTAV(p.path.c_str()) ? "yes" : "no"); }},
      {"testForTAV",
       [](const ProductFile& p) {
         NITF file(p.path);
         return std::string(TAV::testForTAV(&file) ? "yes" : "no");
       }},
      {"image to ground",
       [](const ProductFile& p) {
         TAV model(p.path.c_str(), false);
         std::string text;
         for (const zel::PixelCoordinate& pixel : PIXELS) {
           text += outcome([&] { return groundText(model.imageToGround(pixel)); }) + "; ";
         }
         return text;
       }},
      {"ImageToGround on a path",
       [](const ProductFile& p) {
         std::string text;
         for (const zel::PixelCoordinate& pixel : PIXELS) {
           text += outcome([&] {
             const zel::DecimalCoordinate g = ImageToGround(pixel, p.path);
             return hex(g.lat) + " " + hex(g.lon) + " " + hex(g.elev);
           }) + "; ";
         }
         return text;
       }},
      {"ground to image, given heights, elevation",
       [](const ProductFile& p) {
         TAV model(p.path.c_str(), false);
         if (!model.getIsInitialized()) return std::string("no model");
         std::string text = pixelText(model.groundToImage(zel::DecimalCoordinate(35.0, -117.0, 300)));
         text += " " + outcome([&] {
           const I2GResult r = model.I2GOverrideHeight(PIXELS[0], true, 123.0);
           return hex(r.ecefX) + " " + hex(r.ecefY) + " " + hex(r.ecefZ) + " " + hex(r.ce90);
         });
         text += " " + outcome([&] { return hex(model.getElevation(PIXELS[2])); });
         text += " " + outcome([&] { return hex(model.getElevation(PIXELS[3])); });
         return text;
       }},
      {"heights (shadows fail at night)",
       [](const ProductFile& p) {
         TAV model(p.path.c_str(), false);
         TAV other(p.path.c_str(), true);
         if (!model.getIsInitialized()) return std::string("no model");
         const zel::PixelCoordinate a(480, 500), b(500, 520);
         return outcome([&] { return hex(model.getHeightOffsetBaseToTop(a, b)); }) + "; " +
                outcome([&] { return hex(model.getHeightOffsetBaseToShadowTip(a, b)); }) + "; " +
                outcome([&] { return hex(model.getHeightOffsetTopToShadowTip(a, &other, b).elev); }) +
                "; " + outcome([&] { return hex(model.getHeightOffsetBaseToTop(a, PIXELS[3])); });
       }},
      {"NITF read, image read, write and read back",
       [](const ProductFile& p) {
         NITF file(p.path);
         std::string text = std::to_string(file.images.size()) + " images";
         if (!file.images.empty()) {
           ImageHeader& image = file.images.front();
           const bool read = image.readImage();
           text += read ? " pixels " + std::to_string(image.imageDataSize) : " not read";
           if (read) {
             unsigned long sum = 0;
             for (long long i = 0; i < image.imageDataSize; ++i) sum = sum * 31 + image.imageData[i];
             text += " sum " + std::to_string(sum);
           }
         }
         const std::string copy = testsupport::scratchPath(
             "copy-" + p.name + "-" + std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())) +
             ".ntf");
         file.writeFile(copy);
         const std::string written = testsupport::readWholeFile(copy);
         std::remove(copy.c_str());
         NITF again(copy);  // gone: reads nothing
         return text + " written " + std::to_string(written.size()) + " reread " +
                std::to_string(again.images.size());
       }},
      {"newmat's own failure",
       [](const ProductFile& p) {
         return outcome([&]() -> std::string {
           Matrix singular(3, 3);
           singular = 0.0;
           singular(1, 1) = static_cast<double>(p.bytes.size() % 7 + 1);
           const Matrix inverse = singular.i();
           return hex(inverse(1, 1));
         });
       }},
      {"geodesy and geoid",
       [](const ProductFile& p) {
         const double lat = 30.0 + static_cast<double>(p.bytes.size() % 13);
         const double lon = -117.0 + static_cast<double>(p.bytes.size() % 5);
         double x = 0, y = 0, z = 0, azimuth = 0, elevation = 0;
         CommonModel::geodeticToECEF(lon * DEGREE, lat * DEGREE, 100, true, x, y, z);
         CommonModel::calSunAngles(2020, 6, 21, 16, 0, 0, lat, lon, azimuth, elevation);
         zel::UTMCoordinate utm;
         zel::UTM::toUTM(lat, lon, zel::UTM::WGS84, &utm);
         zel::MGRSCoordinate mgrs;
         zel::MGRS::parseMGRSString("11SNV8000010000", &mgrs);
         zel::DecimalCoordinate fromMgrs;
         zel::MGRS::toDecimal(&mgrs, zel::UTM::WGS84, &fromMgrs);
         zel::RandomAccessGeoid grid(zel::Resources::WW15MGH_DAC, zel::Resources::WW15MGH_length);
         zel::Geoid* shared = zel::Geoid::getInstance(testsupport::scratchPath("egm-tiny.txt"),
                                            testsupport::scratchPath("corr-tiny.txt"));
         return hex(x) + " " + hex(y) + " " + hex(z) + " sun " + hex(azimuth) + " " +
                hex(elevation) + " utm " + hex(utm.easting) + " " + hex(utm.northing) + " mgrs " +
                hex(fromMgrs.lat) + " " + hex(fromMgrs.lon) + " egm96 " +
                hex(grid.getUndulation(lat, lon)) + " geoid " +
                hex(shared->getUndulation(lat, lon)) + " distance " +
                hex(zel::DecimalCoordinate::distance(lat, lon, -lat, lon + 179.5));
       }},
  };
}

struct Work {
  std::string label;
  std::function<std::string()> run;
};

std::vector<Work> table() {
  std::vector<Work> work;
  for (const ProductFile& product : products()) {
    for (const auto& [name, call] : calls()) {
      work.push_back({product.name + ": " + name, [&product, call = call] { return call(product); }});
    }
  }
  return work;
}

std::vector<std::string> runAlone(const std::vector<Work>& work) {
  std::vector<std::string> answers;
  for (const Work& w : work) answers.push_back(outcome(w.run));
  return answers;
}

void writeTinyGeoidFiles() {
  testsupport::writeWholeFile(testsupport::scratchPath("egm-tiny.txt"),
                              "2 2 2.0e-6 -1.5e-6\n3 1 1.0e-6 2.0e-6\n");
  testsupport::writeWholeFile(testsupport::scratchPath("corr-tiny.txt"),
                              "0 0 0.15D+03 0.0D+00\n");
}

TEST(ConcurrentModels, ThreadsGiveTheAnswersAndMessagesOfSerialCalls) {
#ifndef VUZIZA_TEST_THREAD_SAFE
  GTEST_SKIP() << "newmat without per-thread state (Debian's libnewmat): not thread-safe";
#endif
  writeTinyGeoidFiles();
  const std::vector<Work> work = table();
  const std::vector<std::string> alone = runAlone(work);
  // The table holds the failures it is meant to: off the posts, a shadow at
  // night, no model, newmat's singular matrix.
  const auto has = [&](const std::string& text) {
    for (const std::string& a : alone) {
      if (a.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("Could not find a post close enough"));
  EXPECT_TRUE(has("the sun is at or below the horizon"));
  EXPECT_TRUE(has("thrown: "));
  EXPECT_TRUE(has("newmat: "));
  EXPECT_TRUE(has("desshf length != 81"));

  constexpr int THREADS = 4;
  constexpr int ROUNDS = 2;
  std::vector<std::vector<std::string>> answers(THREADS,
                                                std::vector<std::string>(work.size()));
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < ROUNDS; ++round) {
        // Each thread walks the table from its own starting point, so
        // different calls and failures overlap.
        for (std::size_t k = 0; k < work.size(); ++k) {
          const std::size_t i = (k + static_cast<std::size_t>(t) * work.size() / THREADS) %
                                work.size();
          answers[t][i] = outcome(work[i].run);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < THREADS; ++t) {
    for (std::size_t i = 0; i < work.size(); ++i) {
      EXPECT_EQ(answers[t][i], alone[i]) << "thread " << t << ", " << work[i].label;
    }
  }
  // Alone again, after the threads: every failure reports its own message.
  EXPECT_EQ(runAlone(work), alone);
}

// A scan's text is the scanning thread's own: another thread's scan of a
// product of the other form does not change it.
TEST(ConcurrentModels, DesshfBelongsToTheThreadThatScanned) {
  const ProductFile& form2 = products()[0];
  const ProductFile& form1 = products()[1];
  TAV mine(form2.path.c_str(), false);
  ASSERT_TRUE(mine.getIsInitialized());
  const std::string text = TAVReader::getDesshf();
  ASSERT_EQ(text.size(), 81u);
  std::string seenThere;
  std::thread other([&] {
    seenThere = TAVReader::desshf;  // before any scan on that thread
    TAV theirs(form1.path.c_str(), false);
  });
  other.join();
  EXPECT_EQ(seenThere, "length != 81");
  EXPECT_EQ(TAVReader::getDesshf(), text);
}

}  // namespace
