package com.velmora.ti.datacapture.core;

import org.appcelerator.kroll.KrollModule;

/** A module class whose constructor throws, from a helper, with a cause. */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  public VelmoraTitaniumDataCaptureCoreModule() {
    readLicence();
  }

  private static void readLicence() {
    throw new UnsupportedOperationException("licence file not found",
        new java.io.FileNotFoundException("licence.key"));
  }
}
