package com.velmora.ti.test;

import org.appcelerator.kroll.KrollProxy;

/** A proxy class that counts its instances. */
public class ProbeProxy extends KrollProxy {
  public static int constructed;

  public ProbeProxy() {
    constructed++;
  }
}
