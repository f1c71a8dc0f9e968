package org.vuziza;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;

/** Separate models on separate threads, and one model shared by several. */
class ThreadsTest {
  private static final int THREADS = 8;
  private static final int POINTS = 2000;

  private static double[][] pixels() {
    double[] x = new double[POINTS];
    double[] y = new double[POINTS];
    for (int i = 0; i < POINTS; ++i) {
      x[i] = (i * 37) % 512;
      y[i] = (i * 91) % 512 + 0.25;
    }
    return new double[][] {x, y};
  }

  @Test
  void manyModelsOnSeveralThreadsGiveTheAnswersOfOne() throws Exception {
    final double[][] p = pixels();
    final byte[] bytes = Reference.bytesOf(Reference.SAMPLE);
    final GroundPoints expected;
    try (Model model = new Model(Reference.SAMPLE, false)) {
      expected = model.imageToGround(p[0], p[1]);
    }
    ExecutorService pool = Executors.newFixedThreadPool(THREADS);
    try {
      List<Future<GroundPoints>> answers = new ArrayList<>();
      for (int t = 0; t < 4 * THREADS; ++t) {
        final int task = t;
        answers.add(pool.submit(() -> {
          // Built on this thread, used and closed here.
          try (Model model = task % 2 == 0 ? new Model(bytes)
                                           : new Model(Reference.SAMPLE, task % 4 == 1)) {
            GroundPoints last = null;
            for (int round = 0; round < 3; ++round) {
              last = model.imageToGround(p[0], p[1]);
            }
            return last;
          }
        }));
      }
      for (Future<GroundPoints> answer : answers) {
        GroundPoints got = answer.get();
        assertArrayEquals(expected.latitude, got.latitude, 0.0);
        assertArrayEquals(expected.longitude, got.longitude, 0.0);
        assertArrayEquals(expected.le90, got.le90, 0.0);
      }
    } finally {
      pool.shutdown();
    }
  }

  @Test
  void oneModelSharedByThreadsServesThemInTurn() throws Exception {
    final double[][] p = pixels();
    ExecutorService pool = Executors.newFixedThreadPool(THREADS);
    try (Model model = new Model(Reference.SAMPLE, false);
        Model second = new Model(Reference.SAMPLE, false)) {
      final double expectedHeight = model.heightBaseToTop(200, 210, 203, 190, second);
      final GroundPoints expected = model.imageToGround(p[0], p[1]);
      List<Future<?>> done = new ArrayList<>();
      for (int t = 0; t < THREADS; ++t) {
        final boolean reversed = t % 2 == 1;
        done.add(pool.submit(() -> {
          for (int i = 0; i < 200; ++i) {
            GroundPoint g = model.imageToGround(p[0][i], p[1][i]);
            assertEquals(expected.latitude[i], g.getLatitude(), 0.0);
            // Measurements across the two models from both ends at once.
            double h = reversed ? model.heightBaseToTop(200, 210, 203, 190, second)
                                : second.heightBaseToTop(200, 210, 203, 190, model);
            assertEquals(expectedHeight, h, 1e-6);
          }
          return null;
        }));
      }
      for (Future<?> f : done) {
        f.get();
      }
    } finally {
      pool.shutdown();
    }
  }
}
