package org.vuziza;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import org.junit.jupiter.api.Test;

/**
 * Opening and closing models releases their native memory: the resident set
 * of the process after 100,000 cycles is that after the first few thousand.
 */
class MemoryTest {
  private static final int CYCLES = 100_000;
  private static final int WARM_UP = 5_000;
  // The growth allowed for the heap's own fragmentation and the JVM's work;
  // a model that leaked even its 266 KB product copy once in 20 cycles
  // would pass it many times over.
  private static final long ALLOWED_GROWTH_KB = 16 * 1024;

  private static long residentKb() throws Exception {
    for (String line : new String(Files.readAllBytes(new File("/proc/self/status").toPath()),
             StandardCharsets.UTF_8).split("\n")) {
      if (line.startsWith("VmRSS:")) {
        return Long.parseLong(line.replaceAll("[^0-9]", ""));
      }
    }
    throw new AssertionError("no VmRSS in /proc/self/status");
  }

  private static void cycle(int i, byte[] bytes) {
    // From memory and from the file in turn, each asked one question.
    try (Model model = i % 2 == 0 ? new Model(bytes) : new Model(Reference.SAMPLE, false)) {
      model.imageToGround(100, 200);
    }
  }

  @Test
  void noNativeGrowthOverOneHundredThousandModels() throws Exception {
    byte[] bytes = Reference.bytesOf(Reference.SAMPLE);
    for (int i = 0; i < WARM_UP; ++i) {
      cycle(i, bytes);
    }
    System.gc();
    long before = residentKb();
    long start = System.nanoTime();
    for (int i = WARM_UP; i < CYCLES; ++i) {
      cycle(i, bytes);
    }
    System.gc();
    long after = residentKb();
    double seconds = (System.nanoTime() - start) / 1e9;
    System.out.printf("model open/close cycles: %d; resident set after %d: %d kB, after %d: %d kB"
            + " (growth %d kB); %.1f s for the last %d%n",
        CYCLES, WARM_UP, before, CYCLES, after, after - before, seconds, CYCLES - WARM_UP);
    assertTrue(after - before < ALLOWED_GROWTH_KB,
        "resident set grew by " + (after - before) + " kB");
  }
}
