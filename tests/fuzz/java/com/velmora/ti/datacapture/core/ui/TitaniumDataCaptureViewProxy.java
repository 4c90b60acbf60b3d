package com.velmora.ti.datacapture.core.ui;

import org.appcelerator.titanium.proxy.TiViewProxy;

/** The fuzzer's view class: its constructor fails while `failing` is set. */
public class TitaniumDataCaptureViewProxy extends TiViewProxy {
  private static boolean failing;

  public TitaniumDataCaptureViewProxy() {
    if (failing) {
      throw new IllegalStateException("no view now");
    }
  }

  public static void setFailing(boolean value) {
    failing = value;
  }
}
