package com.velmora.ti.datacapture.core;

import java.util.HashMap;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import org.appcelerator.kroll.KrollFunction;
import org.appcelerator.kroll.KrollModule;

/**
 * A module that answers the way a camera module does: later, from threads of
 * its own. A worker thread delivers a frame every 80 ms; an executor answers
 * the camera state. Each answer goes to the JavaScript thread through
 * KrollFunction.callAsync. ti-host's loop keeps the run alive while these
 * threads work and ends it when they are done, with no waiting in the script.
 */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  private final ExecutorService executor =
      Executors.newSingleThreadExecutor(task -> new Thread(task, "camera state"));

  public VelmoraTitaniumDataCaptureCoreModule() {}

  /** Delivers the frames {"frame": 1} .. {"frame": n} from a worker, 80 ms apart. */
  public void emitFeedback(String json, KrollFunction callback) {
    int frames = Integer.parseInt(json.replaceAll("[^0-9]", ""));
    Thread worker = new Thread(() -> {
      for (int i = 1; i <= frames; i++) {
        pause(80);
        callback.callAsync(new Object[] {"{\"frame\":" + i + "}"});
      }
    }, "camera worker");
    worker.start();
  }

  /**
   * Answers with an object rather than a text, from a thread of its own: a
   * Java Map arrives in JavaScript as an object ({"x": 20, "y": 41}, a fixed
   * mapping, as the demo's). The app declares so for its types
   * (examples/typed-async-app.ts).
   */
  public String getViewPointForFramePoint(String json, KrollFunction callback) {
    new Thread(() -> {
      pause(20);
      Map<String, Object> point = new HashMap<>();
      point.put("x", 20.0);
      point.put("y", 41.0);
      callback.callAsync(new Object[] {point});
    }, "view mapper").start();
    return null;
  }

  /** Answers from the executor, which then ends its thread. */
  public String getCurrentCameraState(String json, KrollFunction callback) {
    executor.execute(() -> {
      pause(150);
      callback.callAsync(new Object[] {"on"});
    });
    executor.shutdown();
    return "starting";
  }

  public String defaults() {
    return "{}";
  }

  public String getDataCaptureVersion() {
    return "async-1.0";
  }

  private static void pause(long millis) {
    try {
      Thread.sleep(millis);
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
  }
}
