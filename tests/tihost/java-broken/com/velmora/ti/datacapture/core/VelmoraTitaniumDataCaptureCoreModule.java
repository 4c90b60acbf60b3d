package com.velmora.ti.datacapture.core;

import org.appcelerator.kroll.KrollModule;

/** A user module that cannot be loaded: its static initialiser throws. */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  static {
    if (Boolean.parseBoolean("true")) {
      // The text is not ASCII, so that its way to the terminal is checked too.
      throw new IllegalStateException("licence key missing: cl\u00e9 \ud83d\udd11");
    }
  }
}
