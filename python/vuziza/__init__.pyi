"""Type stubs of the vuziza module.

Conventions: pixels are chip pixels (x = sample/column, y = line/row, the
first pixel's centre at (0, 0)); ground points latitude first, degrees, north
and east positive; heights metres above the WGS 84 ellipsoid; CE90 and LE90
metres. Array arguments broadcast; all-scalar arguments give floats. A failing
point gives NaN (errors=True adds the library's messages); with scalar
arguments a failure raises VuzizaError.
"""

import datetime
import os
from typing import Any, NamedTuple, Optional, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

ArrayLike = npt.ArrayLike
FloatArray = npt.NDArray[np.float64]
Floats = Union[float, FloatArray]

class VuzizaError(RuntimeError):
    """A failure reported by the library; str() is the library's message."""

class GroundPoints(NamedTuple):
    latitude: Floats  # degrees
    longitude: Floats  # degrees
    elevation: Floats  # metres above the ellipsoid (the height solved on)
    ce90: Floats  # metres
    le90: Floats  # metres
    errors: Optional[npt.NDArray[np.str_]] = None  # with errors=True: "" or the message

class ImagePoints(NamedTuple):
    x: Floats  # sample (column)
    y: Floats  # line (row)

class TopPoints(NamedTuple):
    latitude: Floats  # degrees, the object's top
    longitude: Floats  # degrees
    height: Floats  # metres above the reference ground point

class Model:
    """The sensor model of one product (RPC00B, ICHIPB, elevation posts).

    complete=False scans the product; complete=True reads the whole NITF
    file. Raises VuzizaError when no model can be built. One thread at a time
    per model (enforced by a lock; the GIL is released during calls). Pickles
    by (path, complete).
    """

    def __init__(self, path: Union[str, "os.PathLike[str]"], complete: bool = False) -> None: ...
    @property
    def path(self) -> str: ...
    @property
    def complete(self) -> bool: ...
    @property
    def width(self) -> int: ...  # NCOLS
    @property
    def height(self) -> int: ...  # NROWS
    @property
    def size(self) -> Tuple[int, int]: ...  # (width, height)
    @property
    def gsd(self) -> float: ...  # metres per full-image pixel
    @property
    def image_date(self) -> str: ...  # IDATIM, CCYYMMDDhhmmss UTC
    @property
    def elevation_format(self) -> str: ...  # "1.7", "1.12" or ""
    @property
    def rpc(self) -> dict[str, Any]: ...  # offsets, scales, errors, 4 x (20,) coefficients
    @property
    def chip_corners(self) -> FloatArray: ...  # (4, 2) chip (x, y): UL, UR, LR, LL
    @property
    def full_corners(self) -> FloatArray: ...  # (4, 2) full-image (x, y)
    @property
    def elevation_segments(self) -> list[dict[str, Any]]: ...  # 'posts': structured array
    def image_to_ground(self, x: ArrayLike, y: ArrayLike, height: Optional[ArrayLike] = None,
                        errors: bool = False,
                        height_sigma: Optional[ArrayLike] = None) -> GroundPoints: ...
    def ground_to_image(self, lat: ArrayLike, lon: ArrayLike, h: ArrayLike) -> ImagePoints: ...
    @overload
    def elevation(self, x: ArrayLike, y: ArrayLike) -> Floats: ...
    @overload
    def elevation(self, x: ArrayLike, y: ArrayLike,
                  errors: bool) -> Union[Floats, Tuple[Floats, npt.NDArray[np.str_]]]: ...
    def chip_to_full(self, x: ArrayLike, y: ArrayLike) -> ImagePoints: ...
    def full_to_chip(self, x: ArrayLike, y: ArrayLike) -> ImagePoints: ...
    def height_base_top(self, base_x: ArrayLike, base_y: ArrayLike, top_x: ArrayLike,
                        top_y: ArrayLike, other: Optional[Model] = None,
                        errors: bool = False) -> Any: ...  # metres (or (metres, errors))
    def height_base_shadow(self, base_x: ArrayLike, base_y: ArrayLike, shadow_x: ArrayLike,
                           shadow_y: ArrayLike, other: Optional[Model] = None,
                           errors: bool = False) -> Any: ...
    def height_top_shadow(self, top_x: ArrayLike, top_y: ArrayLike, shadow_x: ArrayLike,
                          shadow_y: ArrayLike, other: Optional[Model] = None,
                          errors: bool = False) -> Any: ...  # TopPoints (or (TopPoints, errors))

def image_to_ground(path: Union[str, "os.PathLike[str]"], x: ArrayLike, y: ArrayLike, height: Optional[ArrayLike] = None,
                    errors: bool = False, height_sigma: Optional[ArrayLike] = None) -> GroundPoints:
    """Model(path, complete=True).image_to_ground(x, y, height, errors, height_sigma) in one call."""

class NitfFile:
    """A NITF file read by the library; header dicts keyed by the listing's field names."""

    @property
    def path(self) -> str: ...
    @property
    def file_header(self) -> dict[str, Any]: ...
    @property
    def image_headers(self) -> list[dict[str, Any]]: ...
    @property
    def data_extensions(self) -> list[dict[str, Any]]: ...  # fields and 'data' (bytes)
    def extensions(self, index: int) -> list[dict[str, Any]]: ...  # tag, length, text, fields
    def corners(self, index: int) -> FloatArray: ...  # (4, 2) (latitude, longitude)
    def read_image(self, index: int = 0,
                   window: Optional[Tuple[int, int, int, int]] = None) -> npt.NDArray[np.uint8]:
        """(rows, columns, bands) uint8; window = (x, y, width, height)."""

def open_nitf(path: Union[str, "os.PathLike[str]"]) -> NitfFile: ...

class ECEF(NamedTuple):
    x: Floats
    y: Floats
    z: Floats

class Geodetic(NamedTuple):
    latitude: Floats
    longitude: Floats
    height: Floats

class ENU(NamedTuple):
    east: Floats
    north: Floats
    up: Floats

class SunPosition(NamedTuple):
    azimuth: Floats  # degrees clockwise from north
    elevation: Floats  # degrees above the horizon, refraction included

class UTMPoints(NamedTuple):
    zone: Any  # int or int array
    letter: Any  # latitude band letter(s)
    easting: Floats  # metres
    northing: Floats  # metres

class LatLon(NamedTuple):
    latitude: Floats
    longitude: Floats

def geodetic_to_ecef(lat: ArrayLike, lon: ArrayLike, h: ArrayLike) -> ECEF: ...
def ecef_to_geodetic(x: ArrayLike, y: ArrayLike, z: ArrayLike) -> Geodetic: ...
def geodetic_to_enu(lat: ArrayLike, lon: ArrayLike, h: ArrayLike, lat0: float, lon0: float,
                    h0: float) -> ENU: ...
def enu_to_geodetic(east: ArrayLike, north: ArrayLike, up: ArrayLike, lat0: float, lon0: float,
                    h0: float) -> Geodetic: ...
def ce90(covariance: ArrayLike) -> Floats: ...  # (..., 2, 2) square metres -> metres
def ce90_le90(position: ArrayLike, covariance: ArrayLike) -> Tuple[Floats, Floats]: ...
def sun_position(when: Union[str, datetime.datetime], lat: ArrayLike,
                 lon: ArrayLike) -> SunPosition: ...
def geoid_undulation(lat: ArrayLike, lon: ArrayLike) -> Floats: ...  # EGM96, metres
def latlon_to_utm(lat: ArrayLike, lon: ArrayLike) -> UTMPoints: ...
def utm_to_latlon(zone: ArrayLike, southern: ArrayLike, easting: ArrayLike,
                  northing: ArrayLike) -> LatLon: ...
def mgrs_to_latlon(mgrs: str) -> LatLon: ...
