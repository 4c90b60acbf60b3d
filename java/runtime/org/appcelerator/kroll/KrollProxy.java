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

  /** Called when JavaScript assigns a property the proxy watches. */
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
