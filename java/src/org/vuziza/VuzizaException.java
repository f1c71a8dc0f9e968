package org.vuziza;

/**
 * A failure of the vuziza library, carrying the library's own message: a file
 * that gives no sensor model, a pixel far from every elevation post, an
 * image-to-ground solution that does not converge, a closed model.
 */
public class VuzizaException extends RuntimeException {
  private static final long serialVersionUID = 1L;

  public VuzizaException(String message) {
    super(message);
  }
}
