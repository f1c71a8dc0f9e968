// i2g and g2i: image to ground and ground to image on a product.
//
// A point on the command line is answered as a "key: value" listing (or one
// JSON object); points on standard input are answered one line per point, in
// input order (or one JSON object per line), through the model's batch calls.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

#include "Command.h"
#include "Commands.h"
#include "ModelLoading.h"

namespace cli {

namespace {

// Marks a height that was not given and fills the numbers of a failed point; LineWriter writes it
// as null in JSON and through appendFixed in text.
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// One answer line: named numbers, written as blank-separated columns or as
// one JSON object, plus an optional word column and error.
class LineWriter {
 public:
  // The 64 KiB buffer is written out by endLine once it nears that size and by the destructor for
  // the rest; copying is deleted so one buffer is never written twice.
  explicit LineWriter(bool json) : json_(json) { buffer_.reserve(1 << 16); }
  ~LineWriter() { flush(); }
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  void number(const char* key, double value, int decimals) {
    separate(key);
    if (json_ && !std::isfinite(value))
      buffer_ += "null";
    else
      appendFixed(buffer_, value, decimals);
  }
  void flag(const char* key, bool value, const char* yes, const char* no) {
    separate(key);
    buffer_ += json_ ? (value ? "true" : "false") : (value ? yes : no);
  }
  // Only JSON carries the message on the answer line; in text the message appears only on standard
  // error, through reportPointFailure.
  void error(const std::string& message) {
    if (json_ && !message.empty()) {
      separate("error");
      buffer_ += jsonString(message);
    }
  }
  // Resetting first_ makes the next number open a new JSON object or start a text line without a
  // leading blank.
  void endLine() {
    buffer_ += json_ ? "}\n" : "\n";
    first_ = true;
    if (buffer_.size() > (1 << 16) - 512) flush();
  }
  void flush() {
    out() << buffer_;
    buffer_.clear();
  }

 private:
  // Text lines hold values only, one blank apart, with no keys; JSON writes each key before its
  // value.
  void separate(const char* key) {
    if (json_) {
      buffer_ += first_ ? "{\"" : ", \"";
      buffer_ += key;
      buffer_ += "\": ";
    } else if (!first_) {
      buffer_ += ' ';
    }
    first_ = false;
  }

  bool json_;
  bool first_ = true;
  std::string buffer_;
};

void reportPointFailure(const std::string& command, const InputPoint& point,
                        const std::string& message) {
  // Flushes only what has already reached out(); answer lines still held in a LineWriter buffer
  // are not written by this.
  out().flush();
  std::cerr << "vuziza " << command << ": line " << point.line << ": " << message << "\n";
}

// The latitude and longitude of a point given in the user's order.
void groundOrder(const InputPoint& point, bool lonLat, double& lat, double& lon) {
  lat = point.values[lonLat ? 1 : 0];
  lon = point.values[lonLat ? 0 : 1];
}

void requireGroundRange(double lat, double lon, const InputPoint& point) {
  // Longitudes up to 360 are accepted as well as negative ones. A NaN fails every comparison and
  // is refused.
  if (lat >= -90 && lat <= 90 && lon >= -180 && lon <= 360) return;
  // A line of 0 is a point from the command line (the InputPoint default), so the message then
  // carries no line prefix.
  const std::string where = point.line ? "line " + std::to_string(point.line) + ": " : "";
  throw UsageError(where + "LAT must lie in [-90, 90] and LON in [-180, 360]");
}

// The points given after FILE on the command line (one point), or read from
// standard input when there are none.
std::vector<InputPoint> pointsOf(const Arguments& args, const std::vector<std::string>& names,
                                 size_t minimum) {
  const auto& words = args.positional();
  // words[0] is FILE, so callers must have checked that it is present; otherwise the subtraction
  // would wrap.
  const size_t given = words.size() - 1;
  if (given == 0) return readPoints(std::cin, names, minimum);
  // For example, i2g FILE 10 gives one value, fewer than the minimum of 2, and g2i with four
  // numbers exceeds the three names.
  if (given < minimum || given > names.size())
    throw UsageError("wrong number of arguments (see --help)");
  InputPoint point;
  for (size_t i = 0; i < given; ++i) point.values.push_back(parseNumber(words[i + 1], names[i]));
  return {point};
}

}  // namespace

int imageToGroundCommand(const std::vector<std::string>& words) {
  return runReportingStatus("i2g", [&] {
    const Arguments args(words, {"json", "full-read", "lonlat"},
                         {{"height", 1}, {"height-sigma", 1}});
    const auto& p = args.positional();
    if (p.empty()) throw UsageError("missing FILE (see --help)");
    // Only FILE alone (points from standard input) or FILE X Y is accepted, so a command-line
    // point takes its height only from --height.
    if (p.size() != 1 && p.size() != 3) throw UsageError("expected FILE [X Y] (see --help)");
    const bool json = args.has("json"), lonLat = args.has("lonlat");
    const double height =
        args.has("height") ? parseNumber(args.values("height")[0], "height") : NOT_A_NUMBER;
    // With a height accuracy the posts are not looked up at all.
    const bool sigmaGiven = args.has("height-sigma");
    const double heightSigma =
        sigmaGiven ? parseNumber(args.values("height-sigma")[0], "height sigma") : NOT_A_NUMBER;
    // The negated comparison also refuses a sigma that is not a number.
    if (sigmaGiven && !(heightSigma > 0)) throw UsageError("the height sigma must be positive");
    if (sigmaGiven && !args.has("height")) throw UsageError("--height-sigma needs --height");
    const bool fromInput = p.size() == 1;
    // Command-line points are checked before the file is read; standard
    // input is read once the product is known to open.
    const std::vector<std::string> names{"X", "Y", "H"};
    // Parsing command-line points before openProduct reports usage errors before file errors;
    // standard input is read only after the product opens, so a bad file fails without waiting for
    // input.
    const std::vector<InputPoint> given =
        fromInput ? std::vector<InputPoint>{} : pointsOf(args, names, 2);
    auto model = openProduct(p[0], args.has("full-read"));
    const std::vector<InputPoint> points = fromInput ? pointsOf(args, names, 2) : given;

    // Points inside the image go to the model in one batch.
    std::vector<zel::PixelCoordinate> pixels;
    std::vector<double> heights;
    // SIZE_MAX marks a point outside the image that is never sent to the model; any other value
    // indexes pixels, heights, errors and grounds.
    std::vector<size_t> batchIndex(points.size(), SIZE_MAX);
    bool anyHeight = false;
    for (size_t i = 0; i < points.size(); ++i) {
      const zel::PixelCoordinate pixel(points[i].values[0], points[i].values[1]);
      if (!insideModelImage(*model, pixel)) continue;
      batchIndex[i] = pixels.size();
      pixels.push_back(pixel);
      // A third value on an input line overrides --height for that point; without either the
      // height is NaN.
      heights.push_back(points[i].values.size() > 2 ? points[i].values[2] : height);
      // When every height is NaN, the plain imageToGround call is used below instead of the
      // override call.
      anyHeight = anyHeight || !std::isnan(heights.back());
    }
    std::vector<std::string> errors;
    const std::vector<zel::ErrorCoordinate> grounds =
        sigmaGiven  ? model->imageToGroundAtHeight(pixels, heights, {heightSigma}, &errors)
        : anyHeight ? model->imageToGroundOverrideHeight(pixels, heights, &errors)
                    : model->imageToGround(pixels, &errors);

    int status = 0;
    LineWriter writer(json);
    for (size_t i = 0; i < points.size(); ++i) {
      const zel::PixelCoordinate pixel(points[i].values[0], points[i].values[1]);
      const size_t k = batchIndex[i];
      // A point fails when it lay outside the image or when the model left an error message for
      // it.
      const bool failed = k == SIZE_MAX || !errors[k].empty();
      const std::string error = k == SIZE_MAX ? outsideImageText(*model, pixel)
                                : failed      ? libraryText(errors[k])
                                              : std::string();
      const zel::ErrorCoordinate ground =
          failed ? zel::ErrorCoordinate(NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER,
                                        NOT_A_NUMBER)
                 : grounds[k];
      // A command-line run has exactly one point, so it throws on failure (exit status 1) or
      // prints its report and returns 0.
      if (!fromInput) {
        if (failed) throw Failure(error);
        Report report(json);
        report.add("x", pixel.x, 3).add("y", pixel.y, 3);
        if (lonLat)
          report.add("longitude", ground.getLon(), 9).add("latitude", ground.getLat(), 9);
        else
          report.add("latitude", ground.getLat(), 9).add("longitude", ground.getLon(), 9);
        report.add("elevation", ground.getElev(), 3).add("ce90", ground.getCE(), 3);
        report.add("le90", ground.getLE(), 3);
        report.print();
        return 0;
      }
      // A failed input point still gets an answer line, with NaN numbers, so the output keeps one
      // line per input line in input order; the run then ends with status 1.
      if (failed) {
        reportPointFailure("i2g", points[i], error);
        status = EXIT_FAILED;
      }
      writer.number("x", pixel.x, 3);
      writer.number("y", pixel.y, 3);
      if (lonLat) writer.number("longitude", ground.getLon(), 9);
      writer.number("latitude", ground.getLat(), 9);
      if (!lonLat) writer.number("longitude", ground.getLon(), 9);
      writer.number("elevation", ground.getElev(), 3);
      writer.number("ce90", ground.getCE(), 3);
      writer.number("le90", ground.getLE(), 3);
      if (failed) writer.error(error);
      writer.endLine();
    }
    return status;
  });
}

int groundToImageCommand(const std::vector<std::string>& words) {
  return runReportingStatus("g2i", [&] {
    const Arguments args(words, {"json", "full-read", "lonlat"}, {});
    const auto& p = args.positional();
    if (p.empty()) throw UsageError("missing FILE (see --help)");
    const bool json = args.has("json"), lonLat = args.has("lonlat");
    const bool fromInput = p.size() == 1;
    // The names follow the user's column order, so a parse error names the coordinate the user
    // actually typed.
    const std::vector<std::string> names = lonLat ? std::vector<std::string>{"LON", "LAT", "H"}
                                                  : std::vector<std::string>{"LAT", "LON", "H"};
    const std::vector<InputPoint> given =
        fromInput ? std::vector<InputPoint>{} : pointsOf(args, names, 2);
    auto model = openProduct(p[0], args.has("full-read"));
    const std::vector<InputPoint> points = fromInput ? pointsOf(args, names, 2) : given;

    std::vector<zel::DecimalCoordinate> grounds;
    grounds.reserve(points.size());
    bool anyUnknown = false;
    for (const InputPoint& point : points) {
      double lat = 0, lon = 0;
      groundOrder(point, lonLat, lat, lon);
      // This check runs for every point before any is solved, so one out-of-range line stops the
      // whole run with status 2 and no answers.
      requireGroundRange(lat, lon, point);
      const double height = point.values.size() > 2 ? point.values[2] : NOT_A_NUMBER;
      // A single point without H sends the whole batch through groundToImageOnPosts, which can
      // report per-point errors; otherwise groundToImage is used, and errors stays all empty.
      anyUnknown = anyUnknown || std::isnan(height);
      grounds.emplace_back(lat, lon, height);
    }
    // Sized to the points so that the groundToImage path can be indexed below like the posts path.
    std::vector<std::string> errors(grounds.size());
    const std::vector<zel::PixelCoordinate> pixels =
        anyUnknown ? groundToImageOnPosts(*model, grounds, errors) : model->groundToImage(grounds);

    int status = 0;
    LineWriter writer(json);
    for (size_t i = 0; i < points.size(); ++i) {
      const bool failed = !errors[i].empty();
      // Fewer than three values means the height was not given and came from the posts.
      const bool fromPosts = points[i].values.size() < 3;
      const zel::PixelCoordinate pixel =
          failed ? zel::PixelCoordinate(NOT_A_NUMBER, NOT_A_NUMBER) : pixels[i];
      const zel::DecimalCoordinate& g = grounds[i];
      const double elevation = failed ? NOT_A_NUMBER : g.elev;
      // A failed point is reported as outside.
      const bool inside = !failed && onImagePixels(*model, pixel);
      if (!fromInput) {
        if (failed) throw Failure(errors[i]);
        Report report(json);
        if (lonLat)
          report.add("longitude", g.lon, 9).add("latitude", g.lat, 9);
        else
          report.add("latitude", g.lat, 9).add("longitude", g.lon, 9);
        report.add("elevation", elevation, 3);
        // JSON keys carry no blanks, so the key takes a different form in each output.
        report.add(json ? "elevationFrom" : "elevation from",
                   std::string(fromPosts ? "posts" : "given"));
        report.add("x", pixel.x, 3).add("y", pixel.y, 3).add("inside", inside);
        report.print();
        return 0;
      }
      if (failed) {
        reportPointFailure("g2i", points[i], errors[i]);
        status = EXIT_FAILED;
      }
      if (lonLat) writer.number("longitude", g.lon, 9);
      writer.number("latitude", g.lat, 9);
      if (!lonLat) writer.number("longitude", g.lon, 9);
      writer.number("elevation", elevation, 3);
      writer.number("x", pixel.x, 3);
      writer.number("y", pixel.y, 3);
      writer.flag("inside", inside, "inside", "outside");
      if (failed) writer.error(errors[i]);
      writer.endLine();
    }
    return status;
  });
}

}  // namespace cli
