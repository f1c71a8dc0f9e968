package org.vuziza;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * What the tests compare against: the C++ library's answers as the vuziza
 * tool prints them (--json), external programs, and the fixtures' paths.
 */
final class Reference {
  private Reference() {}

  static String sourcePath(String relative) {
    return System.getProperty("vuziza.source") + "/" + relative;
  }

  static final String SAMPLE = sourcePath("data/sample/sample-product.ntf");
  static final String SAMPLE_TRUTH = sourcePath("data/sample/sample-product.truth");

  static File scratch(String name) {
    File folder = new File(System.getProperty("vuziza.scratch"));
    folder.mkdirs();
    return new File(folder, name);
  }

  static byte[] bytesOf(String path) {
    try {
      return Files.readAllBytes(new File(path).toPath());
    } catch (IOException e) {
      throw new AssertionError("cannot read " + path, e);
    }
  }

  /** Rows of numbers of a text file, '#' lines skipped. */
  static List<double[]> rows(String path) {
    List<double[]> rows = new ArrayList<>();
    for (String line : new String(bytesOf(path), StandardCharsets.UTF_8).split("\n")) {
      line = line.trim();
      if (line.isEmpty() || line.startsWith("#")) {
        continue;
      }
      rows.add(Arrays.stream(line.split("\\s+")).mapToDouble(Double::parseDouble).toArray());
    }
    return rows;
  }

  /** Standard output of a program (which must succeed) given `input` on standard input. */
  static String run(String input, String... command) {
    try {
      ProcessBuilder builder = new ProcessBuilder(command);
      builder.redirectError(ProcessBuilder.Redirect.INHERIT);
      Process process = builder.start();
      try (OutputStream in = process.getOutputStream()) {
        in.write(input.getBytes(StandardCharsets.UTF_8));
      }
      String out = readAll(process.getInputStream());
      assertEquals(0, process.waitFor(), String.join(" ", command) + "\n" + out);
      return out;
    } catch (IOException | InterruptedException e) {
      throw new AssertionError("cannot run " + String.join(" ", command), e);
    }
  }

  static boolean haveProgram(String name) {
    for (String folder : System.getenv("PATH").split(File.pathSeparator)) {
      if (new File(folder, name).canExecute()) {
        return true;
      }
    }
    return false;
  }

  private static String readAll(InputStream stream) throws IOException {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    byte[] chunk = new byte[1 << 16];
    for (int n; (n = stream.read(chunk)) > 0; ) {
      bytes.write(chunk, 0, n);
    }
    return new String(bytes.toByteArray(), StandardCharsets.UTF_8);
  }

  /** The vuziza tool's JSON answers, one map of numbers per line. */
  static List<Map<String, Double>> tool(String input, String... arguments) {
    String[] command = new String[arguments.length + 2];
    command[0] = System.getProperty("vuziza.tool");
    System.arraycopy(arguments, 0, command, 1, arguments.length);
    command[command.length - 1] = "--json";
    List<Map<String, Double>> answers = new ArrayList<>();
    for (String line : run(input, command).split("\n")) {
      if (!line.trim().isEmpty()) {
        answers.add(numbers(line));
      }
    }
    return answers;
  }

  private static final Pattern NUMBER =
      Pattern.compile("\"([^\"]+)\": (-?[0-9]+(?:\\.[0-9]+)?(?:[eE][-+]?[0-9]+)?)");

  /** The numeric "key": value pairs of a JSON text (nested keys flattened). */
  static Map<String, Double> numbers(String json) {
    Map<String, Double> values = new HashMap<>();
    Matcher m = NUMBER.matcher(json);
    while (m.find()) {
      values.putIfAbsent(m.group(1), Double.parseDouble(m.group(2)));
    }
    return values;
  }
}
