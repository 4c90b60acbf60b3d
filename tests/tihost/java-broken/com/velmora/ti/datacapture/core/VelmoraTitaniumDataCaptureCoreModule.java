package com.velmora.ti.datacapture.core;

import org.appcelerator.kroll.KrollModule;

/** A user module that cannot be loaded: its static initialiser throws. */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  static {
    if (Boolean.parseBoolean("true")) {
      throw new IllegalStateException("licence key missing");
    }
  }
}
