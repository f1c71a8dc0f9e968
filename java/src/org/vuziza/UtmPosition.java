package org.vuziza;

/** A UTM position on WGS 84: zone, latitude band letter, easting and northing in metres. */
public final class UtmPosition {
  private final int zone;
  private final char letter;
  private final double easting;
  private final double northing;

  public UtmPosition(int zone, char letter, double easting, double northing) {
    this.zone = zone;
    this.letter = letter;
    this.easting = easting;
    this.northing = northing;
  }

  public int getZone() {
    return zone;
  }

  public char getLetter() {
    return letter;
  }

  /** Metres. */
  public double getEasting() {
    return easting;
  }

  /** Metres. */
  public double getNorthing() {
    return northing;
  }

  @Override
  public String toString() {
    return zone + "" + letter + " " + easting + " " + northing;
  }
}
