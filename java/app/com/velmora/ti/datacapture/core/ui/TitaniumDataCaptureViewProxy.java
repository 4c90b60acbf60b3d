package com.velmora.ti.datacapture.core.ui;

import org.appcelerator.titanium.proxy.TiViewProxy;

/** The Java side of a data capture view. */
public class TitaniumDataCaptureViewProxy extends TiViewProxy {
  public TitaniumDataCaptureViewProxy() {}
}
