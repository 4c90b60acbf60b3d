package com.velmora.ti.datacapture.core;

import org.appcelerator.kroll.KrollModule;

/** A module class that cannot be loaded: its static initialiser fails. */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  static {
    if (true) {
      throw new IllegalStateException("module class is broken");
    }
  }
}
