package org.vuziza;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** Every call of Model against the C++ library's answers (the vuziza tool) and known truth. */
class ModelTest {
  private static Model sample;

  @BeforeAll
  static void open() {
    sample = new Model(Reference.SAMPLE, false);
  }

  @AfterAll
  static void close() {
    sample.close();
  }

  @Test
  void propertiesOfTheProduct() {
    Map<String, Double> info = Reference.tool("", "info", Reference.SAMPLE).get(0);
    assertEquals(512, sample.getWidth());
    assertEquals(512, sample.getHeight());
    assertEquals(info.get("groundSampleDistance"), sample.getGsd(), 0.0005);
    assertEquals("20200621180000", sample.getImageDate());
  }

  @Test
  void imageToGroundFromThePosts() {
    double[][] pixels = {{0, 0}, {100, 200}, {255.5, 255.5}, {511, 3.25}, {-0.5, 511.5}};
    StringBuilder input = new StringBuilder();
    for (double[] p : pixels) {
      input.append(p[0]).append(' ').append(p[1]).append('\n');
    }
    List<Map<String, Double>> expected = Reference.tool(input.toString(), "i2g", Reference.SAMPLE);
    double[] xs = new double[pixels.length];
    double[] ys = new double[pixels.length];
    for (int i = 0; i < pixels.length; ++i) {
      GroundPoint g = sample.imageToGround(pixels[i][0], pixels[i][1]);
      assertGround(expected.get(i), g);
      xs[i] = pixels[i][0];
      ys[i] = pixels[i][1];
    }
    // The batch answers as the single calls do (and an empty batch nothing).
    assertEquals(0, sample.imageToGround(new double[0], new double[0]).size());
    assertEquals(0, sample.groundToImage(new double[0], new double[0], new double[] {1}).size());
    GroundPoints batch = sample.imageToGround(xs, ys);
    for (int i = 0; i < pixels.length; ++i) {
      GroundPoint g = sample.imageToGround(xs[i], ys[i]);
      assertNull(batch.errors[i]);
      assertEquals(g.getLatitude(), batch.latitude[i], 0.0);
      assertEquals(g.getLongitude(), batch.longitude[i], 0.0);
      assertEquals(g.getElevation(), batch.elevation[i], 0.0);
      assertEquals(g.getCe90(), batch.ce90[i], 0.0);
      assertEquals(g.getLe90(), batch.le90[i], 0.0);
    }
  }

  @Test
  void imageToGroundAtAHeightAnywhere() {
    double[][] pixels = {{-0.5, -0.5}, {511.5, 511.5}, {7, 9}, {300.25, 11}};
    StringBuilder input = new StringBuilder();
    for (double[] p : pixels) {
      input.append(p[0]).append(' ').append(p[1]).append('\n');
    }
    List<Map<String, Double>> expected = Reference.tool(input.toString(), "i2g", Reference.SAMPLE,
        "--height", "280", "--height-sigma", "3");
    double[] xs = new double[pixels.length];
    double[] ys = new double[pixels.length];
    for (int i = 0; i < pixels.length; ++i) {
      assertGround(expected.get(i), sample.imageToGround(pixels[i][0], pixels[i][1], 280, 3));
      xs[i] = pixels[i][0];
      ys[i] = pixels[i][1];
    }
    GroundPoints batch = sample.imageToGround(xs, ys, new double[] {280}, new double[] {3});
    for (int i = 0; i < pixels.length; ++i) {
      assertEquals(sample.imageToGround(xs[i], ys[i], 280, 3).getLatitude(), batch.latitude[i],
          0.0);
    }
    // One height and accuracy per point; a larger accuracy figure widens LE90.
    GroundPoints each = sample.imageToGround(new double[] {7, 7}, new double[] {9, 9},
        new double[] {280, 280}, new double[] {3, 30});
    assertTrue(each.le90[1] > 5 * each.le90[0]);
  }

  @Test
  void groundPointsOfTheSampleTruth() {
    // The truth file's true heights: horizontal within centimetres.
    List<double[]> truth = Reference.rows(Reference.SAMPLE_TRUTH);
    double[] xs = new double[truth.size()];
    double[] ys = new double[truth.size()];
    double[] heights = new double[truth.size()];
    for (int i = 0; i < truth.size(); ++i) {
      xs[i] = truth.get(i)[0];
      ys[i] = truth.get(i)[1];
      heights[i] = truth.get(i)[4];
    }
    GroundPoints atTruth = sample.imageToGround(xs, ys, heights, new double[] {1});
    GroundPoints onPosts = sample.imageToGround(xs, ys);
    for (int i = 0; i < truth.size(); ++i) {
      assertEquals(truth.get(i)[2], atTruth.latitude[i], 1e-7);
      assertEquals(truth.get(i)[3], atTruth.longitude[i], 1e-7);
      assertEquals(truth.get(i)[4], onPosts.elevation[i], 2.0);
    }
  }

  @Test
  void productKitTruthFromAFileAndFromMemory() {
    String product = Reference.scratch("kit.ntf").getPath();
    String truth = Reference.scratch("kit.truth").getPath();
    Reference.tool("", "make-product", product, "--size", "600", "--form", "1", "--truth", truth);
    byte[] bytes = Reference.bytesOf(product);
    try (Model fromFile = new Model(product, true); Model fromMemory = new Model(bytes)) {
      assertEquals(600, fromMemory.getWidth());
      for (double[] row : Reference.rows(truth)) {
        GroundPoint a = fromFile.imageToGround(row[0], row[1], row[4], 2);
        GroundPoint b = fromMemory.imageToGround(row[0], row[1]);
        assertEquals(row[2], a.getLatitude(), 1e-7);
        assertEquals(row[3], a.getLongitude(), 1e-7);
        assertEquals(row[4], b.getElevation(), 2.0);
        Pixel back = fromMemory.groundToImage(row[2], row[3], row[4]);
        assertEquals(row[0], back.getX(), 0.01);
        assertEquals(row[1], back.getY(), 0.01);
      }
    }
  }

  @Test
  void groundToImage() {
    double[][] grounds = {{35, -117, 300}, {35.0015, -117.002, 250.5}, {34.999, -116.998, 0}};
    StringBuilder input = new StringBuilder();
    double[] lat = new double[grounds.length];
    double[] lon = new double[grounds.length];
    double[] h = new double[grounds.length];
    for (int i = 0; i < grounds.length; ++i) {
      input.append(grounds[i][0]).append(' ').append(grounds[i][1]).append(' ')
          .append(grounds[i][2]).append('\n');
      lat[i] = grounds[i][0];
      lon[i] = grounds[i][1];
      h[i] = grounds[i][2];
    }
    List<Map<String, Double>> expected = Reference.tool(input.toString(), "g2i", Reference.SAMPLE);
    Pixels batch = sample.groundToImage(lat, lon, h);
    for (int i = 0; i < grounds.length; ++i) {
      Pixel p = sample.groundToImage(lat[i], lon[i], h[i]);
      assertEquals(expected.get(i).get("x"), p.getX(), 0.0005);
      assertEquals(expected.get(i).get("y"), p.getY(), 0.0005);
      assertEquals(p.getX(), batch.x[i], 0.0);
      assertEquals(p.getY(), batch.y[i], 0.0);
    }
    Pixels shared = sample.groundToImage(lat, lon, new double[] {300});
    assertEquals(sample.groundToImage(lat[2], lon[2], 300).getX(), shared.x[2], 0.0);
  }

  @Test
  void heightMeasurements() {
    String base = "--base";
    Map<String, Double> top = Reference.tool("", "height", Reference.SAMPLE, base, "200", "210",
        "--top", "203", "190").get(0);
    assertEquals(top.get("height"), sample.heightBaseToTop(200, 210, 203, 190), 0.0005);
    Map<String, Double> shadow = Reference.tool("", "height", Reference.SAMPLE, base, "200",
        "210", "--shadow", "190", "214").get(0);
    assertEquals(shadow.get("height"), sample.heightBaseToShadowTip(200, 210, 190, 214), 0.0005);
    Map<String, Double> tip = Reference.tool("", "height", Reference.SAMPLE, "--top", "100",
        "100", "--shadow", "110", "100").get(0);
    TopPoint t = sample.heightTopToShadowTip(100, 100, 110, 100);
    assertEquals(tip.get("height"), t.getHeight(), 0.0005);
    assertEquals(tip.get("latitude"), t.getLatitude(), 1e-9);
    assertEquals(tip.get("longitude"), t.getLongitude(), 1e-9);

    // Across two models of the same product.
    try (Model second = new Model(Reference.bytesOf(Reference.SAMPLE))) {
      Map<String, Double> across = Reference.tool("", "height", Reference.SAMPLE, base, "200",
          "210", "--top", "203", "190", "--other", Reference.SAMPLE).get(0);
      assertEquals(across.get("height"), sample.heightBaseToTop(200, 210, 203, 190, second),
          0.0005);
      assertEquals(sample.heightBaseToShadowTip(200, 210, 190, 214),
          sample.heightBaseToShadowTip(200, 210, 190, 214, second), 1e-6);
      Map<String, Double> tipAcross = Reference.tool("", "height", Reference.SAMPLE, "--top",
          "100", "100", "--shadow", "110", "100", "--other", Reference.SAMPLE).get(0);
      TopPoint other = sample.heightTopToShadowTip(100, 100, 110, 100, second);
      assertArrayEquals(
          new double[] {tipAcross.get("latitude"), tipAcross.get("longitude"),
              tipAcross.get("height")},
          new double[] {other.getLatitude(), other.getLongitude(), other.getHeight()}, 0.0005);
    }
  }

  private static void assertGround(Map<String, Double> expected, GroundPoint g) {
    assertEquals(expected.get("latitude"), g.getLatitude(), 1e-9);
    assertEquals(expected.get("longitude"), g.getLongitude(), 1e-9);
    assertEquals(expected.get("elevation"), g.getElevation(), 0.0005);
    assertEquals(expected.get("ce90"), g.getCe90(), 0.0005);
    assertEquals(expected.get("le90"), g.getLe90(), 0.0005);
  }
}
