package org.vuziza;

/**
 * The top of an object measured from its top and the tip of its shadow:
 * latitude and longitude in degrees, and its height in metres above the
 * ground point under it.
 */
public final class TopPoint {
  private final double latitude;
  private final double longitude;
  private final double height;

  public TopPoint(double latitude, double longitude, double height) {
    this.latitude = latitude;
    this.longitude = longitude;
    this.height = height;
  }

  public double getLatitude() {
    return latitude;
  }

  public double getLongitude() {
    return longitude;
  }

  /** Metres. */
  public double getHeight() {
    return height;
  }
}
