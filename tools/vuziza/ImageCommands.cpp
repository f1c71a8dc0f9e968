// chip and quicklook: image pixels written as JPEG.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Command.h"
#include "Commands.h"
#include "Drawing.h"
#include "JpegFile.h"
#include "ModelLoading.h"
#include "internal/Constants.h"
#include "nitf/FileHeader.h"
#include "nitf/ImageHeader.h"
#include "product/TAVReader.h"

namespace cli {

namespace {

constexpr long long MAX_CHIP_PIXELS = 100LL * 1000 * 1000;

// Image segment `number` (from 1) of the file, subheader read.
std::unique_ptr<ImageHeader> openImage(const std::string& path, int number) {
  requireReadableFile(path);
  FileHeader fileHeader;
  fileHeader.read(path);
  if (fileHeader.fhdr.compare(0, 4, "NITF") != 0 && fileHeader.fhdr.compare(0, 4, "NSIF") != 0)
    throw Failure(path + " is not a NITF file");
  if (number < 1 || number > fileHeader.numi)
    throw Failure(path + " has " + std::to_string(fileHeader.numi) + " image segment(s)");
  auto image = std::make_unique<ImageHeader>();
  image->read(path, fileHeader, number - 1);
  return image;
}

std::string undecodable(const ImageHeader& image) {
  return "cannot decode the image data (IC \"" + image.ic + "\", IMODE \"" +
         std::string(1, image.imode) + "\", NBPP " + std::to_string(image.nbpp) + ")" +
         (image.readFailure.empty() ? std::string() : ": " + image.readFailure);
}

// The RAW buffer of the last read as a picture.
Picture pictureOf(ImageHeader& image) {
  Picture picture(image.bufferWidth, image.bufferHeight, image.getBPP());
  const size_t bytes = picture.pixels.size();
  if (image.imageData && static_cast<size_t>(image.imageDataSize) >= bytes)
    std::copy(image.imageData, image.imageData + bytes, picture.pixels.begin());
  return picture;
}

// The samples of pixel (column, row): the BPP bands the library delivers
// (1, or 3 for RGB, RGB/LUT and YCbCr), or, for an image of three bands or
// more that it delivers as one (IREP MONO, MULTI), the first three, read as
// an RGB image's are.
Picture samplesAt(ImageHeader& image, int column, int row) {
  if (image.getBPP() == 1 && image.bandCount() >= 3) {
    ImageHeader threeBands(image);
    threeBands.irep = "RGB";
    if (threeBands.readImageChip(column, row, 1, 1)) return pictureOf(threeBands);
  }
  if (!image.readImageChip(column, row, 1, 1)) throw Failure(undecodable(image));
  return pictureOf(image);
}

// The reduction of a whole image for its quicklook: output pixel (X, Y) is
// the mean of SAMPLES x SAMPLES pixels spread evenly over its factor x
// factor box (every pixel of the box for factors up to SAMPLES). Sums of
// at most 16 samples of 255 fit 16 bits.
class Decimation {
 public:
  static constexpr long long SAMPLES = 4;

  Decimation(long long columns, long long rows, int channels, int size)
      : factor_(std::max(1LL, (std::max(columns, rows) + size - 1) / size)),
        samples_(std::min(factor_, SAMPLES)),
        width_(std::max(1LL, columns / factor_)),
        height_(std::max(1LL, rows / factor_)),
        channels_(channels),
        sampleColumns_(sampled(width_, columns)),
        sampleRows_(sampled(height_, rows)),
        sums_(static_cast<size_t>(width_ * height_ * channels_), 0) {}

  // The image rows sampled, ascending (a row may repeat in an image thinner
  // than one box).
  const std::vector<long long>& rows() const { return sampleRows_; }
  // True when the window of w x h pixels at (x, y) holds a sample.
  bool samples(long long x, long long y, long long w, long long h) const {
    return any(sampleColumns_, x, x + w) && any(sampleRows_, y, y + h);
  }
  // Adds the samples inside the window of w x h pixels at (x, y), whose
  // pixels (`channels` samples each) are at `pixels`, rows w x channels
  // bytes apart.
  void add(const unsigned char* pixels, long long x, long long y, long long w, long long h) {
    const auto [c0, c1] = range(sampleColumns_, x, x + w);
    const auto [r0, r1] = range(sampleRows_, y, y + h);
    for (size_t r = r0; r < r1; ++r) {
      const unsigned char* row = pixels + (sampleRows_[r] - y) * w * channels_;
      uint16_t* out = sums_.data() + static_cast<long long>(r / samples_) * width_ * channels_;
      for (size_t c = c0; c < c1; ++c) {
        const unsigned char* pixel = row + (sampleColumns_[c] - x) * channels_;
        uint16_t* sum = out + static_cast<long long>(c / samples_) * channels_;
        for (int k = 0; k < channels_; ++k) sum[k] = static_cast<uint16_t>(sum[k] + pixel[k]);
      }
    }
  }
  Picture picture() const {
    Picture out(static_cast<int>(width_), static_cast<int>(height_), channels_);
    const unsigned count = static_cast<unsigned>(samples_ * samples_);
    for (size_t i = 0; i < sums_.size(); ++i)
      out.pixels[i] = static_cast<unsigned char>(sums_[i] / count);
    return out;
  }

 private:
  // SAMPLES positions in each of `boxes` boxes of `factor_` along an axis of
  // `extent` pixels (clamped to it).
  std::vector<long long> sampled(long long boxes, long long extent) const {
    std::vector<long long> at;
    at.reserve(static_cast<size_t>(boxes * samples_));
    for (long long b = 0; b < boxes; ++b)
      for (long long k = 0; k < samples_; ++k)
        at.push_back(std::min(extent - 1, b * factor_ + (2 * k + 1) * factor_ / (2 * samples_)));
    return at;
  }
  static std::pair<size_t, size_t> range(const std::vector<long long>& at, long long from,
                                         long long to) {
    return {static_cast<size_t>(std::lower_bound(at.begin(), at.end(), from) - at.begin()),
            static_cast<size_t>(std::lower_bound(at.begin(), at.end(), to) - at.begin())};
  }
  static bool any(const std::vector<long long>& at, long long from, long long to) {
    const auto [first, last] = range(at, from, to);
    return first < last;
  }

  long long factor_, samples_, width_, height_;
  int channels_;
  std::vector<long long> sampleColumns_, sampleRows_;
  std::vector<uint16_t> sums_;
};

// Reads the window of w x h pixels at (x, y) of `image` into its buffer.
void readWindow(ImageHeader& image, long long x, long long y, long long w, long long h) {
  if (!image.readImageChip(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                           static_cast<int>(h)))
    throw Failure(undecodable(image));
}

// The whole image reduced so that its longer side is at most `size`,
// read in pieces so that memory stays near the size of the result plus one
// piece whatever the size of the image: uncompressed data row by row (the
// sampled rows only, in lengths of at most ROW_PIECE pixels), other codings
// block by block (each block that holds a sample decoded once, in pieces
// of at most TILE_EDGE pixels a side).
Picture decimatedImage(ImageHeader& image, int size) {
  constexpr long long ROW_PIECE = 1 << 20;
  constexpr long long TILE_EDGE = 4096;
  const long long columns = image.ncols, rows = image.nrows;
  if (columns < 1 || rows < 1) throw Failure(undecodable(image));
  Decimation decimation(columns, rows, image.getBPP(), size);
  // One reader for all the pieces.
  if (image.reader == nullptr && !image.path.empty())
    image.reader = DataReader::getDataReaderForFile(image.path);
  if (image.ic == "NC" || image.ic == "NM") {
    long long previous = -1;
    for (long long row : decimation.rows()) {
      if (row == previous) continue;
      previous = row;
      for (long long x = 0; x < columns; x += ROW_PIECE) {
        const long long w = std::min(ROW_PIECE, columns - x);
        readWindow(image, x, row, w, 1);
        decimation.add(image.imageData, x, row, w, 1);
      }
    }
    return decimation.picture();
  }
  const long long blockWidth = image.nppbh > 0 ? image.nppbh : columns;
  const long long blockHeight = image.nppbv > 0 ? image.nppbv : rows;
  const long long tileWidth = std::min(blockWidth, TILE_EDGE);
  const long long tileHeight = std::min(blockHeight, TILE_EDGE);
  for (long long y = 0; y < rows; y += tileHeight) {
    const long long h = std::min(tileHeight, rows - y);
    for (long long x = 0; x < columns; x += tileWidth) {
      const long long w = std::min(tileWidth, columns - x);
      if (!decimation.samples(x, y, w, h)) continue;
      readWindow(image, x, y, w, h);
      decimation.add(image.imageData, x, y, w, h);
    }
  }
  return decimation.picture();
}

Picture asRgb(const Picture& grey) {
  if (grey.channels == 3) return grey;
  Picture rgb(grey.width, grey.height, 3);
  for (size_t i = 0; i < grey.pixels.size(); ++i)
    std::fill_n(rgb.pixels.begin() + static_cast<long>(i * 3), 3, grey.pixels[i]);
  return rgb;
}

// Blue (low) through green to red (high) for t in [0, 1].
void colourFor(double t, unsigned char* rgb) {
  t = std::clamp(t, 0.0, 1.0);
  rgb[0] = static_cast<unsigned char>(255 * std::clamp(2 * t - 1, 0.0, 1.0));
  rgb[1] = static_cast<unsigned char>(255 * (1 - std::fabs(2 * t - 1)));
  rgb[2] = static_cast<unsigned char>(255 * std::clamp(1 - 2 * t, 0.0, 1.0));
}

void drawDot(Picture& picture, int cx, int cy, const unsigned char* rgb) {
  for (int y = cy - 1; y <= cy + 1; ++y)
    for (int x = cx - 1; x <= cx + 1; ++x)
      if (x >= 0 && y >= 0 && x < picture.width && y < picture.height)
        std::copy(rgb, rgb + 3, picture.at(x, y));
}

// Elevation of a post in metres, from the units of its segment.
double postMetres(const TAV& model, const ElevationSegmentData& segment, double value) {
  if (model.elevationFormat == "1.7" || segment.units == 2) return value / 10;
  if (segment.units == 1) return value * CommonModel::M_PER_FT;
  return value;
}

zel::ErrorCoordinate cornerOnGround(TAV& model, const zel::PixelCoordinate& pixel) {
  return groundOnPostsOrAtHeightOff(model, pixel);
}

// The grey levels at two fractions of the histogram, for a linear stretch.
struct Stretch {
  int low = 0;
  int high = 255;
};

Stretch stretchPercentiles(const Picture& picture, double lowFraction, double highFraction) {
  long long histogram[256] = {};
  for (unsigned char value : picture.pixels) ++histogram[value];
  const double total = static_cast<double>(picture.pixels.size());
  Stretch stretch;
  long long seen = 0;
  bool lowFound = false;
  for (int level = 0; level < 256; ++level) {
    seen += histogram[level];
    if (!lowFound && seen > lowFraction * total) {
      stretch.low = level;
      lowFound = true;
    }
    if (seen >= highFraction * total) {
      stretch.high = level;
      break;
    }
  }
  if (stretch.high <= stretch.low) return Stretch{};  // a flat picture stays as it is
  return stretch;
}

void applyStretch(Picture& picture, const Stretch& stretch) {
  const double gain = 255.0 / (stretch.high - stretch.low);
  for (unsigned char& value : picture.pixels)
    value =
        static_cast<unsigned char>(std::clamp(std::lround((value - stretch.low) * gain), 0L, 255L));
}

// What the legend of a product's quicklook shows.
struct Legend {
  double gsd = NAN;
  bool posts = false;
  double lowest = 1e300, highest = -1e300;  // metres
  bool haveCorners = false;
  zel::ErrorCoordinate corners[4];  // upper left, upper right, lower right, lower left
  double north = NAN;               // radians clockwise from the picture's up
};

// The direction of north in the quicklook: from the chip centre to the pixel
// of a ground point 0.001 degree north of its ground point.
double northInImage(TAV& model, double scaleX, double scaleY) {
  const zel::PixelCoordinate centre((model.width - 1) / 2.0, (model.height - 1) / 2.0);
  const zel::ErrorCoordinate ground = cornerOnGround(model, centre);
  if (!std::isfinite(ground.getLat())) return NAN;
  const zel::PixelCoordinate north = model.groundToImage(
      zel::DecimalCoordinate(ground.getLat() + 0.001, ground.getLon(), ground.getElev()));
  const double dx = (north.x - centre.x) * scaleX, dy = (north.y - centre.y) * scaleY;
  if (!std::isfinite(dx) || !std::isfinite(dy) || std::hypot(dx, dy) < 1e-9) return NAN;
  return std::atan2(dx, -dy);
}

std::string metresText(double value) { return fixed(value, 0) + " m"; }

// The picture with the corner coordinates written at its corners and a
// panel below it: the colour bar of the posts with its range, the ground
// sample distance and a north arrow.
Picture withLegend(const Picture& look, const Legend& legend) {
  const int scale = look.width >= 400 ? 2 : 1;
  const int margin = 4 * scale, line = textHeight(scale);
  const int panelHeight = 2 * margin + 5 * line;
  const int width = std::max(look.width, 230 * scale);
  Picture out(width, look.height + panelHeight, 3);
  fillRect(out, 0, 0, width, out.height, {40, 40, 40});
  for (int y = 0; y < look.height; ++y)
    std::copy(look.pixels.begin() + static_cast<long>(y) * look.width * 3,
              look.pixels.begin() + static_cast<long>(y + 1) * look.width * 3, out.at(0, y));

  if (legend.haveCorners) {
    // Latitude over longitude, inside each corner.
    for (int i = 0; i < 4; ++i) {
      const std::string lat = fixed(legend.corners[i].getLat(), 5);
      const std::string lon = fixed(legend.corners[i].getLon(), 5);
      const int w = std::max(textWidth(lat, scale), textWidth(lon, scale));
      const int x = (i == 1 || i == 2) ? look.width - w - scale : scale;
      const int y = (i >= 2) ? look.height - 2 * line - scale : scale;
      drawLabel(out, x, y, lat, scale);
      drawLabel(out, x, y + line, lon, scale);
    }
  }

  const int top = look.height + margin;
  int x = margin;
  if (legend.posts) {
    const int barWidth = 100 * scale, barHeight = line;
    for (int i = 0; i < barWidth; ++i) {
      unsigned char rgb[3];
      colourFor(static_cast<double>(i) / (barWidth - 1), rgb);
      fillRect(out, x + i, top, 1, barHeight, {rgb[0], rgb[1], rgb[2]});
    }
    drawLabel(out, x, top + barHeight + margin, metresText(legend.lowest), scale);
    const std::string high = metresText(legend.highest);
    drawLabel(out, x + barWidth - textWidth(high, scale), top + barHeight + margin + line, high,
              scale);
    x += barWidth + 3 * margin;
  }
  if (std::isfinite(legend.gsd)) {
    drawLabel(out, x, top, "GSD", scale);
    drawLabel(out, x, top + line + margin, fixed(legend.gsd, 2) + " m", scale);
    x += textWidth("00.00 m", scale) + 3 * margin;
  }
  if (std::isfinite(legend.north)) {
    // The arrow and its "N" stay inside the panel whatever their direction.
    const double radius = (panelHeight - 2 * margin) / 2.0 - line;
    const double cx = width - margin - radius - line, cy = look.height + panelHeight / 2.0;
    const double ux = std::sin(legend.north), uy = -std::cos(legend.north);
    const double tipX = cx + ux * radius, tipY = cy + uy * radius;
    const Colour white{255, 255, 255};
    drawLine(out, cx - ux * radius, cy - uy * radius, tipX, tipY, white, scale + 1);
    // The head: two strokes back from the tip at 30 degrees either side.
    const double back = radius * 0.5;
    for (double side : {-1.0, 1.0}) {
      const double angle = std::atan2(uy, ux) + zel::internal::PI + side * zel::internal::PI / 6;
      drawLine(out, tipX, tipY, tipX + std::cos(angle) * back, tipY + std::sin(angle) * back, white,
               scale + 1);
    }
    drawLabel(out, static_cast<int>(tipX + ux * line * 0.9) - textWidth("N", scale) / 2,
              static_cast<int>(tipY + uy * line * 0.9) - line / 2, "N", scale);
  }
  return out;
}

}  // namespace

int chipCommand(const std::vector<std::string>& words) {
  return runReporting("chip", [&] {
    const Arguments args(words, {"json"}, {{"image", 1}});
    const auto& p = args.positional();
    if (p.size() != 6) throw UsageError("expected FILE X Y W H OUT.jpg (see --help)");
    const int number = args.has("image") ? parseInteger(args.values("image")[0], "N") : 1;
    const int x = parseInteger(p[1], "X"), y = parseInteger(p[2], "Y");
    const int width = parseInteger(p[3], "W"), height = parseInteger(p[4], "H");
    if (width < 1 || height < 1 || static_cast<long long>(width) * height > MAX_CHIP_PIXELS)
      throw UsageError("W and H must be at least 1 and W x H at most 100 million pixels");
    auto image = openImage(p[0], number);
    if (!image->readImageChip(x, y, width, height)) throw Failure(undecodable(*image));
    const Picture picture = pictureOf(*image);
    writeJpeg(picture, p[5]);
    Report report(args.has("json"));
    report.add("file", p[5]).add("image", number);
    report.addNumbers("size", {double(picture.width), double(picture.height)}, 0);
    report.addNumbers("window", {double(x), double(y), double(width), double(height)}, 0);
    report.add("bands", picture.channels);
    report.print();
  });
}

int valueCommand(const std::vector<std::string>& words) {
  return runReporting("value", [&] {
    const Arguments args(words, {"json", "ground", "lonlat"}, {{"image", 1}});
    const auto& p = args.positional();
    const bool ground = args.has("ground"), json = args.has("json");
    if (p.empty()) throw UsageError("missing FILE (see --help)");
    if (ground && (p.size() < 3 || p.size() > 4))
      throw UsageError("expected FILE --ground LAT LON [H] (see --help)");
    if (!ground && p.size() != 3) throw UsageError("expected FILE X Y (see --help)");
    if (ground && args.has("image"))
      throw UsageError("--image is for X Y; --ground uses the product's image");
    const bool lonLat = args.has("lonlat");
    Report report(json);
    report.add("file", p[0]);
    zel::PixelCoordinate pixel;
    int number = 1;
    if (ground) {
      const double lat = parseNumber(p[lonLat ? 2 : 1], "LAT");
      const double lon = parseNumber(p[lonLat ? 1 : 2], "LON");
      if (lat < -90 || lat > 90 || lon < -180 || lon > 360)
        throw UsageError("LAT must lie in [-90, 90] and LON in [-180, 360]");
      const bool given = p.size() == 4;
      std::vector<zel::DecimalCoordinate> grounds{
          zel::DecimalCoordinate(lat, lon, given ? parseNumber(p[3], "H") : NAN)};
      auto model = openProduct(p[0], false);
      std::vector<std::string> errors(1);
      const std::vector<zel::PixelCoordinate> pixels =
          given ? model->groundToImage(grounds) : groundToImageOnPosts(*model, grounds, errors);
      if (!errors[0].empty()) throw Failure(errors[0]);
      pixel = pixels[0];
      report.add("latitude", lat, 9).add("longitude", lon, 9).add("elevation", grounds[0].elev, 3);
      report.add(json ? "elevationFrom" : "elevation from", std::string(given ? "given" : "posts"));
      report.add(json ? "pixelX" : "pixel x", pixel.x, 3)
          .add(json ? "pixelY" : "pixel y", pixel.y, 3);
    } else {
      number = args.has("image") ? parseInteger(args.values("image")[0], "N") : 1;
      pixel = zel::PixelCoordinate(parseNumber(p[1], "X"), parseNumber(p[2], "Y"));
    }
    auto image = openImage(p[0], number);
    const double column = std::floor(pixel.x + 0.5), row = std::floor(pixel.y + 0.5);
    if (!(column >= 0 && row >= 0 && column < image->ncols && row < image->nrows))
      throw Failure("pixel (" + fixed(pixel.x, 3) + ", " + fixed(pixel.y, 3) +
                    ") is outside the image of " + std::to_string(image->ncols) + " x " +
                    std::to_string(image->nrows) + " pixels");
    const Picture picture = samplesAt(*image, static_cast<int>(column), static_cast<int>(row));
    report.add("image", number);
    report.add("x", static_cast<int>(column)).add("y", static_cast<int>(row));
    std::vector<Report> bands;
    for (int band = 0; band < picture.channels; ++band) {
      Report value(json);
      value.add("band", band + 1)
          .add("value", static_cast<int>(picture.pixels[static_cast<size_t>(band)]));
      bands.push_back(value);
    }
    // The first BPP bands (1, or 3 for RGB and YCbCr), or three (see
    // samplesAt).
    report.add(json ? "bandCount" : "bands in the image", image->bandCount());
    report.add(json ? "decodedBands" : "bands decoded", picture.channels);
    if (json) {
      report.add("bands", bands);
    } else {
      for (int band = 0; band < picture.channels; ++band)
        report.add("band " + std::to_string(band + 1),
                   static_cast<int>(picture.pixels[static_cast<size_t>(band)]));
    }
    report.print();
  });
}

int quicklookCommand(const std::vector<std::string>& words) {
  return runReporting("quicklook", [&] {
    const Arguments args(words, {"json", "no-posts"}, {{"size", 1}});
    const auto& p = args.positional();
    if (p.size() != 2) throw UsageError("expected FILE OUT.jpg (see --help)");
    const int size = args.has("size") ? parseInteger(args.values("size")[0], "PIXELS") : 1024;
    if (size < 16 || size > 20000) throw UsageError("PIXELS must lie in [16, 20000]");
    const bool json = args.has("json");
    auto image = openImage(p[0], 1);
    Picture grey = decimatedImage(*image, size);
    const Stretch stretch = stretchPercentiles(grey, 0.02, 0.98);
    applyStretch(grey, stretch);
    const Picture look = asRgb(grey);
    const struct {
      int width, height;
    } full{image->ncols, image->nrows};
    const double scaleX = static_cast<double>(look.width) / full.width;
    const double scaleY = static_cast<double>(look.height) / full.height;

    Report report(json);
    if (json) {
      report.addNumbers("size", {double(full.width), double(full.height)}, 0);
      report.addNumbers("quicklookSize", {double(look.width), double(look.height)}, 0);
      report.addNumbers("stretch", {double(stretch.low), double(stretch.high)}, 0);
    } else {
      report.add("image", std::to_string(full.width) + " x " + std::to_string(full.height));
      report.add("quicklook", std::to_string(look.width) + " x " + std::to_string(look.height));
      report.add("stretch (2 % to 98 %)",
                 std::to_string(stretch.low) + " to " + std::to_string(stretch.high));
    }
    std::unique_ptr<DataReader> reader(DataReader::getDataReaderForFile(p[0]));
    const bool product = TAVReader::isTAV(reader.get());
    report.add("product", product);
    Legend legend;
    if (product) {
      auto model = openProduct(p[0], false);
      legend.gsd = model->gsd;
      report.add(json ? "groundSampleDistance" : "ground sample distance (m)", model->gsd, 3);
      int posts = 0;
      for (const auto& segment : model->elevationSegments) {
        for (const auto& post : segment.points) {
          const double metres = postMetres(*model, segment, post.elevation);
          legend.lowest = std::min(legend.lowest, metres);
          legend.highest = std::max(legend.highest, metres);
          ++posts;
        }
      }
      legend.posts = !args.has("no-posts") && posts > 0;
      report.add(json ? "elevationPosts" : "elevation posts", posts);
      if (posts > 0) {
        report.add(json ? "lowestPost" : "lowest post (m)", legend.lowest, 2);
        report.add(json ? "highestPost" : "highest post (m)", legend.highest, 2);
      }
      const double right = model->width - 1.0, bottom = model->height - 1.0;
      const zel::PixelCoordinate corners[] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
      const std::pair<const char*, const char*> names[] = {{"upperLeft", "upper left"},
                                                           {"upperRight", "upper right"},
                                                           {"lowerRight", "lower right"},
                                                           {"lowerLeft", "lower left"}};
      Report cornerList(json);
      for (int i = 0; i < 4; ++i) {
        const zel::ErrorCoordinate ground = cornerOnGround(*model, corners[i]);
        legend.corners[i] = ground;
        legend.haveCorners = true;
        Report corner(json);
        corner.add("latitude", ground.getLat(), 7).add("longitude", ground.getLon(), 7);
        corner.add("elevation", ground.getElev(), 2);
        cornerList.add(json ? names[i].first : names[i].second, corner);
      }
      report.add(json ? "corners" : "corners", cornerList);
      legend.north = northInImage(*model, scaleX, scaleY);
      if (std::isfinite(legend.north))
        report.add(json ? "northAngle" : "north (degrees clockwise from up)",
                   legend.north * zel::internal::DEGREES_PER_RADIAN, 1);
      Picture drawn = look;
      if (legend.posts) {
        for (const auto& segment : model->elevationSegments) {
          for (const auto& post : segment.points) {
            unsigned char rgb[3];
            colourFor((postMetres(*model, segment, post.elevation) - legend.lowest) /
                          std::max(legend.highest - legend.lowest, 1e-9),
                      rgb);
            drawDot(drawn, static_cast<int>(post.column * scaleX),
                    static_cast<int>(post.row * scaleY), rgb);
          }
        }
      }
      const Picture picture = withLegend(drawn, legend);
      writeJpeg(picture, p[1]);
      if (json)
        report.addNumbers("pictureSize", {double(picture.width), double(picture.height)}, 0);
      else
        report.add("picture with legend",
                   std::to_string(picture.width) + " x " + std::to_string(picture.height));
    } else {
      writeJpeg(look, p[1]);
    }
    report.print();
  });
}

}  // namespace cli
