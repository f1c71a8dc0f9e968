package org.vuziza;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.util.Map;
import org.junit.jupiter.api.Test;

/** Geodesy against GeographicLib's CartConvert and GeoConvert, GDAL and the library's own tool. */
class GeodesyTest {
  private static final double[][] POINTS = {{-33.9, 18.4, 100.0}, {35.0, -117.0, 300.0},
      {60.5, 10.2, -20.0}, {-10.0, -60.0, 4000.0}};

  @Test
  void geodeticAndEcefAgainstCartConvert() {
    assumeTrue(Reference.haveProgram("CartConvert"), "geographiclib-tools not installed");
    for (double[] p : POINTS) {
      String[] expected = Reference.run(p[0] + " " + p[1] + " " + p[2] + "\n", "CartConvert",
          "-p", "9").trim().split("\\s+");
      double[] ecef = Geodesy.geodeticToEcef(p[0], p[1], p[2]);
      for (int i = 0; i < 3; ++i) {
        assertEquals(Double.parseDouble(expected[i]), ecef[i], 1e-6);
      }
      double[] back = Geodesy.ecefToGeodetic(ecef[0], ecef[1], ecef[2]);
      assertEquals(p[0], back[0], 1e-10);
      assertEquals(p[1], back[1], 1e-10);
      assertEquals(p[2], back[2], 1e-6);
    }
  }

  @Test
  void utmAndMgrsAgainstGeoConvert() {
    assumeTrue(Reference.haveProgram("GeoConvert"), "geographiclib-tools not installed");
    for (double[] p : POINTS) {
      // "zone hemisphere easting northing", e.g. "34s 261878.123 6245191.456".
      String[] expected = Reference.run(p[0] + " " + p[1] + "\n", "GeoConvert", "-u", "-p", "3")
          .trim().split("\\s+");
      UtmPosition utm = Geodesy.latLonToUtm(p[0], p[1]);
      assertEquals(Integer.parseInt(expected[0].replaceAll("[^0-9]", "")), utm.getZone());
      assertEquals(Double.parseDouble(expected[1]), utm.getEasting(), 0.05);
      assertEquals(Double.parseDouble(expected[2]), utm.getNorthing(), 0.05);
      double[] back = Geodesy.utmToLatLon(utm.getZone(), p[0] < 0, utm.getEasting(),
          utm.getNorthing());
      assertEquals(p[0], back[0], 1e-8);
      assertEquals(p[1], back[1], 1e-8);
      String mgrs = Reference.run(p[0] + " " + p[1] + "\n", "GeoConvert", "-m", "-p", "0").trim();
      while (mgrs.length() < 15) {
        mgrs = "0" + mgrs;
      }
      double[] decoded = Geodesy.mgrsToLatLon(mgrs);
      assertEquals(p[0], decoded[0], 2e-5, mgrs);
      assertEquals(p[1], decoded[1], 2e-5, mgrs);
    }
    assertEquals('S', Geodesy.latLonToUtm(35.0, -117.0).getLetter());
  }

  @Test
  void geoidUndulationAtTheNodesOfTheEgm96Grid() {
    String grid = "/usr/share/proj/egm96_15.gtx";
    assumeTrue(Reference.haveProgram("gdallocationinfo") && new java.io.File(grid).exists(),
        "GDAL or proj-data not installed");
    int[][] nodes = {{0, 0}, {100, 300}, {219, 251}, {360, 720}, {500, 1000}, {720, 1439}};
    for (int[] node : nodes) {
      double expected = Double.parseDouble(Reference.run("", "gdallocationinfo", "-valonly", grid,
          Integer.toString(node[1]), Integer.toString(node[0])).trim());
      // Grid nodes at pixel centres: 90 N, 180 W at (0, 0), 15 minutes apart.
      double latitude = 90 - node[0] * 0.25;
      double longitude = -180 + node[1] * 0.25;
      assertEquals(expected, Geodesy.geoidUndulation(latitude, longitude), 0.006,
          latitude + ", " + longitude);
    }
    assertTrue(Double.isNaN(Geodesy.geoidUndulation(91, 0)));
  }

  @Test
  void sunPositionOfTheHeightMeasurement() {
    // The tool's top-to-shadow measurement reports the sun it used.
    Map<String, Double> top = Reference.tool("", "height", Reference.SAMPLE, "--top", "100",
        "100", "--shadow", "110", "100").get(0);
    SunPosition sun = Geodesy.sunPosition("20200621180000", top.get("latitude"),
        top.get("longitude"));
    assertEquals(top.get("sun azimuth"), sun.getAzimuth(), 0.001);
    assertEquals(top.get("sun elevation"), sun.getElevation(), 0.001);
    // Solar noon at the June solstice on the tropic of Cancer: the sun near the zenith.
    assertTrue(Geodesy.sunPosition("20200621120000", 23.44, 0.43).getElevation() > 89.5);
  }
}
