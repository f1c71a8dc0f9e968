package org.vuziza;

import java.util.concurrent.atomic.AtomicLong;

/**
 * The sensor model of one product (a NITF 2.1 file with an RPC00B camera
 * model, an ICHIPB chip record and elevation posts).
 *
 * <p>Pixels are chip pixels: x is the sample (column), y the line (row), whole
 * numbers are pixel centres and the image spans -0.5 to width - 0.5. Latitude
 * and longitude are degrees (north and east positive), heights and elevations
 * metres above the WGS 84 ellipsoid, CE90 and LE90 metres.
 *
 * <p>Every failure is a {@link VuzizaException} with the library's message. A
 * model serves one thread at a time (its calls are synchronized on it);
 * separate models run in parallel on separate threads. Close the model when
 * done: its native memory is released then, and a closed model refuses every
 * further call.
 */
public final class Model implements AutoCloseable {
  private static final AtomicLong CREATED = new AtomicLong();

  private long handle;
  // The order in which two models are locked for a measurement across both.
  private final long lockOrder = CREATED.incrementAndGet();

  /**
   * Builds the model of the product at {@code path}: {@code complete} false
   * scans the file for the camera model (fast), true reads the whole NITF file.
   */
  public Model(String path, boolean complete) {
    if (path == null) {
      throw new VuzizaException("the product path is null");
    }
    handle = Native.openPath(path, complete);
  }

  /** Builds the model of a product held in memory (the whole file's bytes, which are copied). */
  public Model(byte[] product) {
    if (product == null) {
      throw new VuzizaException("the product bytes are null");
    }
    handle = Native.openBytes(product);
  }

  /** Releases the native model; later calls throw VuzizaException. Closing twice is harmless. */
  @Override
  public synchronized void close() {
    if (handle != 0) {
      Native.release(handle);
      handle = 0;
    }
  }

  public synchronized boolean isClosed() {
    return handle == 0;
  }

  private long open() {
    if (handle == 0) {
      throw new VuzizaException("the model is closed");
    }
    return handle;
  }

  // ---- The product --------------------------------------------------------

  /** NCOLS of the image, pixels. */
  public synchronized int getWidth() {
    return Native.width(open());
  }

  /** NROWS of the image, pixels. */
  public synchronized int getHeight() {
    return Native.height(open());
  }

  /** Ground sample distance, metres per full-image pixel. */
  public synchronized double getGsd() {
    return Native.gsd(open());
  }

  /** The image's date and time (IDATIM), "CCYYMMDDhhmmss" UTC. */
  public synchronized String getImageDate() {
    return Native.imageDate(open());
  }

  // ---- Image to ground ----------------------------------------------------

  /** The ground point of a chip pixel, its elevation interpolated from the product's posts. */
  public synchronized GroundPoint imageToGround(double x, double y) {
    return groundPoint(Native.imageToGround(open(), x, y, false, Double.NaN, Double.NaN));
  }

  /**
   * The ground point of a chip pixel at a given height with a given one-sigma
   * height accuracy (both metres): no post is looked up, so every pixel of the
   * image is answered.
   */
  public synchronized GroundPoint imageToGround(double x, double y, double heightMetres,
      double heightSigmaMetres) {
    return groundPoint(
        Native.imageToGround(open(), x, y, true, heightMetres, heightSigmaMetres));
  }

  /** Many chip pixels at once, elevations from the posts; a failing point does not stop the others. */
  public GroundPoints imageToGround(double[] x, double[] y) {
    return imageToGroundBatch(x, y, null, null);
  }

  /**
   * Many chip pixels at given heights and one-sigma height accuracies
   * (metres), each array holding one value for all points or one per point.
   */
  public GroundPoints imageToGround(double[] x, double[] y, double[] heightMetres,
      double[] heightSigmaMetres) {
    if (heightMetres == null || heightSigmaMetres == null) {
      throw new VuzizaException("heights and height sigmas are needed");
    }
    return imageToGroundBatch(x, y, heightMetres, heightSigmaMetres);
  }

  private synchronized GroundPoints imageToGroundBatch(double[] x, double[] y, double[] heights,
      double[] sigmas) {
    long model = open();
    requireSameLength(x, y, "x and y");
    requireOneOrEach(heights, x.length, "height");
    requireOneOrEach(sigmas, x.length, "height sigma");
    GroundPoints out = new GroundPoints(x.length);
    Native.imageToGroundBatch(model, x, y, heights, sigmas, out.latitude, out.longitude,
        out.elevation, out.ce90, out.le90, out.errors);
    return out;
  }

  private static GroundPoint groundPoint(double[] r) {
    return new GroundPoint(r[0], r[1], r[2], r[3], r[4]);
  }

  // ---- Ground to image ----------------------------------------------------

  /** The chip pixel of a ground point. */
  public synchronized Pixel groundToImage(double latitude, double longitude, double heightMetres) {
    double[] p = Native.groundToImage(open(), latitude, longitude, heightMetres);
    return new Pixel(p[0], p[1]);
  }

  /** The chip pixels of many ground points ({@code heightMetres} one for all or one per point). */
  public synchronized Pixels groundToImage(double[] latitude, double[] longitude,
      double[] heightMetres) {
    long model = open();
    requireSameLength(latitude, longitude, "latitude and longitude");
    if (heightMetres == null) {
      throw new VuzizaException("heights are needed");
    }
    requireOneOrEach(heightMetres, latitude.length, "height");
    Pixels out = new Pixels(latitude.length);
    Native.groundToImageBatch(model, latitude, longitude, heightMetres, out.x, out.y);
    return out;
  }

  // ---- Height mensuration -------------------------------------------------

  /** Height in metres of an object from the chip pixels of its base and top. */
  public double heightBaseToTop(double baseX, double baseY, double topX, double topY) {
    return heightBaseToTop(baseX, baseY, topX, topY, this);
  }

  /** The same with the top picked on the image of {@code other}. */
  public double heightBaseToTop(double baseX, double baseY, double topX, double topY,
      Model other) {
    return heightOffset(Native.BASE_TO_TOP, baseX, baseY, topX, topY, other);
  }

  /** Height in metres of an object from its base and the tip of its shadow (the sun at the image's time). */
  public double heightBaseToShadowTip(double baseX, double baseY, double shadowX,
      double shadowY) {
    return heightBaseToShadowTip(baseX, baseY, shadowX, shadowY, this);
  }

  /** The same with the shadow tip picked on the image of {@code other}. */
  public double heightBaseToShadowTip(double baseX, double baseY, double shadowX, double shadowY,
      Model other) {
    return heightOffset(Native.BASE_TO_SHADOW_TIP, baseX, baseY, shadowX, shadowY, other);
  }

  /** The object's top from the chip pixels of its top and its shadow tip. */
  public TopPoint heightTopToShadowTip(double topX, double topY, double shadowX,
      double shadowY) {
    return heightTopToShadowTip(topX, topY, shadowX, shadowY, this);
  }

  /** The same with the shadow tip picked on the image of {@code other}. */
  public TopPoint heightTopToShadowTip(final double topX, final double topY,
      final double shadowX, final double shadowY, Model other) {
    double[] top = withBoth(other, new Measurement() {
      @Override
      public double[] measure(long model, long second) {
        return Native.topToShadowTip(model, second, topX, topY, shadowX, shadowY);
      }
    });
    return new TopPoint(top[0], top[1], top[2]);
  }

  private double heightOffset(final int kind, final double ax, final double ay, final double bx,
      final double by, Model other) {
    return withBoth(other, new Measurement() {
      @Override
      public double[] measure(long model, long second) {
        return new double[] {Native.heightOffset(model, second, kind, ax, ay, bx, by)};
      }
    })[0];
  }

  private interface Measurement {
    // `second` is 0 when both points are on this model.
    double[] measure(long model, long second);
  }

  // Runs a measurement holding this model's lock and the other's, taken in
  // creation order so that two threads measuring across the same two models
  // cannot wait on each other.
  private double[] withBoth(Model other, Measurement measurement) {
    if (other == null) {
      throw new VuzizaException("the other model is null");
    }
    if (other == this) {
      synchronized (this) {
        return measurement.measure(open(), 0);
      }
    }
    Model first = lockOrder < other.lockOrder ? this : other;
    Model second = first == this ? other : this;
    synchronized (first) {
      synchronized (second) {
        return measurement.measure(open(), other.open());
      }
    }
  }

  private static void requireOneOrEach(double[] values, int count, String name) {
    if (values != null && values.length != 1 && values.length != count) {
      throw new VuzizaException("one " + name + " for all points, or one per point");
    }
  }

  private static void requireSameLength(double[] a, double[] b, String names) {
    if (a == null || b == null) {
      throw new VuzizaException(names + " must not be null");
    }
    if (a.length != b.length) {
      throw new VuzizaException(names + " differ in length");
    }
  }
}
