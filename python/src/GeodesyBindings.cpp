// Geodesy over numpy arrays: geodetic / ECEF / ENU, CE90 and LE90, the sun's
// position, EGM96 undulation, UTM and MGRS.
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Common.h"
#include "geodesy/CommonModel.h"
#include "geodesy/MGRS.h"
#include "geodesy/RandomAccessGeoid.h"
#include "geodesy/Resources.h"
#include "geodesy/UTM.h"

namespace vuziza_python {

namespace {

// Multiplying degrees by this gives radians, and dividing radians by it gives degrees, as
// toGeodetic does. For example, 90 times this is pi/2.
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;
// Written into geoid_undulation's output wherever the geoid lookup returns its sentinel value
// instead of an undulation.
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Looks up by name a namedtuple type that bindGeodesy registered on vuziza._vuziza, so `name` must
// be one of those. Each array is passed through shaped with the broadcast's scalar flag.
py::object tuple3(const char* name, DoubleArray a, DoubleArray b, DoubleArray c, bool scalar) {
  return py::module_::import("vuziza._vuziza")
      .attr(name)(shaped(a, scalar), shaped(b, scalar), shaped(c, scalar));
}

// Calls `convert(inputs, outputs)` for every point of three broadcast inputs
// with the GIL released, giving three outputs.
template <typename Convert>
py::object map3(const char* name, py::object a, py::object b, py::object c, Convert convert) {
  // The three inputs share one broadcast shape, and in.data(k) is read flat by the same index i,
  // so output element i belongs to the i-th broadcast point.
  const Broadcast in = broadcast({a, b, c});
  // The outputs are allocated before the GIL is released, because creating numpy arrays needs the
  // GIL.
  DoubleArray o0 = newArray(in.shape), o1 = newArray(in.shape), o2 = newArray(in.shape);
  double *p0 = o0.mutable_data(), *p1 = o1.mutable_data(), *p2 = o2.mutable_data();
  {
    // Inside this block only raw pointers are touched, so `convert` must not use any Python
    // object.
    py::gil_scoped_release release;
    for (size_t i = 0; i < in.size; ++i)
      convert(in.data(0)[i], in.data(1)[i], in.data(2)[i], p0[i], p1[i], p2[i]);
  }
  // The caller's name picks the result type: "ECEF", "Geodetic" or "ENU".
  return tuple3(name, o0, o1, o2, in.scalar);
}

// CommonModel takes longitude before latitude, both in radians. The height passes through in
// metres, with the same true flag that toGeodetic passes.
void toECEF(double lat, double lon, double h, double& x, double& y, double& z) {
  CommonModel::geodeticToECEF(lon * RADIANS_PER_DEGREE, lat * RADIANS_PER_DEGREE, h, true, x, y, z);
}

// The library returns longitude and latitude in radians, which are converted back to degrees here.
// The height is written straight into h.
void toGeodetic(double x, double y, double z, double& lat, double& lon, double& h) {
  double lonRad = 0, latRad = 0;
  CommonModel::ecefTogeodetic(x, y, z, true, lonRad, latRad, h);
  lat = latRad / RADIANS_PER_DEGREE;
  lon = lonRad / RADIANS_PER_DEGREE;
}

// (east, north, up) of an ECEF difference at (lat0, lon0) degrees: the rows
// of the rotation from ECEF into the local frame.
void rotateToENU(double lat0, double lon0, double dx, double dy, double dz, double& e,
                 double& n, double& u) {
  // Worked example at the origin lat0 = 0, lon0 = 0: sp = 0, cp = 1, sl = 0 and cl = 1, so e = dy,
  // n = dz and u = dx. ECEF x points up there.
  const double sp = std::sin(lat0 * RADIANS_PER_DEGREE), cp = std::cos(lat0 * RADIANS_PER_DEGREE);
  const double sl = std::sin(lon0 * RADIANS_PER_DEGREE), cl = std::cos(lon0 * RADIANS_PER_DEGREE);
  e = -sl * dx + cl * dy;
  n = -sp * cl * dx - sp * sl * dy + cp * dz;
  u = cp * cl * dx + cp * sl * dy + sp * dz;
}

// This applies the transpose of the rotation in rotateToENU. Because that rotation is orthonormal,
// its transpose is its inverse, so feeding one function's result to the other returns the starting
// difference. At lat0 = lon0 = 0 it gives dx = u, dy = e and dz = n.
void rotateFromENU(double lat0, double lon0, double e, double n, double u, double& dx,
                   double& dy, double& dz) {
  const double sp = std::sin(lat0 * RADIANS_PER_DEGREE), cp = std::cos(lat0 * RADIANS_PER_DEGREE);
  const double sl = std::sin(lon0 * RADIANS_PER_DEGREE), cl = std::cos(lon0 * RADIANS_PER_DEGREE);
  dx = -sl * e - sp * cl * n + cp * cl * u;
  dy = cl * e - sp * sl * n + cp * sl * u;
  dz = cp * n + sp * u;
}

// A stack of square matrices (..., k, k) as contiguous doubles.
DoubleArray matrices(py::object value, int k, std::vector<py::ssize_t>& leading) {
  // ensure gives a null handle when the value cannot be converted to a double array, so any
  // unconvertible input falls into the same ValueError as a wrong shape.
  DoubleArray array = DoubleArray::ensure(value);
  if (!array || array.ndim() < 2 || array.shape(array.ndim() - 1) != k ||
      array.shape(array.ndim() - 2) != k)
    throw py::value_error("expected an array of " + std::to_string(k) + " x " +
                          std::to_string(k) + " matrices");
  // leading keeps every axis except the last two. For shape (5, 3, 2, 2) it is (5, 3); for a
  // single k x k matrix it is empty, and callers then return a scalar.
  leading.assign(array.shape(), array.shape() + array.ndim() - 2);
  return array;
}

// The date and time fields of a "CCYYMMDDhhmmss" text or a datetime.
void dateFields(py::object when, int f[6]) {
  // A text is cut into fixed widths of 4, 2, 2, 2, 2 and 2 characters, read left to right as year,
  // month, day, hour, minute and second. Characters after the fourteenth are ignored.
  if (py::isinstance<py::str>(when)) {
    const std::string text = when.cast<std::string>();
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    size_t at = 0;
    for (int i = 0; i < 6; ++i) {
      // The length is checked before each substr, so a text that is too short raises ValueError
      // instead of reading past the end.
      if (text.size() < at + static_cast<size_t>(widths[i]))
        throw py::value_error("a date and time is CCYYMMDDhhmmss");
      f[i] = std::stoi(text.substr(at, static_cast<size_t>(widths[i])));
      at += static_cast<size_t>(widths[i]);
    }
    return;
  }
  // Any other object must have these six integer attributes, as datetime.datetime has. Only whole
  // seconds are read, and no time zone attribute is consulted.
  const char* names[6] = {"year", "month", "day", "hour", "minute", "second"};
  for (int i = 0; i < 6; ++i) f[i] = when.attr(names[i]).cast<int>();
}

}  // namespace

void bindGeodesy(py::module_& m) {
  // These namedtuple types are looked up later by name through an import of vuziza._vuziza, so
  // they must exist on the module before any function below is called.
  py::module_ collections = py::module_::import("collections");
  m.attr("ECEF") = collections.attr("namedtuple")("ECEF", py::make_tuple("x", "y", "z"));
  m.attr("Geodetic") = collections.attr("namedtuple")(
      "Geodetic", py::make_tuple("latitude", "longitude", "height"));
  m.attr("ENU") = collections.attr("namedtuple")("ENU", py::make_tuple("east", "north", "up"));
  m.attr("SunPosition") =
      collections.attr("namedtuple")("SunPosition", py::make_tuple("azimuth", "elevation"));
  m.attr("UTMPoints") = collections.attr("namedtuple")(
      "UTMPoints", py::make_tuple("zone", "letter", "easting", "northing"));
  m.attr("LatLon") =
      collections.attr("namedtuple")("LatLon", py::make_tuple("latitude", "longitude"));

  m.def(
      "geodetic_to_ecef",
      [](py::object lat, py::object lon, py::object h) {
        return map3("ECEF", lat, lon, h, toECEF);
      },
      py::arg("lat"), py::arg("lon"), py::arg("h"),
      "WGS 84 latitude, longitude (degrees) and height (metres above the ellipsoid) to ECEF "
      "(x, y, z) metres.");
  m.def(
      "ecef_to_geodetic",
      [](py::object x, py::object y, py::object z) {
        return map3("Geodetic", x, y, z, toGeodetic);
      },
      py::arg("x"), py::arg("y"), py::arg("z"),
      "ECEF (x, y, z) metres to WGS 84 Geodetic(latitude, longitude degrees, height metres).");
  m.def(
      "geodetic_to_enu",
      [](py::object lat, py::object lon, py::object h, double lat0, double lon0, double h0) {
        double x0, y0, z0;
        toECEF(lat0, lon0, h0, x0, y0, z0);
        return map3("ENU", lat, lon, h,
                    [&](double lat, double lon, double h, double& e, double& n, double& u) {
                      double x, y, z;
                      toECEF(lat, lon, h, x, y, z);
                      // The origin point itself maps to (0, 0, 0), since its ECEF difference is
                      // zero.
                      rotateToENU(lat0, lon0, x - x0, y - y0, z - z0, e, n, u);
                    });
      },
      py::arg("lat"), py::arg("lon"), py::arg("h"), py::arg("lat0"), py::arg("lon0"),
      py::arg("h0"),
      "Points (degrees, metres) to local east, north, up metres about the origin (lat0, lon0 "
      "degrees, h0 metres), axes along the ellipsoid normal at the origin.");
  m.def(
      "enu_to_geodetic",
      [](py::object e, py::object n, py::object u, double lat0, double lon0, double h0) {
        double x0, y0, z0;
        toECEF(lat0, lon0, h0, x0, y0, z0);
        return map3("Geodetic", e, n, u,
                    [&](double e, double n, double u, double& lat, double& lon, double& h) {
                      double dx, dy, dz;
                      // The steps of geodetic_to_enu are undone in reverse order: rotate the ENU
                      // offset into ECEF, add the origin, then convert to geodetic.
                      rotateFromENU(lat0, lon0, e, n, u, dx, dy, dz);
                      toGeodetic(x0 + dx, y0 + dy, z0 + dz, lat, lon, h);
                    });
      },
      py::arg("east"), py::arg("north"), py::arg("up"), py::arg("lat0"), py::arg("lon0"),
      py::arg("h0"), "The inverse of geodetic_to_enu.");

  m.def(
      "ce90",
      [](py::object covariance) {
        std::vector<py::ssize_t> leading;
        DoubleArray c = matrices(covariance, 2, leading);
        DoubleArray out = newArray(leading);
        // out holds one element per matrix: the product of the leading dimensions. With leading
        // empty, it is a 0-d array of size 1, meaning one matrix.
        const size_t n = static_cast<size_t>(out.size());
        for (size_t i = 0; i < n; ++i) {
          Matrix h(2, 2);
          // Matrix i is read as the four consecutive doubles starting at 4 * i, which matches the
          // flat index i of out.
          const double* v = c.data() + 4 * i;
          h << v;
          // The library call goes through translated, the same wrapper used around the model build
          // and MGRS parsing.
          out.mutable_data()[i] = translated([&] { return CommonModel::cep_doc(h); });
        }
        // leading is empty only when a single 2 x 2 matrix was passed, and then the result is a
        // scalar.
        return shaped(out, leading.empty());
      },
      py::arg("covariance"),
      "CE90 (metres) of 2 x 2 horizontal covariances (square metres), shape (..., 2, 2). "
      "Raises VuzizaError for a covariance that is not positive definite.");
  m.def(
      "ce90_le90",
      [](py::object position, py::object covariance) {
        std::vector<py::ssize_t> leading;
        DoubleArray c = matrices(covariance, 3, leading);
        DoubleArray p = DoubleArray::ensure(position);
        // n is the number of covariance matrices. Only the total size of position is checked, so
        // covariances of shape (4, 3, 3) accept any position array holding 12 values, such as
        // shape (4, 3).
        const size_t n = static_cast<size_t>(c.size() / 9);
        if (!p || static_cast<size_t>(p.size()) != 3 * n)
          throw py::value_error("one ECEF position (x, y, z) per covariance");
        DoubleArray ce = newArray(leading), le = newArray(leading);
        for (size_t i = 0; i < n; ++i) {
          ColumnVector at(3);
          // Position i is the three doubles starting at 3 * i. The rotated covariance written into
          // enu is not returned.
          at << p.data() + 3 * i;
          Matrix ecef(3, 3), enu(3, 3);
          ecef << c.data() + 9 * i;
          double ce90 = 0, le90 = 0;
          translated([&] { CommonModel::calculatePositionError(at, ecef, ce90, le90, enu); });
          ce.mutable_data()[i] = ce90;
          le.mutable_data()[i] = le90;
        }
        // The result is a plain tuple, not one of the registered namedtuples.
        return py::make_tuple(shaped(ce, leading.empty()), shaped(le, leading.empty()));
      },
      py::arg("position"), py::arg("covariance"),
      "(CE90, LE90) in metres of 3 x 3 ECEF covariances (square metres, shape (..., 3, 3)) "
      "at ECEF positions (metres, shape (..., 3)), in the east-north-up axes there.");

  m.def(
      "sun_position",
      [](py::object when, py::object lat, py::object lon) {
        int f[6];
        // The time is parsed once, so every point in the broadcast is evaluated at the same
        // instant.
        dateFields(when, f);
        const Broadcast in = broadcast({lat, lon});
        DoubleArray az = newArray(in.shape), el = newArray(in.shape);
        // This loop runs with the GIL held, unlike map3 and geoid_undulation.
        for (size_t i = 0; i < in.size; ++i)
          CommonModel::calSunAngles(f[0], f[1], f[2], f[3], f[4], f[5], in.data(0)[i],
                                    in.data(1)[i], az.mutable_data()[i], el.mutable_data()[i]);
        return py::module_::import("vuziza._vuziza")
            .attr("SunPosition")(shaped(az, in.scalar), shaped(el, in.scalar));
      },
      py::arg("when"), py::arg("lat"), py::arg("lon"),
      "The sun's azimuth (degrees clockwise from north) and elevation (degrees above the "
      "horizon, refraction included) seen from (lat, lon) degrees at `when` (UTC): a "
      "datetime or a 'CCYYMMDDhhmmss' text.");

  m.def(
      "geoid_undulation",
      [](py::object lat, py::object lon) {
        const Broadcast in = broadcast({lat, lon});
        DoubleArray out = newArray(in.shape);
        {
          py::gil_scoped_release release;
          // The geoid is built for each call from the built-in grid resource, inside the
          // released-GIL block.
          zel::RandomAccessGeoid geoid(zel::Resources::WW15MGH_DAC, zel::Resources::WW15MGH_length);
          for (size_t i = 0; i < in.size; ++i) {
            const double value = geoid.getUndulation(in.data(0)[i], in.data(1)[i]);
            // Only an exact match with the sentinel is turned into NaN. Every other value is
            // passed through unchanged.
            out.mutable_data()[i] = value == -999999.0 ? NOT_A_NUMBER : value;
          }
        }
        return shaped(out, in.scalar);
      },
      py::arg("lat"), py::arg("lon"),
      "EGM96 geoid height above the WGS 84 ellipsoid (metres) at (lat, lon) degrees, from the "
      "built-in 15-minute grid; NaN outside the valid ranges.");

  m.def(
      "latlon_to_utm",
      [](py::object lat, py::object lon) {
        const Broadcast in = broadcast({lat, lon});
        // The zone is kept in an int array, while the one-character band letters become a text
        // array through textArray.
        py::array_t<int> zone(in.shape);
        DoubleArray easting = newArray(in.shape), northing = newArray(in.shape);
        std::vector<std::string> letters(in.size);
        for (size_t i = 0; i < in.size; ++i) {
          zel::UTMCoordinate utm;
          zel::UTM::toUTM(in.data(0)[i], in.data(1)[i], zel::UTM::WGS84, &utm);
          zone.mutable_data()[i] = utm.zone;
          letters[i] = std::string(1, utm.letter);
          easting.mutable_data()[i] = utm.easting;
          northing.mutable_data()[i] = utm.northing;
        }
        py::object letter = textArray(letters, in.shape);
        // The int array is moved into a py::object so that its item() can be called for the scalar
        // case below.
        py::object zones = std::move(zone);
        // For all-scalar input, the zone and letter come back as a Python int and str through
        // numpy's item().
        if (in.scalar) {
          zones = zones.attr("item")();
          letter = letter.attr("item")();
        }
        return py::module_::import("vuziza._vuziza")
            .attr("UTMPoints")(zones, letter, shaped(easting, in.scalar),
                               shaped(northing, in.scalar));
      },
      py::arg("lat"), py::arg("lon"),
      "WGS 84 (lat, lon) degrees to UTMPoints(zone, latitude band letter, easting, northing "
      "metres).");
  m.def(
      "utm_to_latlon",
      [](py::object zone, py::object southern, py::object easting, py::object northing) {
        const Broadcast in = broadcast({zone, southern, easting, northing});
        DoubleArray lat = newArray(in.shape), lon = newArray(in.shape);
        for (size_t i = 0; i < in.size; ++i) {
          zel::UTMCoordinate utm;
          // The zone arrives as a broadcast double and is truncated to an int. Any nonzero
          // `southern` value, such as True read as 1.0, selects the southern hemisphere.
          utm.zone = static_cast<int>(in.data(0)[i]);
          utm.southern = in.data(1)[i] != 0;
          utm.easting = in.data(2)[i];
          utm.northing = in.data(3)[i];
          zel::DecimalCoordinate dec;
          zel::UTM::toDecimal(&utm, zel::UTM::WGS84, &dec);
          lat.mutable_data()[i] = dec.lat;
          lon.mutable_data()[i] = dec.lon;
        }
        return py::module_::import("vuziza._vuziza")
            .attr("LatLon")(shaped(lat, in.scalar), shaped(lon, in.scalar));
      },
      py::arg("zone"), py::arg("southern"), py::arg("easting"), py::arg("northing"),
      "UTM zone, hemisphere (southern true/false), easting and northing (metres) to WGS 84 "
      "LatLon(latitude, longitude) degrees.");
  m.def(
      "mgrs_to_latlon",
      [](const std::string& text) {
        zel::MGRSCoordinate mgrs;
        // The parse goes through translated, and a nonzero result from toDecimal then raises
        // LibraryError naming the text.
        translated([&] { zel::MGRS::parseMGRSString(text, &mgrs); });
        zel::DecimalCoordinate dec;
        if (zel::MGRS::toDecimal(&mgrs, zel::UTM::WGS84, &dec) != 0)
          throw LibraryError("not an MGRS position: " + text);
        // This function takes one text at a time and returns plain floats, not arrays.
        return py::module_::import("vuziza._vuziza").attr("LatLon")(dec.lat, dec.lon);
      },
      py::arg("mgrs"),
      "A 15-character MGRS text 'zzBSSeeeeennnnn' (1-metre precision) to WGS 84 "
      "LatLon(latitude, longitude) degrees.");
}

}  // namespace vuziza_python
