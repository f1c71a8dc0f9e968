// vuziza.Model: the sensor model of one product, its vectorised queries and
// the one-call image_to_ground.
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common.h"
#include "model/TAV.h"

namespace vuziza_python {

namespace {

// Written into every output of a point that failed in perPoint.
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// One elevation post as numpy sees it.
struct Post {
  // The field order and types must match the PYBIND11_NUMPY_DTYPE registration in bindModel, which
  // also names the fields of the numpy structured array.
  int32_t row;
  int32_t column;
  double elevation;
  double accuracy;
  double vertical_accuracy;
};

}  // namespace

// A model and the lock that keeps it to one thread at a time.
class Model {
 public:
  // The TAV is built with the GIL released and through translated. If the result reports that it
  // is not initialized, the constructor raises LibraryError naming the path, after the GIL has
  // been taken back.
  Model(std::string path, bool complete) : path_(std::move(path)), complete_(complete) {
    {
      py::gil_scoped_release release;  // builds of separate models run in parallel
      translated([&] { tav_ = std::make_unique<TAV>(path_.c_str(), complete_); });
    }
    if (!tav_->getIsInitialized()) {
      throw LibraryError("no sensor model could be built from " + path_ +
                         " (not a product, RPC00B or ICHIPB missing, or elevation data that "
                         "cannot be decoded)");
    }
  }

  const std::string& path() const { return path_; }
  bool complete() const { return complete_; }
  // This returns the model without locking. Callers that compute take mutex_ first, through
  // ModelLock or a lock_guard.
  TAV& tav() { return *tav_; }
  std::mutex& mutex() { return mutex_; }

 private:
  std::string path_;
  bool complete_;
  std::unique_ptr<TAV> tav_;
  // A plain, non-recursive mutex, so a thread that already holds it must not lock it again.
  std::mutex mutex_;
};

namespace {

// Holds this model's lock, and the other's when it is another model; the
// GIL must be released first.
class ModelLock {
 public:
  // With no other model, or with the same model passed as other, only one mutex is locked, which
  // also avoids locking it twice. For two distinct models, std::lock takes both without deadlock
  // even when two threads pass the same pair in opposite order. adopt_lock then hands ownership to
  // the unique_locks, so both mutexes are released on destruction.
  ModelLock(Model& self, Model* other) {
    if (other == nullptr || other == &self) {
      one_ = std::unique_lock<std::mutex>(self.mutex());
    } else {
      std::lock(self.mutex(), other->mutex());
      one_ = std::unique_lock<std::mutex>(self.mutex(), std::adopt_lock);
      two_ = std::unique_lock<std::mutex>(other->mutex(), std::adopt_lock);
    }
  }

 private:
  // In the single-model case two_ stays empty, and destroying it does nothing.
  std::unique_lock<std::mutex> one_, two_;
};

// Fetches a namedtuple type registered by bindModel.
py::object namedTuple(const char* name) {
  return py::module_::import("vuziza._vuziza").attr(name);
}

// Fails the call for a scalar point that failed; returns the errors array
// when asked for, else None.
py::object finishErrors(const Broadcast& b, std::vector<std::string>& errors, bool wantErrors) {
  // Empty messages stay empty, because an empty message marks a point that succeeded.
  for (std::string& message : errors)
    if (!message.empty()) message = libraryMessage(message);
  // Only a scalar call raises here, with its single point's message. Array calls report failures
  // only through NaN and the errors array.
  if (b.scalar && !errors.empty() && !errors[0].empty()) throw LibraryError(errors[0]);
  if (!wantErrors) return py::none();
  return textArray(errors, b.shape);
}

py::object imageToGround(Model& self, py::object x, py::object y, py::object height,
                         bool wantErrors, py::object heightSigma) {
  // Three input layouts are possible: (x, y), (x, y, height), or (x, y, height, height_sigma). In
  // them data(2) is the height and data(3) is the sigma.
  const bool overridden = !height.is_none();
  // With a height accuracy no post is looked up.
  const bool atHeight = !heightSigma.is_none();
  if (atHeight && !overridden) throw py::value_error("height_sigma needs height");
  const Broadcast b = atHeight     ? broadcast({x, y, height, heightSigma})
                      : overridden ? broadcast({x, y, height})
                                   : broadcast({x, y});
  const size_t n = b.size;
  std::vector<zel::PixelCoordinate> pixels(n);
  const double* xs = b.data(0);
  const double* ys = b.data(1);
  // The inputs are copied into library types while the GIL is still held. The released block below
  // then works only on these copies.
  for (size_t i = 0; i < n; ++i) pixels[i] = zel::PixelCoordinate(xs[i], ys[i]);
  std::vector<double> heights;
  if (overridden) heights.assign(b.data(2), b.data(2) + n);
  std::vector<double> sigmas;
  if (atHeight) sigmas.assign(b.data(3), b.data(3) + n);
  // A scalar call collects messages even when errors=False, so that finishErrors can raise on
  // failure.
  const bool keepErrors = wantErrors || b.scalar;
  std::vector<std::string> errors;
  std::vector<zel::ErrorCoordinate> ground;
  {
    py::gil_scoped_release release;
    ModelLock lock(self, nullptr);
    std::vector<std::string>* messages = keepErrors ? &errors : nullptr;
    // One library call per layout: at a given height with a given sigma, at an overriding height,
    // or with elevations taken from the posts.
    ground = atHeight     ? self.tav().imageToGroundAtHeight(pixels, heights, sigmas, messages)
             : overridden ? self.tav().imageToGroundOverrideHeight(pixels, heights, messages)
                          : self.tav().imageToGround(pixels, messages);
  }
  // Errors are processed before the outputs are filled, so a scalar failure raises before any
  // further arrays are created.
  py::object errorArray = finishErrors(b, errors, wantErrors);
  DoubleArray lat = newArray(b.shape), lon = newArray(b.shape), elev = newArray(b.shape),
              ce = newArray(b.shape), le = newArray(b.shape);
  double *pLat = lat.mutable_data(), *pLon = lon.mutable_data(), *pElev = elev.mutable_data(),
         *pCe = ce.mutable_data(), *pLe = le.mutable_data();
  for (size_t i = 0; i < n; ++i) {
    pLat[i] = ground[i].lat;
    pLon[i] = ground[i].lon;
    pElev[i] = ground[i].elev;
    pCe[i] = ground[i].ce;
    pLe[i] = ground[i].le;
  }
  // errorArray is None when errors were not requested. The sixth field is always passed.
  return namedTuple("GroundPoints")(shaped(lat, b.scalar), shaped(lon, b.scalar),
                                    shaped(elev, b.scalar), shaped(ce, b.scalar),
                                    shaped(le, b.scalar), errorArray);
}

// This has no per-point error collection: each pixel is whatever the library's groundToImage
// returns for that point.
py::object groundToImage(Model& self, py::object lat, py::object lon, py::object h) {
  const Broadcast b = broadcast({lat, lon, h});
  const size_t n = b.size;
  std::vector<zel::DecimalCoordinate> grounds(n);
  for (size_t i = 0; i < n; ++i)
    grounds[i] = zel::DecimalCoordinate(b.data(0)[i], b.data(1)[i], b.data(2)[i]);
  std::vector<zel::PixelCoordinate> pixels;
  {
    py::gil_scoped_release release;
    ModelLock lock(self, nullptr);
    pixels = self.tav().groundToImage(grounds);
  }
  DoubleArray x = newArray(b.shape), y = newArray(b.shape);
  for (size_t i = 0; i < n; ++i) {
    x.mutable_data()[i] = pixels[i].x;
    y.mutable_data()[i] = pixels[i].y;
  }
  return namedTuple("ImagePoints")(shaped(x, b.scalar), shaped(y, b.scalar));
}

// Runs `solve(i, outputs)` for every point with the model(s) locked and the
// GIL released; a failing point gives NaN outputs and its message.
template <typename Solve>
std::vector<DoubleArray> perPoint(Model& self, Model* other, const Broadcast& b, int outputs,
                                  std::vector<std::string>& errors, Solve solve) {
  // The output arrays and the errors vector are prepared with the GIL held. After that, only raw
  // pointers and strings are written while it is released.
  const size_t n = b.size;
  std::vector<DoubleArray> results;
  std::vector<double*> data;
  for (int k = 0; k < outputs; ++k) {
    results.push_back(newArray(b.shape));
    data.push_back(results.back().mutable_data());
  }
  errors.assign(n, std::string());
  {
    py::gil_scoped_release release;
    ModelLock lock(self, other);
    // One buffer of `outputs` values is reused for every point. It is copied out only when solve
    // succeeds.
    std::vector<double> values(static_cast<size_t>(outputs));
    for (size_t i = 0; i < n; ++i) {
      std::string message;
      if (pointAnswered([&] { solve(i, values.data()); }, message)) {
        for (int k = 0; k < outputs; ++k) data[static_cast<size_t>(k)][i] = values[static_cast<size_t>(k)];
      } else {
        // On failure, every output of the point is NaN, even if solve wrote some values before
        // failing.
        for (int k = 0; k < outputs; ++k) data[static_cast<size_t>(k)][i] = NOT_A_NUMBER;
        errors[i] = message;
      }
    }
  }
  return results;
}

py::object elevation(Model& self, py::object x, py::object y, bool wantErrors) {
  const Broadcast b = broadcast({x, y});
  std::vector<std::string> errors;
  // The TAV references are taken before the lock, but they are only used inside perPoint's solve,
  // which runs under ModelLock.
  TAV& tav = self.tav();
  auto results = perPoint(self, nullptr, b, 1, errors, [&](size_t i, double* out) {
    out[0] = tav.getElevation(zel::PixelCoordinate(b.data(0)[i], b.data(1)[i]));
  });
  py::object errorArray = finishErrors(b, errors, wantErrors);
  // The return type depends on `errors`: a bare array, or a tuple of the array and the errors.
  if (!wantErrors) return shaped(results[0], b.scalar);
  return py::make_tuple(shaped(results[0], b.scalar), errorArray);
}

// BASE_TOP and BASE_SHADOW give one height per point. TOP_SHADOW gives latitude, longitude and
// height.
enum class Measurement { BASE_TOP, BASE_SHADOW, TOP_SHADOW };

py::object height(Measurement kind, Model& self, py::object ax, py::object ay, py::object bx,
                  py::object by, Model* other, bool wantErrors) {
  const Broadcast b = broadcast({ax, ay, bx, by});
  std::vector<std::string> errors;
  TAV& tav = self.tav();
  // If `other` is given, even when it is this same model, the two-model overloads are used.
  // ModelLock locks only once in that case.
  TAV* otherTav = other != nullptr ? &other->tav() : nullptr;
  // The output count must match the indices written in solve: three for TOP_SHADOW, otherwise one.
  const int outputs = kind == Measurement::TOP_SHADOW ? 3 : 1;
  auto results = perPoint(self, other, b, outputs, errors, [&](size_t i, double* out) {
    const zel::PixelCoordinate first(b.data(0)[i], b.data(1)[i]);
    const zel::PixelCoordinate second(b.data(2)[i], b.data(3)[i]);
    switch (kind) {
      case Measurement::BASE_TOP:
        out[0] = otherTav ? tav.getHeightOffsetBaseToTop(first, otherTav, second)
                          : tav.getHeightOffsetBaseToTop(first, second);
        break;
      case Measurement::BASE_SHADOW:
        out[0] = otherTav ? tav.getHeightOffsetBaseToShadowTip(first, otherTav, second)
                          : tav.getHeightOffsetBaseToShadowTip(first, second);
        break;
      case Measurement::TOP_SHADOW: {
        const zel::DecimalCoordinate top =
            otherTav ? tav.getHeightOffsetTopToShadowTip(first, otherTav, second)
                     : tav.getHeightOffsetTopToShadowTip(first, second);
        out[0] = top.lat;
        out[1] = top.lon;
        out[2] = top.elev;
        break;
      }
    }
  });
  py::object errorArray = finishErrors(b, errors, wantErrors);
  py::object answer;
  if (kind == Measurement::TOP_SHADOW) {
    answer = namedTuple("TopPoints")(shaped(results[0], b.scalar), shaped(results[1], b.scalar),
                                     shaped(results[2], b.scalar));
  } else {
    answer = shaped(results[0], b.scalar);
  }
  if (!wantErrors) return answer;
  return py::make_tuple(answer, errorArray);
}

// toFull selects chip2full, otherwise full2chip. Nothing here catches per-point failures.
py::object chipMapping(Model& self, py::object x, py::object y, bool toFull) {
  const Broadcast b = broadcast({x, y});
  DoubleArray outX = newArray(b.shape), outY = newArray(b.shape);
  {
    py::gil_scoped_release release;
    ModelLock lock(self, nullptr);
    for (size_t i = 0; i < b.size; ++i) {
      const zel::PixelCoordinate p(b.data(0)[i], b.data(1)[i]);
      const zel::PixelCoordinate q = toFull ? self.tav().chip2full(p) : self.tav().full2chip(p);
      outX.mutable_data()[i] = q.x;
      outY.mutable_data()[i] = q.y;
    }
  }
  return namedTuple("ImagePoints")(shaped(outX, b.scalar), shaped(outY, b.scalar));
}

py::array_t<double> coefficients(const RowVector& vector) {
  // The library vector is indexed from 1, so copy(1) lands in array[0]. For example, 20 terms fill
  // indices 0 to 19.
  RowVector copy = vector;
  py::array_t<double> array(copy.Ncols());
  for (int i = 0; i < copy.Ncols(); ++i) array.mutable_data()[i] = copy(i + 1);
  return array;
}

py::array_t<double> corners(const zel::Quad& quad) {
  py::array_t<double> array({4, 2});
  // Rows are in the order upper left, upper right, lower right, lower left, with column 0 holding
  // x and column 1 holding y.
  const zel::PixelCoordinate points[] = {quad.ul, quad.ur, quad.lr, quad.ll};
  for (int i = 0; i < 4; ++i) {
    array.mutable_at(i, 0) = points[i].x;
    array.mutable_at(i, 1) = points[i].y;
  }
  return array;
}

py::dict segmentDict(const ElevationSegmentData& segment) {
  py::dict d;
  d["label"] = segment.label;
  d["loaded"] = segment.loaded;
  d["dted_level"] = segment.dtedLevel;
  // dataSource is an enum and is exported as its integer value.
  d["data_source"] = static_cast<int>(segment.dataSource);
  d["vertical_datum"] = segment.verticalDatum;
  d["units"] = segment.units;
  d["post_count"] = segment.postCount;
  d["base_elevation"] = segment.baseElevation;
  d["compression"] = segment.compression;
  d["search_radius"] = segment.searchRadius;
  // desshf is returned as Python bytes rather than str.
  d["desshf"] = py::bytes(segment.desshf);
  // The structured array has one row per decoded post. Its dtype is the one registered for Post in
  // bindModel.
  py::array_t<Post> posts(static_cast<py::ssize_t>(segment.points.size()));
  Post* out = posts.mutable_data();
  for (size_t i = 0; i < segment.points.size(); ++i) {
    const ElevationPoint& p = segment.points[i];
    out[i] = Post{p.row, p.column, p.elevation, p.accuracy, p.verticalAccuracy};
  }
  d["posts"] = posts;
  return d;
}

}  // namespace

void bindModel(py::module_& m) {
  // This must run before any py::array_t<Post> is created, which here happens only in segmentDict.
  PYBIND11_NUMPY_DTYPE(Post, row, column, elevation, accuracy, vertical_accuracy);
  py::module_ collections = py::module_::import("collections");
  // defaults=(None,) applies to the last field only, so GroundPoints can also be built from five
  // values with errors left as None.
  m.attr("GroundPoints") = collections.attr("namedtuple")(
      "GroundPoints", py::make_tuple("latitude", "longitude", "elevation", "ce90", "le90", "errors"),
      py::arg("defaults") = py::make_tuple(py::none()));
  m.attr("ImagePoints") = collections.attr("namedtuple")("ImagePoints", py::make_tuple("x", "y"));
  m.attr("TopPoints") = collections.attr("namedtuple")(
      "TopPoints", py::make_tuple("latitude", "longitude", "height"));

  py::class_<Model>(m, "Model", R"doc(
The sensor model of one product: RPC00B camera model, ICHIPB chip mapping and
the product's elevation posts.

Model(path, complete=False) builds from the product file at `path`: the fast
scan (complete=False) or a complete NITF reading (complete=True). Raises
VuzizaError with the library's message when no model can be built.

Conventions: pixels are chip pixels, x = sample (column), y = line (row), the
centre of the first pixel at (0, 0); ground points are latitude first, in
degrees, east and north positive; heights and elevations are metres above the
WGS 84 ellipsoid; CE90 and LE90 are metres.

Array arguments broadcast against each other like numpy ufunc arguments and the
results have the broadcast shape; all-scalar arguments give Python floats.
A point that fails gives NaN in every output (numpy.isnan(result.latitude) is
the failure mask); errors=True adds an array of the library's messages ("" for
a point that succeeded). With scalar arguments a failure raises VuzizaError.

One model is used by one thread at a time: each call holds the model's lock
and releases the GIL while it computes, so calls from several threads on one
model wait for each other, and calls on different models run in parallel.
Models pickle by (path, complete) and are rebuilt on unpickling, so they can
be sent to multiprocessing / concurrent.futures / Dask workers.
)doc")
      .def(py::init([](const py::object& path, bool complete) {
             // The path object is turned into text through pathText before the Model is built.
             return std::make_unique<Model>(pathText(path), complete);
           }),
           py::arg("path"), py::arg("complete") = false)
      .def_property_readonly("path", &Model::path, "The product file the model was built from.")
      .def_property_readonly("complete", &Model::complete,
                             "True when built from a complete NITF reading.")
      .def_property_readonly("width", [](Model& s) { return s.tav().getWidth(); },
                             "NCOLS of the image the model was built from (pixels).")
      .def_property_readonly("height", [](Model& s) { return s.tav().getHeight(); },
                             "NROWS of the image the model was built from (pixels).")
      .def_property_readonly("size",
                             [](Model& s) {
                               return py::make_tuple(s.tav().getWidth(), s.tav().getHeight());
                             },
                             "(width, height): NCOLS and NROWS of the image, pixels.")
      .def_property_readonly("gsd", [](Model& s) { return s.tav().gsd; },
                             "Ground sample distance, metres per full-image pixel.")
      .def_property_readonly("image_date", [](Model& s) { return s.tav().imageDateTime; },
                             "IDATIM of the image, CCYYMMDDhhmmss (UTC).")
      .def_property_readonly("elevation_format", [](Model& s) { return s.tav().elevationFormat; },
                             "\"1.7\" (DORARI posts), \"1.12\" (TAV001 posts) or \"\".")
      .def_property_readonly(
          "rpc",
          [](Model& s) {
            // Each access builds a new dict, and the four coefficient entries are new numpy arrays
            // copied from the model.
            TAV& t = s.tav();
            py::dict d;
            d["err_bias"] = t.ERR_BIAS;
            d["err_rand"] = t.ERR_RAND;
            d["line_off"] = t.LINE_OFF;
            d["samp_off"] = t.SAMP_OFF;
            d["lat_off"] = t.LAT_OFF;
            d["long_off"] = t.LONG_OFF;
            d["height_off"] = t.HEIGHT_OFF;
            d["line_scale"] = t.LINE_SCALE;
            d["samp_scale"] = t.SAMP_SCALE;
            d["lat_scale"] = t.LAT_SCALE;
            d["long_scale"] = t.LONG_SCALE;
            d["height_scale"] = t.HEIGHT_SCALE;
            d["line_num_coeff"] = coefficients(t.LINE_NUM_COEFF);
            d["line_den_coeff"] = coefficients(t.LINE_DEN_COEFF);
            d["samp_num_coeff"] = coefficients(t.SAMP_NUM_COEFF);
            d["samp_den_coeff"] = coefficients(t.SAMP_DEN_COEFF);
            return d;
          },
          "The RPC00B values: errors (metres), offsets and scales (full-image pixels, "
          "degrees, metres) and the four 20-term coefficient arrays.")
      .def_property_readonly("chip_corners", [](Model& s) { return corners(s.tav().chipQuad); },
                             "4 x 2 array of the chip corners in chip pixels, (x, y) rows: "
                             "upper left, upper right, lower right, lower left.")
      .def_property_readonly("full_corners", [](Model& s) { return corners(s.tav().fullQuad); },
                             "The same corners in full-image pixels.")
      .def_property_readonly(
          "elevation_segments",
          [](Model& s) {
            py::list segments;
            // The lock's holder never waits for the GIL, so taking it here is safe.
            std::lock_guard<std::mutex> lock(s.mutex());
            // Read through the member, not getElevationSegmentData: that
            // accessor hands out the segment for editing and so drops its
            // lookup index, which the next lookup would rebuild.
            for (const ElevationSegmentData& segment : s.tav().elevationSegments)
              segments.append(segmentDict(segment));
            return segments;
          },
          "The decoded elevation segments in product order, one dict each; 'posts' is a "
          "numpy structured array (row, column: chip pixels; elevation, accuracy, "
          "vertical_accuracy: in the segment's units, 'units' 0 metres, 1 feet, 2 "
          "decimetres).")
      .def("image_to_ground", &imageToGround, py::arg("x"), py::arg("y"),
           py::arg("height") = py::none(), py::arg("errors") = false,
           py::arg("height_sigma") = py::none(),
           R"doc(
Chip pixels to ground points.

x, y: chip pixels (x = sample, y = line). height: None to take the elevation
from the product's posts, or heights in metres above the ellipsoid (broadcast;
NaN for a point takes the posts). height_sigma: None to take the height's
accuracy from the posts nearby, or the one-sigma accuracy in metres of the
given heights (broadcast): then no post is looked up and every pixel of the
image is answered. Returns GroundPoints(latitude, longitude
[degrees], elevation [metres], ce90, le90 [metres], errors).
)doc")
      .def("ground_to_image", &groundToImage, py::arg("lat"), py::arg("lon"), py::arg("h"),
           R"doc(
Ground points (latitude, longitude degrees, h metres above the ellipsoid) to
chip pixels: ImagePoints(x = sample, y = line).
)doc")
      .def("elevation", &elevation, py::arg("x"), py::arg("y"), py::arg("errors") = false,
           R"doc(
Elevation in metres above the ellipsoid interpolated from the posts at chip
pixels (x, y). errors=True returns (elevations, errors).
)doc")
      .def("chip_to_full", [](Model& s, py::object x, py::object y) { return chipMapping(s, x, y, true); },
           py::arg("x"), py::arg("y"), "Chip pixels to full-image pixels (ImagePoints).")
      .def("full_to_chip", [](Model& s, py::object x, py::object y) { return chipMapping(s, x, y, false); },
           py::arg("x"), py::arg("y"), "Full-image pixels to chip pixels (ImagePoints).")
      .def("height_base_top",
           [](Model& s, py::object bx, py::object by, py::object tx, py::object ty, Model* other,
              bool errors) {
             return height(Measurement::BASE_TOP, s, bx, by, tx, ty, other, errors);
           },
           py::arg("base_x"), py::arg("base_y"), py::arg("top_x"), py::arg("top_y"),
           py::arg("other") = nullptr, py::arg("errors") = false,
           R"doc(
Height in metres of an object from the chip pixels of its base and its top.
With `other`, the top is picked on the other model's image (the base on this
one). errors=True returns (heights, errors).
)doc")
      .def("height_base_shadow",
           [](Model& s, py::object bx, py::object by, py::object sx, py::object sy, Model* other,
              bool errors) {
             return height(Measurement::BASE_SHADOW, s, bx, by, sx, sy, other, errors);
           },
           py::arg("base_x"), py::arg("base_y"), py::arg("shadow_x"), py::arg("shadow_y"),
           py::arg("other") = nullptr, py::arg("errors") = false,
           R"doc(
Height in metres of an object from the chip pixels of its base and the tip of
its shadow, with the sun at this image's date and time. With `other`, the
shadow tip is picked on the other model's image.
)doc")
      .def("height_top_shadow",
           [](Model& s, py::object tx, py::object ty, py::object sx, py::object sy, Model* other,
              bool errors) {
             return height(Measurement::TOP_SHADOW, s, tx, ty, sx, sy, other, errors);
           },
           py::arg("top_x"), py::arg("top_y"), py::arg("shadow_x"), py::arg("shadow_y"),
           py::arg("other") = nullptr, py::arg("errors") = false,
           R"doc(
The object's top from the chip pixels of its top and of its shadow tip:
TopPoints(latitude, longitude [degrees], height [metres above the reference
ground point]). With `other`, the shadow tip is picked on the other model's image.
)doc")
      .def("__repr__",
           [](Model& s) {
             // The path appears with Python's repr: a path a.ntf gives vuziza.Model('a.ntf').
             // complete appears only when it is true.
             return "vuziza.Model(" + std::string(py::repr(py::str(s.path()))) +
                    (s.complete() ? ", complete=True" : "") + ")";
           })
      .def(py::pickle(
          [](Model& s) { return py::make_tuple(s.path(), s.complete()); },
          [](py::tuple state) {
            // The state must be the two-element (path, complete) tuple written by the pickling
            // lambda above.
            if (state.size() != 2) throw LibraryError("a Model is unpickled from (path, complete)");
            // Unpickling runs the full constructor, so it raises LibraryError when no model can be
            // built from the path on the unpickling side.
            return std::make_unique<Model>(state[0].cast<std::string>(), state[1].cast<bool>());
          }));

  m.def(
      "image_to_ground",
      [](const py::object& path, py::object x, py::object y, py::object height, bool errors,
         py::object heightSigma) {
        // The module-level function always builds with complete=True. The model is a local object
        // and is destroyed when the call returns.
        Model model(pathText(path), true);
        return imageToGround(model, x, y, height, errors, heightSigma);
      },
      py::arg("path"), py::arg("x"), py::arg("y"), py::arg("height") = py::none(),
      py::arg("errors") = false, py::arg("height_sigma") = py::none(),
      R"doc(
One call: builds Model(path, complete=True), maps chip pixels (x = sample,
y = line) to GroundPoints(latitude, longitude, elevation, ce90, le90, errors)
as Model.image_to_ground does, and releases the model.
)doc");
}

}  // namespace vuziza_python
