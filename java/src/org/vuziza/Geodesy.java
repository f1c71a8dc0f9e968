package org.vuziza;

/**
 * Geodesy on WGS 84: geoid undulation (EGM96), geodetic and ECEF positions,
 * UTM and MGRS, and the sun's position. Latitudes and longitudes are degrees
 * (north and east positive), heights metres above the ellipsoid, ECEF metres.
 */
public final class Geodesy {
  private Geodesy() {}

  /** EGM96 geoid height above the ellipsoid in metres (the built-in 15-minute grid); NaN outside the valid ranges. */
  public static double geoidUndulation(double latitude, double longitude) {
    return Native.geoidUndulation(latitude, longitude);
  }

  /** ECEF {x, y, z} in metres of a geodetic point. */
  public static double[] geodeticToEcef(double latitude, double longitude, double heightMetres) {
    return Native.geodeticToEcef(latitude, longitude, heightMetres);
  }

  /** Geodetic {latitude, longitude degrees, height metres} of an ECEF point in metres. */
  public static double[] ecefToGeodetic(double x, double y, double z) {
    return Native.ecefToGeodetic(x, y, z);
  }

  /** The UTM position of a point. */
  public static UtmPosition latLonToUtm(double latitude, double longitude) {
    double[] utm = Native.latLonToUtm(latitude, longitude);
    return new UtmPosition((int) utm[0], (char) utm[1], utm[2], utm[3]);
  }

  /** {latitude, longitude} of a UTM position (hemisphere by {@code southern}). */
  public static double[] utmToLatLon(int zone, boolean southern, double easting,
      double northing) {
    return Native.utmToLatLon(zone, southern, easting, northing);
  }

  /** {latitude, longitude} of a 15-character MGRS text 'zzBSSeeeeennnnn' (1-metre precision). */
  public static double[] mgrsToLatLon(String mgrs) {
    if (mgrs == null) {
      throw new VuzizaException("the MGRS text is null");
    }
    return Native.mgrsToLatLon(mgrs);
  }

  /**
   * The sun seen from (latitude, longitude) at a UTC date and time given as
   * "CCYYMMDDhhmmss" (an image's date, {@link Model#getImageDate()}).
   */
  public static SunPosition sunPosition(String dateTime, double latitude, double longitude) {
    if (dateTime == null || !dateTime.matches("[0-9]{14}")) {
      throw new VuzizaException("a date and time is CCYYMMDDhhmmss: " + dateTime);
    }
    int[] f = new int[6];
    for (int i = 0; i < 6; ++i) {
      int at = i == 0 ? 0 : 2 + 2 * i;
      f[i] = Integer.parseInt(dateTime.substring(at, i == 0 ? 4 : at + 2));
    }
    double[] angles = Native.sunPosition(f[0], f[1], f[2], f[3], f[4], f[5], latitude, longitude);
    return new SunPosition(angles[0], angles[1]);
  }
}
