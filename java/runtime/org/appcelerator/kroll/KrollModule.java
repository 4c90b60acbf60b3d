package org.appcelerator.kroll;

/** Base of every module's Java object. */
public class KrollModule extends KrollProxy {
  public KrollModule() {}
}
