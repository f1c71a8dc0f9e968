// info: a summary of a NITF file (images, corners, camera model, elevation
// posts), the raw field listing on request, or JSON shaped like gdalinfo's.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "Command.h"
#include "Commands.h"
#include "ModelLoading.h"
#include "model/TAV.h"
#include "nitf/NITF.h"
#include "tre/BLOCKA.h"
#include "tre/ICHIPB.h"
#include "tre/RPC00B.h"

namespace cli {

namespace {

// A field's text without the blanks that pad it.
std::string trimmed(const std::string& text) {
  // Where the text is empty or all blanks, find_first_not_of gives npos and the result is empty.
  // Otherwise it keeps the span from the first to the last non-blank character, so "  ab " gives
  // begin 2, last 3, substr(2, 2) = "ab".
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// Each parsed record type prints its own fields. A null pointer or a type not handled here fails
// every dynamic_cast and falls through to the raw tag and text, framed by dashes.
void printExtension(Extension* extension, const TRE& record) {
  if (auto* rpc = dynamic_cast<RPC00B*>(extension)) return rpc->printTags();
  if (auto* chip = dynamic_cast<ICHIPB*>(extension)) return chip->printTags();
  if (auto* block = dynamic_cast<BLOCKA*>(extension)) return block->printTags();
  std::cout << "------" << record.tag << "------\n" << record.text << "\n\n";
}

// The raw listing: every field of every header and extension.
void printListings(NITF& file) {
  // The order is fixed: the file header first, then each image header followed by its extension
  // records, then every data extension header.
  withLibraryListing([&file] {
    file.fileHeader.printTags();
    for (ImageHeader& image : file.images) {
      image.printTags();
      // Records and parsed extensions are paired by position. When there are fewer parsed
      // extensions than records, the extra records are printed raw through a null pointer.
      const auto records = image.extensionRecords();
      for (size_t i = 0; i < records.size(); ++i)
        printExtension(i < image.extensions.size() ? image.extensions[i] : nullptr, records[i]);
    }
    for (DESHeader& segment : file.dataExtensions) segment.printTags();
  });
}

// Keys: camelCase in JSON, words in the text summary.
class Keys {
 public:
  explicit Keys(bool json) : json_(json) {}
  // Each call site names both spellings, so one report-building path serves both output modes.
  const char* operator()(const char* jsonKey, const char* textKey) const {
    return json_ ? jsonKey : textKey;
  }

 private:
  bool json_;
};

// A corner is usable only if both its latitude and longitude are finite. A single NaN or infinity
// among the eight values marks the whole quad as unknown.
bool cornersKnown(const zel::GeoQuad& quad) {
  for (const zel::DecimalCoordinate* c : {&quad.ul, &quad.ur, &quad.lr, &quad.ll})
    if (!std::isfinite(c->lat) || !std::isfinite(c->lon)) return false;
  return true;
}

// An image's footprint: IGEOLO, or where that is blank the camera model's.
struct Footprint {
  zel::GeoQuad quad;
  // Set only when all four corners are finite, or when the model resolved all four; otherwise the
  // corners are left out of the report.
  bool known = false;
  // Picks the label and the "model" versus "IGEOLO" source shown by addCorners.
  bool fromModel = false;
};

// groundOnPostsOrAtHeightOff as a ground point; false when it fails.
bool groundOfCorner(TAV& model, const zel::PixelCoordinate& pixel, zel::DecimalCoordinate& ground) {
  // The exception may arrive either as a pointer or as a reference. The pointer form is deleted
  // here because the catcher owns it. Either way the function returns false and ground is left
  // unchanged.
  try {
    const zel::ErrorCoordinate g = groundOnPostsOrAtHeightOff(model, pixel);
    ground = zel::DecimalCoordinate(g.lat, g.lon, g.elev);
    return true;
  } catch (BaseException* error) {
    delete error;
  } catch (BaseException&) {
  }
  return false;
}

// The outer corners of the image (-0.5 to width - 0.5) through image-to-ground
// on the model of the first image's records.
Footprint modelFootprint(const std::string& path) {
  Footprint footprint;
  TAV model(path.c_str(), true);
  // If the model cannot be built, the footprint comes back with known false, and callers then
  // print no corners.
  if (!model.getIsInitialized()) return footprint;
  // Pixel centres sit at whole numbers, so the outer edges lie half a pixel out. A width of 1000
  // gives right = 999.5.
  const double right = model.getWidth() - 0.5, bottom = model.getHeight() - 0.5;
  const std::pair<zel::PixelCoordinate, zel::DecimalCoordinate*> corners[] = {
      {zel::PixelCoordinate(-0.5, -0.5), &footprint.quad.ul},
      {zel::PixelCoordinate(right, -0.5), &footprint.quad.ur},
      {zel::PixelCoordinate(right, bottom), &footprint.quad.lr},
      {zel::PixelCoordinate(-0.5, bottom), &footprint.quad.ll}};
  // The first corner that fails stops the walk. The partly filled quad is returned with known
  // still false.
  for (const auto& corner : corners)
    if (!groundOfCorner(model, corner.first, *corner.second)) return footprint;
  // Both flags are set only after all four corners have resolved.
  footprint.known = footprint.fromModel = true;
  return footprint;
}

// IGEOLO corners are tried first. Only image 0 of a product file falls back to the model, since
// modelFootprint reads the model of the first image's records. Later images with blank corners
// stay unknown.
Footprint footprintOf(NITF& file, int index, const std::string& path, bool product) {
  Footprint footprint;
  footprint.quad = file.getCorners(index);
  footprint.known = cornersKnown(footprint.quad);
  if (!footprint.known && index == 0 && product) return modelFootprint(path);
  return footprint;
}

// gdalinfo's cornerCoordinates ([longitude, latitude] pairs) and wgs84Extent,
// and where they come from ("IGEOLO" or "model").
void addCorners(Report& report, bool json, const Footprint& footprint) {
  const zel::GeoQuad& quad = footprint.quad;
  const Keys key(json);
  Report corners(json);
  // names and points are parallel arrays in the order upper left, lower left, lower right, upper
  // right.
  const std::pair<const char*, const char*> names[] = {{"upperLeft", "upper left"},
                                                       {"lowerLeft", "lower left"},
                                                       {"lowerRight", "lower right"},
                                                       {"upperRight", "upper right"}};
  const zel::DecimalCoordinate* points[] = {&quad.ul, &quad.ll, &quad.lr, &quad.ur};
  for (int i = 0; i < 4; ++i) {
    // JSON writes [longitude, latitude] to 7 decimals, while the text writes latitude first and
    // labels the order.
    if (json)
      corners.addNumbers(names[i].first, {points[i]->lon, points[i]->lat}, 7);
    else
      corners.addRaw(
          names[i].second,
          fixed(points[i]->lat, 7) + ", " + fixed(points[i]->lon, 7) + " (latitude, longitude)",
          "");
  }
  report.add(key("cornerCoordinates",
                 footprint.fromModel ? "corners (camera model)" : "corners (IGEOLO)"),
             corners);
  // The text summary stops here, because its label already names the source; the extent and source
  // keys are JSON only.
  if (!json) return;
  std::string ring = "[[";
  // Five points close the ring. Index 4 wraps through i % 4 back to the upper left corner.
  for (int i = 0; i < 5; ++i)
    ring += std::string(i ? ", " : "") + "[" + fixed(points[i % 4]->lon, 7) + ", " +
            fixed(points[i % 4]->lat, 7) + "]";
  ring += "]]";
  Report extent(true);
  // The ring is built as text and passed to addRaw.
  extent.add("type", "Polygon").addRaw("coordinates", ring, ring);
  report.add("wgs84Extent", extent);
  report.add("cornerCoordinatesFrom", footprint.fromModel ? "model" : "IGEOLO");
}

// Every key is camelCase whatever json is; the only caller passes true.
Report rpcReport(bool json, const RPC00B& rpc) {
  Report r(json);
  r.add("success", rpc.success);
  r.addExact("errBias", rpc.err_bias).addExact("errRand", rpc.err_rand);
  r.add("lineOff", rpc.line_off).add("sampOff", rpc.samp_off);
  r.addExact("latOff", rpc.lat_off).addExact("longOff", rpc.long_off);
  r.add("heightOff", rpc.height_off);
  r.add("lineScale", rpc.line_scale).add("sampScale", rpc.samp_scale);
  r.addExact("latScale", rpc.lat_scale).addExact("longScale", rpc.long_scale);
  r.add("heightScale", rpc.height_scale);
  // Each coefficient array is copied as exactly RPC00B::COEFF_COUNT values.
  const auto list = [](const double* values) {
    return std::vector<double>(values, values + RPC00B::COEFF_COUNT);
  };
  r.addExactNumbers("lineNumCoeff", list(rpc.line_num_coeff));
  r.addExactNumbers("lineDenCoeff", list(rpc.line_den_coeff));
  r.addExactNumbers("sampNumCoeff", list(rpc.samp_num_coeff));
  r.addExactNumbers("sampDenCoeff", list(rpc.samp_den_coeff));
  return r;
}

Report ichipbReport(bool json, const ICHIPB& c) {
  Report r(json);
  r.add("xfrmFlag", c.xfrm_flag).addExact("scaleFactor", c.scale_factor);
  r.add("anamrphCorr", c.anamrph_corr).add("scanblkNum", c.scanblk_num);
  // Output (chip) and full-image pixels of the four corners, row then column.
  r.addExactNumbers("opRowCol11", {c.op_row_11, c.op_col_11});
  r.addExactNumbers("opRowCol12", {c.op_row_12, c.op_col_12});
  r.addExactNumbers("opRowCol21", {c.op_row_21, c.op_col_21});
  r.addExactNumbers("opRowCol22", {c.op_row_22, c.op_col_22});
  r.addExactNumbers("fiRowCol11", {c.fi_row_11, c.fi_col_11});
  r.addExactNumbers("fiRowCol12", {c.fi_row_12, c.fi_col_12});
  r.addExactNumbers("fiRowCol21", {c.fi_row_21, c.fi_col_21});
  r.addExactNumbers("fiRowCol22", {c.fi_row_22, c.fi_col_22});
  // These come after the eight corner pairs.
  r.add("fiRow", c.fi_row).add("fiCol", c.fi_col);
  return r;
}

// index is zero-based here. JSON reports it as index + 1, so the first image is 1.
Report imageReport(bool json, NITF& file, int index, const Footprint& footprint) {
  const Keys key(json);
  // index must be below images.size(); the callers loop only up to imageCount.
  ImageHeader& image = file.images[static_cast<size_t>(index)];
  Report report(json);
  if (json) report.add("index", index + 1);
  if (json)
    report.addNumbers("size", {double(image.ncols), double(image.nrows)}, 0);
  else
    report.add("size", std::to_string(image.ncols) + " x " + std::to_string(image.nrows) +
                           " (columns x rows)");
  report.add(key("bandCount", "bands"), image.bandCount());
  report.add(key("representation", "representation (IREP)"), trimmed(image.irep));
  Report coding(json);
  // IMODE is a single character, so it is wrapped into a one-character string.
  coding.add("ic", image.ic).add("imode", std::string(1, image.imode));
  coding.add("nbpp", image.nbpp).add("abpp", image.abpp).add("pvtype", trimmed(image.pvtype));
  // JSON nests the coding fields as an object. The text summary folds them into one line, such as
  // "IC NC, IMODE B, NBPP 8, ABPP 8, PVTYPE INT".
  if (json)
    report.add("coding", coding);
  else
    report.add("coding", "IC " + image.ic + ", IMODE " + std::string(1, image.imode) + ", NBPP " +
                             std::to_string(image.nbpp) + ", ABPP " + std::to_string(image.abpp) +
                             ", PVTYPE " + trimmed(image.pvtype));
  report.add(key("imageDateTime", "date and time (IDATIM)"), image.idatim);
  if (footprint.known) addCorners(report, json, footprint);
  std::vector<Report> extensions;
  std::string tags;
  // JSON gets each record's tag and the byte length of its text. The text summary joins the
  // trimmed tags with commas, or says "none" when there are no records.
  for (const TRE& record : image.extensionRecords()) {
    Report extension(json);
    extension.add("tag", record.tag).add("length", static_cast<int>(record.text.size()));
    extensions.push_back(extension);
    tags += (tags.empty() ? "" : ", ") + trimmed(record.tag);
  }
  if (json)
    report.add("extensions", extensions);
  else
    report.add("extensions", tags.empty() ? std::string("none") : tags);
  return report;
}

Report dataExtensionReport(bool json, DESHeader& segment) {
  Report report(json);
  report.add("desid", trimmed(segment.desid)).add("desver", segment.desver);
  report.add("length", segment.getDESLength()).add("desshl", segment.desshl);
  return report;
}

// Codes 0 to 2 have names, and any other value, negative included, is "other".
const char* unitsName(int units) {
  switch (units) {
    case 0: return "metres";
    case 1: return "feet";
    case 2: return "decimetres";
    default: return "other";
  }
}

const char* datumName(int datum) {
  static const char* const NAMES[] = {"HAE", "MSL84", "MSL96", "MSL08", "AGL"};
  // Codes 0 to 4 index NAMES, and anything outside that range is "other" rather than an
  // out-of-bounds read.
  return datum >= 0 && datum < 5 ? NAMES[datum] : "other";
}

Report elevationReport(bool json, const ElevationSegmentData& segment) {
  const Keys key(json);
  Report report(json);
  report.add("label", trimmed(segment.label));
  // The count of posts actually held is reported beside the header's stated count, so the two can
  // be compared.
  report.add(key("postCount", "posts"), static_cast<int>(segment.points.size()));
  report.add(key("statedPostCount", "stated post count"), segment.postCount);
  report.add(key("dtedLevel", "DTED level"), segment.dtedLevel);
  report.add(key("dataSource", "data source"), static_cast<int>(segment.dataSource));
  report.add(key("verticalDatum", "vertical datum"), std::string(datumName(segment.verticalDatum)));
  report.add("units", std::string(unitsName(segment.units)));
  report.add(key("baseElevation", "base elevation"), segment.baseElevation);
  // Code 0 is GZ, 1 is NC, and any other code is "other".
  report.add("compression", segment.compression == 0   ? std::string("GZ")
                            : segment.compression == 1 ? std::string("NC")
                                                       : std::string("other"));
  report.add(key("searchRadius", "search radius (pixels)"), segment.searchRadius);
  report.add("desshf", segment.desshf);
  return report;
}

}  // namespace

int infoCommand(const std::vector<std::string>& words) {
  return runReporting("info", [&] {
    // Only the flags json and all are recognised.
    const Arguments args(words, {"json", "all"}, {});
    // Exactly one positional argument is accepted; none, or two or more, is a usage error.
    if (args.positional().size() != 1) throw UsageError("expected one FILE (see --help)");
    const std::string& path = args.positional()[0];
    requireReadableFile(path);
    NITF file(path);
    const std::string& fhdr = file.fileHeader.fhdr;
    // The header must begin with NITF or NSIF; any other start ends the command with a Failure.
    if (fhdr.compare(0, 4, "NITF") != 0 && fhdr.compare(0, 4, "NSIF") != 0)
      throw Failure(path + " is not a NITF file");
    const bool json = args.has("json");
    const Keys key(json);

    Report report(json);
    if (json) {
      report.add("description", path).add("driverShortName", "NITF");
    } else {
      report.add("file", path);
    }
    report.add("version", fhdr).add("title", trimmed(file.fileHeader.ftitle));
    const long long stated = file.fileHeader.fl, held = fileSizeOnDisk(path);
    report.add(key("fileLength", "file length (FL)"), stated);
    report.add(key("fileSize", "file size"), held);
    // A negative size on disk is not compared at all. FL 10000 with 8000 bytes on disk gives
    // truncated true, and in text mode it also adds the warning.
    const bool shortFile = held >= 0 && held < stated;
    report.add(key("truncated", "truncated"), shortFile);
    if (shortFile && !json)
      report.add("warning", "the file holds " + std::to_string(held) + " bytes, fewer than the " +
                                std::to_string(stated) + " its header states (FL)");

    // The first image at the top level, as gdalinfo describes a dataset.
    const int imageCount = static_cast<int>(file.images.size());
    const bool product = TAV::isTAV(path.c_str());
    std::vector<Footprint> footprints;
    // Footprints are computed once, because both the top-level JSON and each image report use
    // them. The model fallback is costly.
    for (int i = 0; i < imageCount; ++i) footprints.push_back(footprintOf(file, i, path, product));
    // In JSON the top level mirrors the first image, as gdalinfo does for a dataset.
    if (imageCount > 0 && json) {
      ImageHeader& first = file.images[0];
      report.addNumbers("size", {double(first.ncols), double(first.nrows)}, 0);
      if (footprints[0].known) addCorners(report, true, footprints[0]);
      std::vector<Report> bands;
      for (int b = 0; b < first.bandCount(); ++b) {
        Report band(true);
        // More than 8 bits per pixel is reported as UInt16; NBPP 11, for example, gives UInt16,
        // and 8 gives Byte.
        band.add("band", b + 1).add("type", first.nbpp > 8 ? "UInt16" : "Byte");
        // IREPBAND may hold fewer entries than there are bands, so the representation is added
        // only where an entry exists.
        if (static_cast<size_t>(b) < first.irepband.size())
          band.add("representation", trimmed(first.irepband[static_cast<size_t>(b)]));
        bands.push_back(band);
      }
      report.add("bands", bands);
    }
    std::vector<Report> images, segments;
    for (int i = 0; i < imageCount; ++i)
      images.push_back(imageReport(json, file, i, footprints[static_cast<size_t>(i)]));
    for (DESHeader& segment : file.dataExtensions)
      segments.push_back(dataExtensionReport(json, segment));
    report.add(key("imageSegmentCount", "image segments"), imageCount);
    if (json)
      report.add("images", images);
    else
      for (Report& image : images)
        report.add("image " + std::to_string(&image - images.data() + 1), image);
    if (json)
      report.add("dataExtensionSegments", segments);
    else
      report.add("data extension segments", static_cast<int>(segments.size()));

    // The product: its camera model, chip record and posts.
    report.add("product", product);
    if (imageCount > 0) {
      ImageHeader& first = file.images[0];
      // The unique_ptr wrappers delete the returned extensions when this block ends.
      std::unique_ptr<Extension> rpc(first.getExtension("RPC00B"));
      std::unique_ptr<Extension> chip(first.getExtension("ICHIPB"));
      // The RPC and chip records appear only in JSON; the text summary leaves them out.
      if (auto* r = dynamic_cast<RPC00B*>(rpc.get()); r && json)
        report.add("rpc", rpcReport(true, *r));
      if (auto* c = dynamic_cast<ICHIPB*>(chip.get()); c && json)
        report.add("ichipb", ichipbReport(true, *c));
    }
    if (product) {
      TAV model(path.c_str(), false);
      // Reports whether the model initialised. The GSD and elevation posts follow only when it
      // did.
      report.add(key("sensorModel", "sensor model"), model.getIsInitialized());
      if (model.getIsInitialized()) {
        // The ground sample distance is written with 3 decimals.
        report.add(key("groundSampleDistance", "ground sample distance (m)"), model.gsd, 3);
        std::vector<Report> elevations;
        for (const ElevationSegmentData& segment : model.elevationSegments)
          elevations.push_back(elevationReport(json, segment));
        if (json) {
          report.add("elevationSegments", elevations);
        } else {
          report.add("elevation segments", static_cast<int>(elevations.size()));
          for (size_t i = 0; i < elevations.size(); ++i)
            report.add("elevation segment " + std::to_string(i + 1), elevations[i]);
        }
      }
    }
    report.print();
    // The raw listing appears only with --all in text mode. The stream is flushed first so that
    // the summary comes out before the library's listing.
    if (args.has("all") && !json) {
      out() << "\n";
      out().flush();
      printListings(file);
    }
  });
}

}  // namespace cli
