// vuziza.open_nitf: headers, extension records and data extension segments as
// dicts, and image pixels as numpy arrays.
#include <pybind11/stl.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Common.h"
#include "nitf/NITF.h"
#include "tre/BLOCKA.h"
#include "tre/ICHIPB.h"
#include "tre/RPC00B.h"

namespace vuziza_python {

namespace {

// The fields of a header listing (`label: "value"` lines, records listed as
// `label "value"`), in listing order. Labels listed with an indent (segment
// tables, comments) and those in `alwaysList` become lists; any other label
// listed more than once becomes a list of its values.
py::dict parseListing(const std::string& text, const std::set<std::string>& alwaysList) {
  // Each entry keeps its value with the opening quote, and the closing quote once found, in
  // listing order. indented collects the labels seen at an indent.
  std::vector<std::pair<std::string, std::string>> entries;
  std::set<std::string> indented;
  bool open = false;  // the last value has not met its closing quote
  size_t start = 0;
  // `<=` lets the last line be read even without a trailing newline. A text that ends in a newline
  // yields one final empty line, which is skipped.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // A value that is still open takes the whole next line after a newline, until the joined value
    // ends in a quote. For example, `icom "a` followed by `b"` becomes `"a\nb"`.
    if (open) {
      entries.back().second += "\n" + line;
      open = !(entries.back().second.size() >= 2 && entries.back().second.back() == '"');
      continue;
    }
    const size_t labelStart = line.find_first_not_of(' ');
    if (labelStart == std::string::npos) continue;
    size_t labelEnd = labelStart;
    // The label is a run of letters, digits and underscores after the indent. An optional colon
    // may follow, then a space and an opening quote are required. Example: `nrows: "00001024"`
    // gives label nrows and stored value `"00001024"`.
    while (labelEnd < line.size() &&
           (std::isalnum(static_cast<unsigned char>(line[labelEnd])) || line[labelEnd] == '_'))
      ++labelEnd;
    size_t quote = labelEnd;
    if (quote < line.size() && line[quote] == ':') ++quote;
    if (labelEnd == labelStart || quote >= line.size() || line[quote] != ' ' ||
        quote + 1 >= line.size() || line[quote + 1] != '"')
      continue;  // section titles and other lines
    const std::string label = line.substr(labelStart, labelEnd - labelStart);
    // labelStart > 0 means the line is indented, so this label always becomes a list.
    if (labelStart > 0) indented.insert(label);
    entries.emplace_back(label, line.substr(quote + 1));
    const std::string& value = entries.back().second;
    // A value that is only its opening quote (size 1), or that lacks a closing quote, stays open
    // for the next line.
    open = !(value.size() >= 2 && value.back() == '"');
  }
  // Counts are taken over the whole listing first, so every occurrence of a repeated label, the
  // first included, lands in the same list.
  std::map<std::string, int> counts;
  for (const auto& entry : entries) ++counts[entry.first];
  py::dict fields;
  // Labels in alwaysList are present as lists even when the listing never names them.
  for (const std::string& label : alwaysList) fields[py::str(label)] = py::list();
  for (const auto& [label, quoted] : entries) {
    // Strips the opening quote and, if present, the closing one. latin-1 maps each byte to one
    // code point, so any bytes decode.
    std::string value = quoted.substr(1);
    if (!value.empty() && value.back() == '"') value.pop_back();
    py::str key(label);
    py::bytes raw(value);
    py::object item = raw.attr("decode")("latin-1");
    if (counts[label] > 1 || indented.count(label) || alwaysList.count(label)) {
      if (!fields.contains(key)) fields[key] = py::list();
      fields[key].cast<py::list>().append(item);
    } else {
      fields[key] = item;
    }
  }
  return fields;
}

// Gives a library string to Python byte for byte, for tags and record bodies that may hold bytes
// outside ASCII.
py::str latin1(const std::string& text) {
  return py::bytes(text).attr("decode")("latin-1");
}

}  // namespace

// A NITF file read by the library, and the lock that keeps it to one thread
// at a time (read_image holds it with the GIL released; the other calls hold
// it with the GIL, which is safe as its holder never waits for the GIL).
class NitfFile {
 public:
  // Openability is checked with the GIL held, and the file is then parsed with the GIL released.
  // No lock is taken because the object is not yet shared. Only files whose fhdr starts with NITF
  // or NSIF are accepted.
  explicit NitfFile(std::string path) : path_(std::move(path)) {
    if (!std::ifstream(path_, std::ios::binary)) throw LibraryError("cannot open " + path_);
    py::gil_scoped_release release;
    translated([&] { file_ = std::make_unique<NITF>(path_); });
    const std::string& fhdr = file_->fileHeader.fhdr;
    if (fhdr.compare(0, 4, "NITF") != 0 && fhdr.compare(0, 4, "NSIF") != 0)
      throw LibraryError(path_ + " is not a NITF file");
  }

  const std::string& path() const { return path_; }

  // printTags output is gathered by CapturedOutput while it is in scope. The inner block ends the
  // capture before parsing.
  py::dict fileHeader() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    {
      CapturedOutput capture;
      file_->fileHeader.printTags();
      text = capture.text();
    }
    return parseListing(text, {});
  }

  // The index check shared by the segment methods: a negative or past-the-end index raises
  // IndexError instead of reaching the vector.
  ImageHeader& image(int index) {
    if (index < 0 || static_cast<size_t>(index) >= file_->images.size())
      throw py::index_error("no image segment " + std::to_string(index));
    return file_->images[static_cast<size_t>(index)];
  }

  py::list imageHeaders() {
    std::lock_guard<std::mutex> lock(mutex_);
    py::list headers;
    for (ImageHeader& header : file_->images) {
      std::string text;
      {
        CapturedOutput capture;
        header.printTags();
        text = capture.text();
      }
      // These per-band and comment fields come out as lists even for an image with a single entry,
      // or with none.
      headers.append(parseListing(
          text, {"irepband", "isubcat", "ifc", "imflt", "nluts", "nelut", "icom"}));
    }
    return headers;
  }

  py::list extensions(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    ImageHeader& header = image(index);
    py::list list;
    // Raw records and typed extensions are matched by position: typed entry i is taken as the
    // parsed form of record i. Records beyond the typed list get nullptr.
    const std::vector<TRE> records = header.extensionRecords();
    for (size_t i = 0; i < records.size(); ++i) {
      py::dict record;
      record["tag"] = latin1(records[i].tag);
      record["length"] = records[i].text.size();
      record["text"] = latin1(records[i].text);
      Extension* typed = i < header.extensions.size() ? header.extensions[i] : nullptr;
      std::ostringstream listing;
      // Only RPC00B, ICHIPB and BLOCKA give a listing. For other records, or when the listing is
      // empty, fields is None.
      if (auto* rpc = dynamic_cast<RPC00B*>(typed)) {
        rpc->printTags(listing);
      } else if (auto* chip = dynamic_cast<ICHIPB*>(typed)) {
        chip->printTags(listing);
      } else if (auto* block = dynamic_cast<BLOCKA*>(typed)) {
        block->printTags(listing);
      }
      record["fields"] = listing.str().empty() ? py::object(py::none())
                                               : py::object(parseListing(listing.str(), {}));
      list.append(record);
    }
    return list;
  }

  py::list dataExtensions() {
    std::lock_guard<std::mutex> lock(mutex_);
    py::list list;
    for (DESHeader& segment : file_->dataExtensions) {
      std::string text;
      {
        CapturedOutput capture;
        segment.printTags();
        text = capture.text();
      }
      py::dict fields = parseListing(text, {});
      // The data goes into bytes only when the segment holds a buffer and a positive length;
      // otherwise it is empty bytes.
      const int length = segment.getDESLength();
      fields["data"] = segment.data != nullptr && length > 0
                           ? py::bytes(segment.data, static_cast<size_t>(length))
                           : py::bytes();
      list.append(fields);
    }
    return list;
  }

  py::array_t<double> corners(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Called only for its index check, before the library is asked for the corners.
    image(index);
    const zel::GeoQuad quad = file_->getCorners(index);
    // Rows follow ul, ur, lr, ll; column 0 holds latitude and column 1 longitude.
    py::array_t<double> array({4, 2});
    const zel::DecimalCoordinate points[] = {quad.ul, quad.ur, quad.lr, quad.ll};
    for (int i = 0; i < 4; ++i) {
      array.mutable_at(i, 0) = points[i].lat;
      array.mutable_at(i, 1) = points[i].lon;
    }
    return array;
  }

  py::array readImage(int index, py::object window) {
    ImageHeader& header = image(index);
    // Without a window, the whole image is read from (0, 0).
    int x = 0, y = 0, width = header.ncols, height = header.nrows;
    const bool chip = !window.is_none();
    if (chip) {
      // The window must convert to four ints. Only width and height are checked here; x and y go
      // to the library as given.
      const auto w = window.cast<std::vector<int>>();
      if (w.size() != 4) throw py::value_error("window is (x, y, width, height)");
      x = w[0], y = w[1], width = w[2], height = w[3];
      if (width < 1 || height < 1) throw py::value_error("window width and height must be >= 1");
    }
    // Read, and take the pixels over from the segment, under the lock.
    std::unique_ptr<unsigned char[]> pixels;
    int rows = 0, columns = 0, bands = 0;
    std::string failure;
    {
      // The GIL is released before the mutex is taken. A thread waiting for the mutex therefore
      // never blocks Python threads, and the mutex holder never needs the GIL.
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> lock(mutex_);
      header.setImageFormat(ImageHeader::RAW);
      const bool read = chip ? header.readImageChip(x, y, width, height) : header.readImage();
      bands = header.getBPP();
      rows = header.bufferHeight;
      columns = header.bufferWidth;
      // The product is computed in long long so columns * rows * bands cannot overflow int; for
      // example, 50000 x 50000 x 3 is 7.5e9. Only a buffer of exactly this size is taken, so the
      // numpy shape matches the bytes.
      const long long expected = static_cast<long long>(columns) * rows * bands;
      if (read && header.imageData != nullptr && expected > 0 &&
          header.imageDataSize == expected) {
        // The pixels are already rows of interleaved samples: numpy takes the
        // buffer over instead of copying it.
        pixels.reset(header.imageData);
        // Clearing the header's pointer and size hands the buffer over: the segment no longer
        // refers to it, and only the capsule frees it.
        header.imageData = nullptr;
        header.imageDataSize = 0;
      } else {
        // The message carries IC, IMODE and NBPP from the subheader to tell which data could not
        // be read.
        failure = "image segment " + std::to_string(index) + " of " + path_ +
                  " could not be read (IC \"" + header.ic + "\", IMODE \"" +
                  std::string(1, header.imode) + "\", NBPP " + std::to_string(header.nbpp) + ")";
      }
    }
    // Raised only after the block has ended, once the GIL is held again.
    if (!pixels) throw LibraryError(failure);
    unsigned char* data = pixels.get();
    // The capsule takes the buffer and frees it with delete[] when the last array using it goes
    // away. data keeps the pointer for the array constructor, since release() gives it up.
    py::capsule owner(pixels.release(),
                      [](void* p) { delete[] static_cast<unsigned char*>(p); });
    return py::array_t<unsigned char>({rows, columns, bands}, data, owner);
  }

 private:
  std::string path_;
  // Owns the parsed file and is set once by the constructor.
  std::unique_ptr<NITF> file_;
  // Serialises every use of file_ after construction; the class comment gives the order with the
  // GIL.
  std::mutex mutex_;
};

void bindNitf(py::module_& m) {
  py::class_<NitfFile>(m, "NitfFile", R"doc(
A NITF 2.1 (or 2.0) file read by the library: file header, image subheaders
with their extension records, and data extension segments. Header fields are
dicts keyed by the field names of the library's listing (lower case, e.g.
'fhdr', 'nrows', 'idatim'), with the values as the file holds them (text,
blanks kept); segment-table entries, comments and per-band fields are lists.
)doc")
      .def_property_readonly("path", &NitfFile::path)
      .def_property_readonly("file_header", &NitfFile::fileHeader, "The file header (dict).")
      .def_property_readonly("image_headers", &NitfFile::imageHeaders,
                             "The image subheaders in file order (list of dicts).")
      .def_property_readonly("data_extensions", &NitfFile::dataExtensions,
                             "The data extension segments in file order: subheader fields and "
                             "'data' (bytes).")
      .def("extensions", &NitfFile::extensions, py::arg("index"), R"doc(
The tagged record extensions of image segment `index` (from 0) in file order:
dicts of 'tag', 'length', 'text' and 'fields' (the listing of RPC00B, ICHIPB
and BLOCKA records; None for other records).
)doc")
      .def("corners", &NitfFile::corners, py::arg("index"), R"doc(
The corners of image segment `index` from IGEOLO (and BLOCKA): a 4 x 2 array
of (latitude, longitude) degrees, upper left, upper right, lower right, lower
left; NaN where unknown.
)doc")
      .def("read_image", &NitfFile::readImage, py::arg("index") = 0,
           py::arg("window") = py::none(), R"doc(
Pixels of image segment `index` as a uint8 array of shape (rows, columns,
bands), bands last. window = (x, y, width, height) reads that part only (x =
column, y = row of its upper left pixel); pixels outside the image are 255.
The array takes over the library's buffer (no copy). Raises VuzizaError for
data the library does not decode.
)doc");
  // Returned through unique_ptr, so Python owns the NitfFile. The path goes through pathText
  // first.
  m.def("open_nitf", [](const py::object& path) { return std::make_unique<NitfFile>(pathText(path)); },
        py::arg("path"), "Reads the headers and data extension segments of the NITF file at `path`.");
}

}  // namespace vuziza_python
