package com.velmora.ti.datacapture.core;

import org.appcelerator.kroll.KrollModule;

/** A user module that the runtime cannot make: it has no constructor without arguments. */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  private final String licenceKey;

  public VelmoraTitaniumDataCaptureCoreModule(String licenceKey) {
    this.licenceKey = licenceKey;
  }

  public String getDataCaptureVersion() {
    return licenceKey;
  }
}
