package org.appcelerator.kroll;

/** A JavaScript function that Java may call back. */
public interface KrollFunction {
  /**
   * Calls the function now and returns its result converted to Java. Only on
   * the JavaScript thread; elsewhere it throws IllegalStateException. A
   * JavaScript exception arrives as a KrollException.
   */
  Object call(Object[] args);

  /** Queues a call for the JavaScript thread; allowed from any thread. */
  void callAsync(Object[] args);
}
