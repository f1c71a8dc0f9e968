package org.vuziza;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/** Failures arrive as VuzizaException with the library's message, never as a crash. */
class FailureTest {
  private static String messageOf(Executable call) {
    return assertThrows(VuzizaException.class, call).getMessage();
  }

  private static void assertMessage(String expectedPart, Executable call) {
    String message = messageOf(call);
    assertTrue(message.contains(expectedPart), "\"" + message + "\" lacks \"" + expectedPart + "\"");
  }

  @Test
  void filesThatGiveNoModel() {
    assertMessage("no sensor model could be built from /no/such/file.ntf",
        () -> new Model("/no/such/file.ntf", false));
    assertMessage("no sensor model could be built from /no/such/file.ntf",
        () -> new Model("/no/such/file.ntf", true));
    String notProduct = Reference.sourcePath("tests/data/nitf-corpus/jitc21_i_3001a.ntf");
    assertMessage("no sensor model could be built", () -> new Model(notProduct, false));
    assertMessage("no sensor model could be built from the product bytes",
        () -> new Model("hello".getBytes("UTF-8")));
    // Every truncation of the sample: a model or a clear failure.
    byte[] sample = Reference.bytesOf(Reference.SAMPLE);
    for (int length = 0; length < sample.length; length += 997) {
      try (Model model = new Model(Arrays.copyOf(sample, length))) {
        model.getWidth();
      } catch (VuzizaException expected) {
        assertTrue(expected.getMessage().startsWith("no sensor model could be built"));
      }
    }
    assertMessage("null", () -> new Model((byte[]) null));
    assertMessage("null", () -> new Model(null, false));
  }

  @Test
  void queriesCarryTheLibraryMessage() {
    try (Model model = new Model(Reference.SAMPLE, false)) {
      assertEquals("The pixel coordinate is not a number",
          messageOf(() -> model.imageToGround(Double.NaN, 3)));
      assertEquals("Invalid elevation accuracy",
          messageOf(() -> model.imageToGround(3, 3, 280, 0)));
      assertEquals("The height is not a number",
          messageOf(() -> model.imageToGround(3, 3, Double.NaN, 2)));
      assertMessage("Could not find a post close enough", () -> model.imageToGround(-3000, 5));
      // The batch reports each failing point in place.
      GroundPoints batch =
          model.imageToGround(new double[] {10, Double.NaN, -3000}, new double[] {10, 10, 5});
      assertNull(batch.errors[0]);
      assertEquals("The pixel coordinate is not a number", batch.errors[1]);
      assertTrue(batch.errors[2].contains("Could not find a post close enough"), batch.errors[2]);
      assertTrue(Double.isNaN(batch.latitude[1]));
      assertEquals("The pixel coordinate is not a number", messageOf(() -> batch.get(1)));
      assertMessage("differ in length",
          () -> model.imageToGround(new double[] {1, 2}, new double[] {1}));
      assertMessage("one height for all points, or one per point", () -> model.imageToGround(
          new double[] {1, 2, 3}, new double[] {1, 2, 3}, new double[] {1, 2}, new double[] {1}));
      assertMessage("one height sigma for all points", () -> model.imageToGround(
          new double[] {1, 2, 3}, new double[] {1, 2, 3}, new double[] {1}, new double[] {1, 2}));
      assertMessage("null", () -> model.heightBaseToTop(1, 1, 2, 2, null));
    }
    assertMessage("not an MGRS position", () -> Geodesy.mgrsToLatLon("33HBC1234567890"));
    assertMessage("not an MGRS position", () -> Geodesy.mgrsToLatLon("33H"));
    assertMessage("CCYYMMDDhhmmss", () -> Geodesy.sunPosition("2020", 0, 0));
  }

  @Test
  void aClosedModelRefusesEveryCall() throws Exception {
    Model other = new Model(Reference.SAMPLE, false);
    Model model = new Model(Reference.SAMPLE, false);
    model.close();
    model.close();  // closing again is harmless
    assertTrue(model.isClosed());
    double[] one = {1};
    List<Executable> calls = Arrays.asList(
        model::getWidth, model::getHeight, model::getGsd, model::getImageDate,
        () -> model.imageToGround(1, 1), () -> model.imageToGround(1, 1, 100, 2),
        () -> model.imageToGround(one, one), () -> model.imageToGround(one, one, one, one),
        () -> model.groundToImage(35, -117, 0), () -> model.groundToImage(one, one, one),
        () -> model.heightBaseToTop(1, 1, 2, 2), () -> model.heightBaseToShadowTip(1, 1, 2, 2),
        () -> model.heightTopToShadowTip(1, 1, 2, 2),
        () -> other.heightBaseToTop(1, 1, 2, 2, model),
        () -> other.heightTopToShadowTip(1, 1, 2, 2, model));
    for (Executable call : calls) {
      assertEquals("the model is closed", messageOf(call));
    }
    other.close();
  }
}
