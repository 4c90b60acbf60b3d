package org.appcelerator.kroll;

import java.util.HashMap;
import java.util.Map;

/**
 * The Java side of a JavaScript proxy object: keeps what JavaScript stores
 * under numeric keys and the properties it changes.
 */
public class KrollProxy {
  private final Map<Integer, Object> indexed = new HashMap<>();
  private final Map<String, Object> properties = new HashMap<>();

  public KrollProxy() {}

  /** The element stored at {@code index}, or null when there is none. */
  public synchronized Object getIndexedProperty(int index) {
    return indexed.get(index);
  }

  public synchronized void setIndexedProperty(int index, Object value) {
    indexed.put(index, value);
  }

  /**
   * The properties JavaScript created the proxy with, {@code new
   * TitaniumDataCaptureView({width: 100})}, once, right after the
   * constructor: JavaScript values as Java receives them (a Map of String
   * keys). Kept for {@link #getProperty}; override to act on them, and call
   * super to keep them.
   */
  public synchronized void handleCreationProperties(Map<String, Object> created) {
    properties.putAll(created);
  }

  /**
   * Called when JavaScript assigns a property the proxy watches: on a view
   * proxy, every property JavaScript sets ({@code view.width = 200}).
   * Override to act on it, and call super to keep it.
   */
  public synchronized void onPropertyChanged(String name, Object value) {
    properties.put(name, value);
  }

  public synchronized Object getProperty(String name) {
    return properties.get(name);
  }

  public synchronized boolean hasProperty(String name) {
    return properties.containsKey(name);
  }
}
