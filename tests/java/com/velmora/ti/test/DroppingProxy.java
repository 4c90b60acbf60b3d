package com.velmora.ti.test;

import org.appcelerator.kroll.KrollProxy;

/**
 * A proxy that keeps nothing JavaScript stores in it: every value is garbage
 * at once. Storing "collect" runs a full Java collection, so that a test
 * decides when Java lets go of what it was handed.
 */
public class DroppingProxy extends KrollProxy {
  public static int stored;

  @Override
  public synchronized void setIndexedProperty(int index, Object value) {
    stored++;
    if ("collect".equals(value)) System.gc();
  }
}
