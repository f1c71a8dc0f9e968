"""vuziza: geolocation and measurement on NITF image products.

Products are NITF 2.1 files whose image carries an RPC00B camera model and an
ICHIPB chip record, with the terrain as elevation posts in data extension
segments. The module maps chip pixels to the ground and back over numpy
arrays, measures heights, reads NITF files and does geodesy.

Conventions (everywhere in the module):

* pixels are chip pixels: x is the sample (column), y the line (row), the
  centre of the first pixel at (0, 0);
* ground points are given latitude first, in degrees (north and east
  positive), heights in metres above the WGS 84 ellipsoid;
* CE90 and LE90 are metres (90 % circular and linear errors);
* array arguments broadcast like numpy ufunc arguments; all-scalar arguments
  give Python floats;
* a point that fails gives NaN (``numpy.isnan(result.latitude)`` is the
  failure mask); ``errors=True`` adds the library's message for every point
  ("" where it succeeded); with scalar arguments a failure raises
  :class:`VuzizaError` carrying the library's message.

A :class:`Model` serves one thread at a time (each call holds the model's
lock and releases the GIL); separate models, built and queried on separate
threads, run in parallel with the answers and messages of serial calls.
Models pickle by (path, complete), so process pools and Dask can receive them.
"""

from ._vuziza import (  # noqa: F401
    ECEF,
    ENU,
    Geodetic,
    GroundPoints,
    ImagePoints,
    LatLon,
    Model,
    NitfFile,
    SunPosition,
    TopPoints,
    UTMPoints,
    VuzizaError,
    ce90,
    ce90_le90,
    ecef_to_geodetic,
    enu_to_geodetic,
    geodetic_to_ecef,
    geodetic_to_enu,
    geoid_undulation,
    image_to_ground,
    latlon_to_utm,
    mgrs_to_latlon,
    open_nitf,
    sun_position,
    utm_to_latlon,
)

__all__ = [
    "ECEF", "ENU", "Geodetic", "GroundPoints", "ImagePoints", "LatLon", "Model", "NitfFile",
    "SunPosition", "TopPoints", "UTMPoints", "VuzizaError", "ce90", "ce90_le90",
    "ecef_to_geodetic", "enu_to_geodetic", "geodetic_to_ecef", "geodetic_to_enu",
    "geoid_undulation", "image_to_ground", "latlon_to_utm", "mgrs_to_latlon", "open_nitf",
    "sun_position", "utm_to_latlon",
]
