// vuziza: geolocation and mensuration on NITF image products from the command line.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "Command.h"
#include "Commands.h"

namespace {

// One entry of the dispatch table. main finds, runs and documents subcommands only through these
// four fields.
struct Subcommand {
  // Compared exactly, case included, with the first command-line argument; it is also the padded
  // name in the usage listing.
  const char* name;
  // Receives only the arguments after the subcommand name. Its return value is the exit status
  // main passes on.
  int (*run)(const std::vector<std::string>&);
  // The one line shown after the padded name in vuziza --help.
  const char* summary;
  // Printed verbatim and flushed on SUBCOMMAND --help; each text carries its own trailing newline.
  const char* help;
};

// The order here is both the order of the usage listing and the order of the search in main. A
// duplicated name would only ever reach its first entry.
const Subcommand SUBCOMMANDS[] = {
    {"info", cli::infoCommand, "summary of a NITF file: images, corners, camera model, posts",
     "usage: vuziza info FILE [--all] [--json]\n"
     "\n"
     "Summarises a NITF file: version and length, every image segment (size, bands,\n"
     "coding, corners from IGEOLO), whether the file is a product (a NITF 2.1 file\n"
     "whose image carries RPC00B and ICHIPB and which holds elevation segments) and,\n"
     "for a product, its ground sample distance and the elevation segments with their\n"
     "post counts. A file shorter than the length its header states is reported.\n"
     "  --all    also list every field of every header and extension\n"
     "  --json   one JSON object shaped like gdalinfo -json where the concepts match\n"
     "           (size [width, height], cornerCoordinates, wgs84Extent, bands), with\n"
     "           rpc (every RPC00B value), ichipb and elevationSegments; -json also works\n"},
    {"i2g", cli::imageToGroundCommand, "latitude, longitude, elevation, CE90, LE90 of chip pixels",
     "usage: vuziza i2g FILE [X Y] [--height H [--height-sigma S]] [--lonlat] [--full-read]\n"
     "                  [--json]\n"
     "\n"
     "Maps chip pixels (X = sample, Y = line) of the product FILE to the ground:\n"
     "latitude and longitude in degrees, elevation in metres above the WGS 84\n"
     "ellipsoid, and the 90 % circular (CE90) and linear (LE90) errors in metres.\n"
     "The elevation comes from the product's elevation posts unless it is given.\n"
     "A pixel lies inside the image from -0.5 to width - 0.5 (and height - 0.5).\n"
     "\n"
     "With X Y on the command line the answer is a \"key: value\" listing. Without\n"
     "them, points are read from standard input, one \"X Y [H]\" per line (H: the\n"
     "elevation of that point, in place of the posts), and each is answered on one\n"
     "line, in input order, with the columns\n"
     "  X Y LATITUDE LONGITUDE ELEVATION CE90 LE90\n"
     "A point that cannot be solved gets \"nan\" columns and a message on standard\n"
     "error naming its input line; the exit status is then 1.\n"
     "  --height H   elevation in metres for every point without its own H (its\n"
     "               accuracy is still that of the posts nearby)\n"
     "  --height-sigma S  the one-sigma accuracy of the given heights, metres: no\n"
     "               post is looked up, so every pixel of the image is answered\n"
     "  --lonlat     longitude before latitude in the answer (as gdaltransform, cs2cs)\n"
     "  --full-read  build the model through the complete NITF reading\n"
     "  --json       JSON: one object, or one object per line (JSON Lines) for\n"
     "               standard input, keys x y latitude longitude elevation ce90 le90\n"
     "               (null for a failed value, and \"error\")\n"},
    {"g2i", cli::groundToImageCommand, "the chip pixel of ground points",
     "usage: vuziza g2i FILE [LAT LON [H]] [--lonlat] [--full-read] [--json]\n"
     "\n"
     "Maps ground points (latitude and longitude in degrees, elevation H in metres\n"
     "above the WGS 84 ellipsoid) to chip pixels (x = sample, y = line) of the\n"
     "product FILE, and says whether the pixel falls inside the image (its nearest\n"
     "pixel centre is one of the image's pixels). Without H, the elevation is that\n"
     "of the product's posts under the point: found by iterating ground-to-image and\n"
     "image-to-ground on the posts, from the camera model's HEIGHT_OFF, until it\n"
     "changes by less than a millimetre.\n"
     "\n"
     "With the point on the command line the answer is a \"key: value\" listing.\n"
     "Without it, points are read from standard input, one \"LAT LON [H]\" per line,\n"
     "and each is answered on one line, in input order, with the columns\n"
     "  LATITUDE LONGITUDE ELEVATION X Y inside|outside\n"
     "A point that cannot be solved gets \"nan\" columns and a message on standard\n"
     "error naming its input line; the exit status is then 1.\n"
     "  --lonlat     longitude before latitude, in the input and in the answer\n"
     "  --full-read  build the model through the complete NITF reading\n"
     "  --json       JSON: one object, or one object per line (JSON Lines) for\n"
     "               standard input, keys latitude longitude elevation x y inside\n"},
    {"value", cli::valueCommand, "the pixel values of every band at a pixel or a ground point",
     "usage: vuziza value FILE X Y [--image N] [--json]\n"
     "       vuziza value FILE --ground LAT LON [H] [--lonlat] [--json]\n"
     "\n"
     "Lists the value of every band of image segment N (from 1, default 1) at chip\n"
     "pixel (X, Y) (rounded to the nearest pixel), or at the pixel of a ground point\n"
     "of the product FILE (through ground-to-image; without H the elevation comes\n"
     "from the posts, as in g2i). Values are the samples as the library decodes them:\n"
     "8 bits per band (16-bit data scaled by ABPP).\n"
     "  --ground     the point is LAT LON [H] (degrees, metres above WGS 84)\n"
     "  --lonlat     with --ground: LON before LAT\n"
     "  --image N    the image segment (with X Y)\n"
     "  --json       one JSON object\n"},
    {"height", cli::heightCommand, "the height of an object from base, top and shadow tip",
     "usage: vuziza height FILE (two of: --base X Y, --top X Y, --shadow X Y)\n"
     "                      [--other FILE2] [--full-read] [--json]\n"
     "\n"
     "Measures the height in metres of a vertical object from two of its points in\n"
     "chip pixels: base and top, base and shadow tip, or top and shadow tip (the\n"
     "latter also gives the latitude and longitude of the top). Shadow measurements\n"
     "use the sun's position at the image date and time.\n"
     "  --other FILE2  the second point (top or shadow tip) is a pixel of FILE2,\n"
     "                 a second product seeing the same object\n"
     "  --full-read    build the models through the complete NITF reading\n"
     "  --json         one JSON object\n"},
    {"chip", cli::chipCommand, "write a part of the image as JPEG",
     "usage: vuziza chip FILE X Y W H OUT.jpg [--image N] [--json]\n"
     "\n"
     "Writes the W x H pixels whose upper left corner is pixel (X, Y) of image\n"
     "segment N (from 1, default 1) of FILE as a JPEG file. Pixels outside the image\n"
     "are white. Lists what was written: the file, its size, the window and bands.\n"
     "  --json   one JSON object\n"},
    {"quicklook", cli::quicklookCommand, "a reduced image with a legend and the posts drawn on it",
     "usage: vuziza quicklook FILE OUT.jpg [--size PIXELS] [--no-posts] [--json]\n"
     "\n"
     "Writes the image reduced to at most PIXELS (default 1024) on its longer side as\n"
     "a JPEG file, contrast-stretched from the 2nd to the 98th percentile. On a\n"
     "product it draws every elevation post as a dot coloured by its elevation (blue\n"
     "low, red high) with a colour bar and its range in metres, a north arrow from\n"
     "the camera model, the latitude and longitude of each corner and the ground\n"
     "sample distance; it lists the same.\n"
     "  --no-posts   leave the posts out (the legend stays)\n"
     "  --json       one JSON object\n"},
    {"make-product", cli::makeProductCommand, "write a synthetic product with known truth",
     "usage: vuziza make-product OUT.ntf [--form 1|2] [--lat LAT] [--lon LON]\n"
     "                           [--size PIXELS] [--truth FILE] [--json]\n"
     "\n"
     "Writes a product made from a synthetic scene: a frame camera 500 km above\n"
     "(LAT, LON) (default 35, -117) seeing a gently undulating terrain, the RPC00B\n"
     "fitted to it, an ICHIPB of a PIXELS x PIXELS chip (default 1000) and the\n"
     "terrain as elevation posts in payload form 1 (\"DORARI\") or 2 (\"TAV001\",\n"
     "the default). Lists the fit residual and the true ground point of the chip\n"
     "centre; --truth writes the true ground points of a grid of chip pixels, one\n"
     "\"X Y LAT LON ELEVATION\" per line.\n"},
};

// The top-level usage: two fixed paragraphs around one aligned line per table entry, so a
// subcommand added to SUBCOMMANDS shows up here with no further change.
void printUsage(std::ostream& out) {
  out << "usage: vuziza SUBCOMMAND [ARGUMENTS] (vuziza SUBCOMMAND --help for more)\n\n"
         "Geolocation and mensuration on NITF image products carrying an RPC00B camera\n"
         "model, an ICHIPB chip record and elevation posts.\n\nsubcommands:\n";
  for (const Subcommand& command : SUBCOMMANDS) {
    std::string name = command.name;
    // Pads each name to 14 columns so the summaries line up: "info" gets 10 spaces and
    // "make-product" gets 2. A name of 14 or more characters would be cut to 14 with no gap before
    // its summary.
    name.resize(14, ' ');
    out << "  " << name << command.summary << "\n";
  }
  out << "\noptions:\n"
         "  --help        this overview (SUBCOMMAND --help: that subcommand)\n"
         "  --version     the version of vuziza\n"
         "\nexit status: 0 success, 1 failure (a file that cannot be read, a point that\n"
         "cannot be solved), 2 usage error (arguments or input lines not understood).\n";
}

}  // namespace

// Handles the top-level options and the dispatch. No arguments, or an unknown subcommand, is a
// usage error reported on standard error. --help and --version answer on the results stream.
// Anything else runs the named subcommand.
int main(int argc, char** argv) {
  // Whatever the library prints goes to standard error from here on.
  cli::protectStandardOutput();
  // Help and version text go to this results stream, while usage errors go to std::cerr.
  std::ostream& out = cli::out();
  // With no subcommand the usage goes to standard error, because it answers a usage error rather
  // than a request for help.
  if (argc < 2) {
    printUsage(std::cerr);
    return cli::EXIT_USAGE;
  }
  const std::string first = argv[1];
  // Only the first argument is checked for these options. A later --version, as in vuziza info
  // FILE --version, is handed to the subcommand.
  if (first == "--help" || first == "-h") {
    printUsage(out);
    return 0;
  }
  if (first == "--version") {
    out << "vuziza " << VUZIZA_VERSION << std::endl;
    return 0;
  }
  // The subcommand's arguments are everything after the program name and the subcommand name. For
  // vuziza g2i f.ntf 35 -117, words holds f.ntf, 35 and -117.
  const std::vector<std::string> words(argv + 2, argv + argc);
  for (const Subcommand& command : SUBCOMMANDS) {
    if (first != command.name) continue;
    // A --help or -h anywhere among the words wins over every other argument, even where it would
    // be an option's value, as in vuziza i2g f.ntf --height --help. No argument is parsed before
    // this check.
    for (const std::string& word : words) {
      if (word == "--help" || word == "-h") {
        out << command.help << std::flush;
        return 0;
      }
    }
    // The first matching entry runs, and its return value becomes the process's exit status.
    return command.run(words);
  }
  // Reached for any first word that names no subcommand, including an option such as -v placed
  // before the subcommand.
  std::cerr << "vuziza: unknown subcommand \"" << first << "\" (see vuziza --help)\n";
  // Uses the same status as a call without arguments, so every usage error main detects itself
  // ends with one code.
  return cli::EXIT_USAGE;
}
