package org.appcelerator.kroll;

/** A JavaScript exception thrown by a function that Java called. */
public class KrollException extends RuntimeException {
  private static final long serialVersionUID = 1L;

  // Set by the runtime: which JavaScript exception this one carries, so that
  // the very same value is thrown again when it reaches JavaScript. 0: none.
  private transient long jsException;

  public KrollException(String message) {
    super(message);
  }
}
