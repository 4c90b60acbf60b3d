package com.velmora.ti.test;

import org.appcelerator.kroll.KrollProxy;

/** A proxy class whose constructor fails. */
public class ThrowingProxy extends KrollProxy {
  public ThrowingProxy() {
    throw new IllegalArgumentException("no proxy for you");
  }
}
