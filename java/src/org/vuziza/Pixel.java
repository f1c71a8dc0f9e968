package org.vuziza;

/**
 * A chip pixel: x is the sample (column), y the line (row). Whole numbers are
 * pixel centres; the image spans -0.5 to width - 0.5 (and height - 0.5).
 */
public final class Pixel {
  private final double x;
  private final double y;

  public Pixel(double x, double y) {
    this.x = x;
    this.y = y;
  }

  /** Sample (column), chip pixels. */
  public double getX() {
    return x;
  }

  /** Line (row), chip pixels. */
  public double getY() {
    return y;
  }

  @Override
  public String toString() {
    return "Pixel(x=" + x + ", y=" + y + ")";
  }
}
