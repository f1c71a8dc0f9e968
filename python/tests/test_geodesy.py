"""Geodesy against independent references: PROJ (through GDAL's osr),
GeographicLib's CartConvert and GeoConvert, the EGM96 grid as GDAL reads it
and the published CE90 factors."""

import datetime
import shutil
import subprocess

import numpy as np
import pytest

import vuziza

osr = pytest.importorskip("osgeo.osr")
gdal = pytest.importorskip("osgeo.gdal")

POINTS = np.array([[-33.9, 18.4, 100.0], [35.0, -117.0, 300.0], [60.5, 10.2, -20.0],
                   [-10.0, -60.0, 4000.0], [89.9, 45.0, 0.0], [0.0, 179.9, 10.0]])


def transformer(source, target):
    a, b = osr.SpatialReference(), osr.SpatialReference()
    a.ImportFromEPSG(source)
    b.ImportFromEPSG(target)
    for s in (a, b):
        s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return osr.CoordinateTransformation(a, b)


def geographiclib(program, args, text):
    if shutil.which(program) is None:
        pytest.skip(f"{program} (geographiclib-tools) is not installed")
    done = subprocess.run([program, *args], input=text, capture_output=True, text=True, check=True)
    return [line.split() for line in done.stdout.splitlines()]


def test_geodetic_ecef_against_proj():
    to_ecef = transformer(4979, 4978)
    expected = np.array([to_ecef.TransformPoint(lon, lat, h) for lat, lon, h in POINTS])
    ecef = vuziza.geodetic_to_ecef(POINTS[:, 0], POINTS[:, 1], POINTS[:, 2])
    np.testing.assert_allclose(np.column_stack(ecef), expected, atol=1e-6, rtol=0)
    back = vuziza.ecef_to_geodetic(*ecef)
    np.testing.assert_allclose(back.latitude, POINTS[:, 0], atol=1e-10, rtol=0)
    np.testing.assert_allclose(back.longitude, POINTS[:, 1], atol=1e-10, rtol=0)
    np.testing.assert_allclose(back.height, POINTS[:, 2], atol=1e-6, rtol=0)
    assert isinstance(vuziza.geodetic_to_ecef(0, 0, 0).x, float)


def test_enu_against_cartconvert():
    origin = (-33.9, 18.4, 100.0)
    targets = np.array([[-33.8, 18.5, 120.0], [-33.9, 18.4, 101.0], [-34.5, 17.0, -50.0]])
    lines = geographiclib("CartConvert", ["-l", *map(str, origin), "-p", "9"],
                          "".join(f"{a} {b} {c}\n" for a, b, c in targets))
    expected = np.array(lines, dtype=float)
    enu = vuziza.geodetic_to_enu(targets[:, 0], targets[:, 1], targets[:, 2], *origin)
    np.testing.assert_allclose(np.column_stack(enu), expected, atol=1e-6, rtol=0)
    back = vuziza.enu_to_geodetic(*enu, *origin)
    np.testing.assert_allclose(np.column_stack(back), targets, atol=1e-8, rtol=0)


def test_ce90_le90():
    # Published circular-error factors: 2.146 sigma for a circular
    # distribution, 1.645 sigma for a linear one.
    assert vuziza.ce90(np.eye(2) * 4.0) == pytest.approx(2.146 * 2.0, rel=1e-3)
    assert vuziza.ce90(np.diag([9.0, 0.0])) == pytest.approx(1.645 * 3.0, rel=1e-3)
    stacked = vuziza.ce90(np.array([np.eye(2), np.eye(2) * 4.0]))
    np.testing.assert_allclose(stacked, [2.146, 4.292], rtol=1e-3)
    with pytest.raises(vuziza.VuzizaError, match="not positive definite"):
        vuziza.ce90(np.diag([-1.0, -1.0]))
    # An ECEF covariance of sigma^2 I is sigma^2 I in every local frame.
    position = np.column_stack(vuziza.geodetic_to_ecef(35.0, -117.0, 300.0))[0]
    ce, le = vuziza.ce90_le90(position, np.eye(3) * 4.0)
    assert ce == pytest.approx(2.146 * 2, rel=1e-3) and le == pytest.approx(1.645 * 2, rel=1e-3)
    # Variance along the local vertical only: no horizontal error.
    up = np.array(vuziza.geodetic_to_ecef(35.0, -117.0, 301.0)) - position
    ce, le = vuziza.ce90_le90(position, 9.0 * np.outer(up, up))
    assert ce == pytest.approx(0, abs=1e-6) and le == pytest.approx(1.645 * 3, rel=1e-6)


def test_sun_position_matches_the_library_height_measurement(tool, sample):
    top = tool("height", sample, "--top", 100, 100, "--shadow", 110, 100)[0]
    sun = vuziza.sun_position("20200621180000", top["latitude"], top["longitude"])
    assert sun.azimuth == pytest.approx(top["sun azimuth"], abs=1e-3)
    assert sun.elevation == pytest.approx(top["sun elevation"], abs=1e-3)
    same = vuziza.sun_position(datetime.datetime(2020, 6, 21, 18, 0, 0), [top["latitude"]] * 2,
                               top["longitude"])
    np.testing.assert_allclose(same.azimuth, sun.azimuth)
    # Solar noon at the June solstice on the tropic of Cancer: the sun near the zenith.
    noon = vuziza.sun_position("20200621120000", 23.44, 0.43)  # equation of time -1.7 min
    assert noon.elevation > 89.5


def test_geoid_undulation_against_the_egm96_grid():
    grid = gdal.Open("/usr/share/proj/egm96_15.gtx")
    values = grid.GetRasterBand(1).ReadAsArray()
    west, step, _, north, _, _ = grid.GetGeoTransform()
    west += step / 2  # pixel centres are the grid nodes
    north -= step / 2
    rows = np.array([0, 100, 219, 360, 500, 720])
    columns = np.array([0, 300, 251, 720, 1000, 1439])
    lat = north - rows * step
    lon = west + columns * step
    np.testing.assert_allclose(vuziza.geoid_undulation(lat, lon), values[rows, columns],
                               atol=0.006, rtol=0)
    assert np.isnan(vuziza.geoid_undulation(91.0, 0.0))


def test_utm_and_mgrs_against_proj_and_geoconvert():
    lat, lon = POINTS[:4, 0], POINTS[:4, 1]
    utm = vuziza.latlon_to_utm(lat, lon)
    for i in range(len(lat)):
        zone = int(utm.zone[i])
        south = lat[i] < 0
        t = transformer(4326, (32700 if south else 32600) + zone)
        easting, northing, _ = t.TransformPoint(lon[i], lat[i])
        assert utm.easting[i] == pytest.approx(easting, abs=0.05)
        assert utm.northing[i] == pytest.approx(northing, abs=0.05)
    back = vuziza.utm_to_latlon(utm.zone, lat < 0, utm.easting, utm.northing)
    np.testing.assert_allclose(back.latitude, lat, atol=1e-8, rtol=0)
    np.testing.assert_allclose(back.longitude, lon, atol=1e-8, rtol=0)
    assert list(utm.letter) == ["H", "S", "V", "L"]
    texts = geographiclib("GeoConvert", ["-m", "-p", "0"],
                          "".join(f"{a} {b}\n" for a, b in zip(lat, lon)))
    for (text,), a, b in zip(texts, lat, lon):
        text = text.rjust(15, "0")
        decoded = vuziza.mgrs_to_latlon(text)
        assert decoded.latitude == pytest.approx(a, abs=2e-5), text
        assert decoded.longitude == pytest.approx(b, abs=2e-5), text
    with pytest.raises(vuziza.VuzizaError):
        vuziza.mgrs_to_latlon("33HBC1234567890")
