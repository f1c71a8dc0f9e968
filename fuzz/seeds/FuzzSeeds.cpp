// Structure-aware seeds for the fuzz targets: valid products and NITF files
// with random but consistent lengths, elevation payloads and post sets of
// every arrangement, so that mutation starts deep inside the formats rather
// than at the file header.
//
//   vuziza_fuzz_seeds OUTDIR [COUNT] [SEED]
//
// writes OUTDIR/<target>/<n> for each target that reads such inputs, COUNT
// inputs of each kind (default 20), from the random seed SEED (default 1).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "nitf/NITF.h"
#include "productkit/ElevationPayload.h"
#include "support/NitfBuilder.h"
#include "support/ProductFixtures.h"
#include "model/TAV.h"
#include "support/SyntheticProduct.h"
#include "tre/ICHIPB.h"
#include "tre/RPC00B.h"

namespace {

using Random = std::mt19937;

int uniform(Random& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

double uniformReal(Random& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

class SeedWriter {
 public:
  explicit SeedWriter(std::string folder) : folder_(std::move(folder)) {
    ::mkdir(folder_.c_str(), 0755);
  }
  void add(const std::string& target, const std::string& name, const std::string& bytes) {
    const std::string directory = folder_ + "/" + target;
    ::mkdir(directory.c_str(), 0755);
    std::ofstream out(directory + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::string folder_;
};

// ---- Products ----------------------------------------------------------------

productkit::ProductOptions randomProductOptions(Random& random) {
  productkit::ProductOptions o;
  o.targetLat = o.cameraLat = uniformReal(random, -70, 70);
  o.targetLon = o.cameraLon = uniformReal(random, -179, 179);
  o.cameraLat += uniformReal(random, -1, 1);
  o.chipRows = uniform(random, 32, 160);
  o.chipColumns = uniform(random, 32, 160);
  o.scale = uniform(random, 1, 3);
  o.rowOffset = uniform(random, 0, 1000);
  o.columnOffset = uniform(random, 0, 1000);
  o.terrain.base = uniform(random, -50, 2000);
  o.terrain.eastSlope = uniformReal(random, -0.1, 0.1);
  o.terrain.amplitude = uniformReal(random, 0, 50);
  o.postSpacing = uniform(random, 2, 30);
  o.form1 = uniform(random, 0, 1) == 1;
  const char* units[] = {"m ", "dm", "f "};
  o.units = units[uniform(random, 0, 2)];
  o.sourceKind = uniform(random, 1, 8);
  o.level = uniform(random, 0, 2);
  o.searchRadius = uniform(random, 5, 200);
  o.minHeight = o.terrain.base - 200;
  o.maxHeight = o.terrain.base + 300;
  return o;
}

// A product whose image segment carries consistent uncompressed pixels.
std::string productWithPixels(const testsupport::SyntheticProduct& product, Random& random) {
  testsupport::NitfFile file;
  testsupport::ImageSegment image;
  image.dateTime = product.options.dateTime;
  image.rows = product.options.chipRows;
  image.columns = product.options.chipColumns;
  image.extended = {{"RPC00B", product.rpc.text},
                    {"ICHIPB", productkit::ichipbText(product.chip)}};
  image.data.resize(static_cast<size_t>(image.rows) * image.columns);
  for (char& c : image.data) c = static_cast<char>(uniform(random, 0, 255));
  file.images.push_back(image);
  file.dataExtensions.push_back(
      {product.elevation.desid, product.elevation.desshf, product.elevation.payload});
  return testsupport::buildNitf(file);
}

void writeProducts(SeedWriter& out, Random& random, int count) {
  for (int i = 0; i < count; ++i) {
    const testsupport::SyntheticProduct product =
        testsupport::makeSyntheticProduct(randomProductOptions(random));
    const std::string name = "product-" + std::to_string(i);
    if (!testsupport::buildModel(product.bytes)->getIsInitialized())
      std::cerr << "vuziza_fuzz_seeds: " << name << " does not build a model\n";
    out.add("fuzz_model", name, product.bytes);
    out.add("fuzz_product_scan", name, product.bytes);
    out.add("fuzz_image_header", name, product.bytes);
    const std::string withPixels = productWithPixels(product, random);
    out.add("fuzz_nitf_file", name, withPixels);
    out.add("fuzz_image_data", name, withPixels);
    // The payload alone, as the payload target reads it: a form byte (odd:
    // the 81-character DESSHF follows), then the payload.
    const bool form2 = !product.elevation.desshf.empty();
    out.add("fuzz_elevation_payload", name,
            std::string(1, form2 ? '\1' : '\0') + product.elevation.desshf +
                product.elevation.payload);
  }
}

// ---- NITF files ------------------------------------------------------------------

std::string randomText(Random& random, int length) {
  std::string text(static_cast<size_t>(length), ' ');
  for (char& c : text) c = static_cast<char>(uniform(random, 32, 126));
  return text;
}

// A file of 1 to 3 image segments (MONO or RGB, with or without look-up
// tables, extension records), graphics, texts and data extension segments,
// every length consistent with what follows it.
std::string randomNitfFile(Random& random) {
  testsupport::NitfFile file;
  const int images = uniform(random, 1, 3);
  for (int i = 0; i < images; ++i) {
    testsupport::ImageSegment image;
    image.rows = uniform(random, 1, 64);
    image.columns = uniform(random, 1, 64);
    const bool rgb = uniform(random, 0, 2) == 0;
    image.irep = rgb ? "RGB" : "MONO";
    image.bands = rgb ? 3 : 1;
    image.lutEntries = !rgb && uniform(random, 0, 3) == 0 ? uniform(random, 2, 256) : 0;
    image.icords = uniform(random, 0, 1) ? 'G' : ' ';
    image.comments = uniform(random, 0, 2);
    if (uniform(random, 0, 1))
      image.extended.push_back({"RPC00B", testsupport::rpc00bText()});
    if (uniform(random, 0, 1))
      image.extended.push_back({"ICHIPB", productkit::ichipbText(productkit::chipOf(
                                              image.rows, image.columns, 10, 20, 1, 2000, 3000))});
    if (uniform(random, 0, 3) == 0)
      image.userDefined.push_back({"TESTRE", randomText(random, uniform(random, 0, 40))});
    image.data = randomText(random, image.rows * image.columns * image.bands);
    file.images.push_back(image);
  }
  for (int i = uniform(random, 0, 1); i > 0; --i)
    file.graphics.push_back(randomText(random, uniform(random, 0, 50)));
  for (int i = uniform(random, 0, 1); i > 0; --i)
    file.texts.push_back(randomText(random, uniform(random, 0, 50)));
  for (int i = uniform(random, 0, 2); i > 0; --i)
    file.dataExtensions.push_back({i == 1 ? "TEST_DES" : "TRE_OVERFLOW", "",
                                   randomText(random, uniform(random, 0, 200))});
  return testsupport::buildNitf(file);
}

// A file written by the library's own NITF writer (512 x 512 blocks).
std::string writtenThroughNitf(Random& random) {
  NITF file;
  const int rows = uniform(random, 1, 64), columns = uniform(random, 1, 64);
  std::unique_ptr<unsigned char[]> pixels(new unsigned char[static_cast<size_t>(rows) * columns]);
  for (int p = 0; p < rows * columns; ++p) pixels[p] = static_cast<unsigned char>(uniform(random, 0, 255));
  if (file.addImageSubHeader(pixels.get(), ImageHeader::RAW, rows * columns, rows, columns, MONO))
    pixels.release();
  const std::string rpc = testsupport::rpc00bText();
  file.addTreSegment(new RPC00B("RPC00B", static_cast<int>(rpc.size()), rpc), 0);
  const std::string payload = randomText(random, 100);
  file.addDataExtensionSegment("TEST_DES", 1, payload.data(), static_cast<int>(payload.size()));
  const std::string path =
      "/tmp/vuziza-fuzz-seed-" + std::to_string(static_cast<long>(getpid())) + ".ntf";
  {
    // The writer lists each data extension segment on standard output.
    std::streambuf* saved = std::cout.rdbuf(nullptr);
    file.writeFile(path);
    std::cout.rdbuf(saved);
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

void writeNitfFiles(SeedWriter& out, Random& random, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string bytes = i < 2 ? writtenThroughNitf(random) : randomNitfFile(random);
    const std::string name = "nitf-" + std::to_string(i);
    out.add("fuzz_nitf_file", name, bytes);
    out.add("fuzz_image_data", name, bytes);
    out.add("fuzz_image_header", name, bytes);
  }
}

// ---- Post sets of every arrangement (fuzz_posts) -------------------------------

enum Layout { CO_LOCATED, CLUSTERED, DENSE, REGULAR, SCATTERED, LAYOUT_COUNT };

std::vector<productkit::Post> postSet(Layout layout, int count, Random& random) {
  std::vector<productkit::Post> posts;
  const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(count))));
  for (int i = 0; i < count; ++i) {
    productkit::Post p;
    switch (layout) {
      case CO_LOCATED: p.row = 50; p.column = 60; break;
      case CLUSTERED: p.row = 50 + uniform(random, -2, 2); p.column = 60 + uniform(random, -2, 2); break;
      case DENSE: p.row = i / side; p.column = i % side; break;
      case REGULAR: p.row = (i / side) * 10; p.column = (i % side) * 10; break;
      default: p.row = uniform(random, 0, 99); p.column = uniform(random, 0, 119); break;
    }
    p.elevation = uniform(random, 0, 3000);
    p.accuracy = uniform(random, 0, 4095);
    p.verticalAccuracy = uniform(random, 0, 4095);
    posts.push_back(p);
  }
  return posts;
}

// Form 2 records of `posts`: each step is relative to the previous post, so
// the encoder gets positions sorted by row (steps are unsigned).
std::string form2PostRecords(std::vector<productkit::Post> posts) {
  std::sort(posts.begin(), posts.end(), [](const productkit::Post& a, const productkit::Post& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  return productkit::form2Records(posts);
}

void writePostSets(SeedWriter& out, Random& random, int count) {
  for (int i = 0; i < count; ++i) {
    const Layout layout = static_cast<Layout>(i % LAYOUT_COUNT);
    // Mostly a few hundred posts (mutation starts from inputs that run
    // fast); one set in eight of a few thousand.
    const int posts = i % 8 == 7 ? uniform(random, 1000, 5000) : uniform(random, 1, 300);
    const std::vector<productkit::Post> set = postSet(layout, posts, random);
    const bool form1 = uniform(random, 0, 3) == 0;
    const int carriage = form1 ? 0 : uniform(random, 0, 1) * 2;  // gzip'd here or "NC"
    std::string input(1, static_cast<char>((form1 ? 1 : 0) | (carriage << 1)));
    input += static_cast<char>(uniform(random, 0, 1) ? 6 : uniform(random, 1, 9));  // source kind
    input += static_cast<char>(uniform(random, 1, 40));                              // radius / 4
    input += form1 ? productkit::form1Payload(2, 2, 100, set) : form2PostRecords(set);
    out.add("fuzz_posts", "posts-" + std::to_string(i), input);
  }
  // Amplification: a small gzip stream of zeros carried as given (1 MiB:
  // 116 k posts from a kilobyte).
  const std::string zeros(1 << 20, '\0');
  out.add("fuzz_posts", "zeros-gzip",
          std::string("\2\6\12") + testsupport::gzipCompress(zeros, 9));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: vuziza_fuzz_seeds OUTDIR [COUNT] [SEED]\n";
    return 2;
  }
  const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  Random random(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u);
  SeedWriter out(argv[1]);
  writeProducts(out, random, count);
  writeNitfFiles(out, random, count);
  writePostSets(out, random, count);
  return 0;
}
