package com.velmora.ti.datacapture.core.ui;

import org.appcelerator.titanium.proxy.TiViewProxy;

/** Test double of the view proxy class: counts the objects made. */
public class TitaniumDataCaptureViewProxy extends TiViewProxy {
  private static int created;

  public TitaniumDataCaptureViewProxy() {
    created++;
  }

  public static void resetCount() {
    created = 0;
  }

  public static int created() {
    return created;
  }
}
