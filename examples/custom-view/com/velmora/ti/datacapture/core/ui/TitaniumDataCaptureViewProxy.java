package com.velmora.ti.datacapture.core.ui;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import org.appcelerator.titanium.proxy.TiViewProxy;

/**
 * A view proxy class of your own in place of the bundled one: it is told the
 * properties JavaScript creates a view with and every property JavaScript
 * sets later, and answers view[0] with what it was told.
 *
 * The class keeps the bundled one's name, so that the module's library binds
 * it; ti-host's --classpath puts it first. It needs a constructor without
 * arguments.
 */
public class TitaniumDataCaptureViewProxy extends TiViewProxy {
  private final List<String> told = new ArrayList<>();

  public TitaniumDataCaptureViewProxy() {}

  /** new TitaniumDataCaptureView({width: 100}): once, right after the constructor. */
  @Override
  public synchronized void handleCreationProperties(Map<String, Object> created) {
    super.handleCreationProperties(created);
    told.add("created with " + new TreeMap<>(created));
  }

  /** view.width = 200: each time JavaScript sets a property. */
  @Override
  public synchronized void onPropertyChanged(String name, Object value) {
    super.onPropertyChanged(name, value);
    told.add(name + " = " + value + " (" + (value == null ? "null" : value.getClass().getSimpleName()) + ")");
  }

  @Override
  public synchronized Object getIndexedProperty(int index) {
    return index == 0 ? String.join("; ", told) : super.getIndexedProperty(index);
  }
}
