package org.vuziza;

/** The chip pixels of a batch ground-to-image, one entry per ground point in input order. */
public final class Pixels {
  /** Samples (columns), chip pixels. */
  public final double[] x;
  /** Lines (rows), chip pixels. */
  public final double[] y;

  Pixels(int count) {
    x = new double[count];
    y = new double[count];
  }

  public int size() {
    return x.length;
  }
}
