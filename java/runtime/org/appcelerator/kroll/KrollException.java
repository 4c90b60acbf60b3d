package org.appcelerator.kroll;

/** A JavaScript exception thrown by a function that Java called. */
public class KrollException extends RuntimeException {
  private static final long serialVersionUID = 1L;

  public KrollException(String message) {
    super(message);
  }
}
