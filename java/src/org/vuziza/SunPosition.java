package org.vuziza;

/** Where the sun stands: azimuth in degrees clockwise from north, elevation in degrees above the horizon. */
public final class SunPosition {
  private final double azimuth;
  private final double elevation;

  public SunPosition(double azimuth, double elevation) {
    this.azimuth = azimuth;
    this.elevation = elevation;
  }

  /** Degrees clockwise from north, in [0, 360). */
  public double getAzimuth() {
    return azimuth;
  }

  /** Degrees above the horizon, refraction included. */
  public double getElevation() {
    return elevation;
  }
}
