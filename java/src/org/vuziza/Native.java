package org.vuziza;

/**
 * The native half of the API (libvuziza_jni). Handles are the addresses of
 * native models; every method throws VuzizaException with the library's
 * message on a failure, and none keeps a Java object after it returns.
 */
final class Native {
  static {
    System.loadLibrary("vuziza_jni");
  }

  private Native() {}

  // ---- Models -------------------------------------------------------------

  static native long openPath(String path, boolean complete);

  static native long openBytes(byte[] product);

  static native void release(long model);

  static native int width(long model);

  static native int height(long model);

  static native double gsd(long model);

  static native String imageDate(long model);

  /**
   * {latitude, longitude, elevation, ce90, le90}: at the given height and
   * one-sigma accuracy when {@code atHeight}, else from the posts.
   */
  static native double[] imageToGround(long model, double x, double y, boolean atHeight,
      double height, double heightSigma);

  /**
   * The batch, through the library's batch call: heights and heightSigmas
   * both null (the posts) or each of length 1 or x.length; the answers are
   * written into the five arrays of x.length numbers and {@code errors}.
   */
  static native void imageToGroundBatch(long model, double[] x, double[] y, double[] heights,
      double[] heightSigmas, double[] latitude, double[] longitude, double[] elevation,
      double[] ce90, double[] le90, String[] errors);

  /** {x, y}. */
  static native double[] groundToImage(long model, double latitude, double longitude,
      double height);

  static native void groundToImageBatch(long model, double[] latitude, double[] longitude,
      double[] height, double[] x, double[] y);

  static final int BASE_TO_TOP = 0;
  static final int BASE_TO_SHADOW_TIP = 1;

  /** `other` 0: both points on this model. */
  static native double heightOffset(long model, long other, int kind, double ax, double ay,
      double bx, double by);

  /** {latitude, longitude, height}. */
  static native double[] topToShadowTip(long model, long other, double topX, double topY,
      double shadowX, double shadowY);

  // ---- Geodesy ------------------------------------------------------------

  static native double geoidUndulation(double latitude, double longitude);

  static native double[] geodeticToEcef(double latitude, double longitude, double height);

  static native double[] ecefToGeodetic(double x, double y, double z);

  /** {zone, letter, easting, northing}. */
  static native double[] latLonToUtm(double latitude, double longitude);

  static native double[] utmToLatLon(int zone, boolean southern, double easting,
      double northing);

  static native double[] mgrsToLatLon(String mgrs);

  static native double[] sunPosition(int year, int month, int day, int hour, int minute,
      int second, double latitude, double longitude);
}
