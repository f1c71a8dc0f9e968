package org.vuziza;

/**
 * The answers of a batch image-to-ground, one entry per input pixel in input
 * order. A point that failed has NaN in every number array and the library's
 * message in {@code errors}; {@code errors[i]} is null where point i succeeded.
 */
public final class GroundPoints {
  /** Degrees, north positive. */
  public final double[] latitude;
  /** Degrees, east positive. */
  public final double[] longitude;
  /** Metres above the WGS 84 ellipsoid. */
  public final double[] elevation;
  /** 90 % circular error, metres. */
  public final double[] ce90;
  /** 90 % linear error, metres. */
  public final double[] le90;
  /** The library's message for a failed point, null for one that succeeded. */
  public final String[] errors;

  GroundPoints(int count) {
    latitude = new double[count];
    longitude = new double[count];
    elevation = new double[count];
    ce90 = new double[count];
    le90 = new double[count];
    errors = new String[count];
  }

  public int size() {
    return latitude.length;
  }

  /** Point i as a GroundPoint; throws VuzizaException with its message when it failed. */
  public GroundPoint get(int i) {
    if (errors[i] != null) {
      throw new VuzizaException(errors[i]);
    }
    return new GroundPoint(latitude[i], longitude[i], elevation[i], ce90[i], le90[i]);
  }
}
