package org.appcelerator.titanium.proxy;

import org.appcelerator.kroll.KrollProxy;

/** Base of every view proxy's Java object. */
public class TiViewProxy extends KrollProxy {
  public TiViewProxy() {}
}
