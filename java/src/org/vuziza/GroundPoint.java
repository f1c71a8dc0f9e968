package org.vuziza;

/**
 * A ground point with its accuracy: latitude and longitude in degrees (north
 * and east positive), elevation in metres above the WGS 84 ellipsoid, and the
 * 90 % circular (CE90) and linear (LE90) errors in metres.
 */
public final class GroundPoint {
  private final double latitude;
  private final double longitude;
  private final double elevation;
  private final double ce90;
  private final double le90;

  public GroundPoint(double latitude, double longitude, double elevation, double ce90,
      double le90) {
    this.latitude = latitude;
    this.longitude = longitude;
    this.elevation = elevation;
    this.ce90 = ce90;
    this.le90 = le90;
  }

  /** Degrees, north positive. */
  public double getLatitude() {
    return latitude;
  }

  /** Degrees, east positive. */
  public double getLongitude() {
    return longitude;
  }

  /** Metres above the WGS 84 ellipsoid. */
  public double getElevation() {
    return elevation;
  }

  /** 90 % circular error, metres. */
  public double getCe90() {
    return ce90;
  }

  /** 90 % linear (vertical) error, metres. */
  public double getLe90() {
    return le90;
  }

  @Override
  public String toString() {
    return "GroundPoint(latitude=" + latitude + ", longitude=" + longitude + ", elevation="
        + elevation + ", ce90=" + ce90 + ", le90=" + le90 + ")";
  }
}
