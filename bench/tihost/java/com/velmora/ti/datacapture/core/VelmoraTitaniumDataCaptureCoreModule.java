package com.velmora.ti.datacapture.core;

import java.lang.management.ManagementFactory;
import java.util.concurrent.Semaphore;
import org.appcelerator.kroll.KrollFunction;
import org.appcelerator.kroll.KrollModule;

/**
 * The module class of ti-host's jobs (ti-host-bench), put on ti-host's class
 * path with --classpath as an author's own would be:
 *
 *   emitFeedback('{"flood":n}', f)   a thread of the module's answers f
 *                                     with 0 .. n-1 through callAsync
 *   updateContextFromJson('{}', f)    a thread of the module's answers f once
 *                                     with System.nanoTime, and once more
 *                                     after each selectZoomLevel(1): one
 *                                     answer in flight
 *   selectZoomLevel(0)                System.nanoTime, the clock of the
 *                                     answers (1: ask the next answer; -1:
 *                                     the answering thread ends)
 *   getOpenSourceSoftwareLicenseInfo  Java heap bytes the calling thread has
 *                                     allocated so far (HotSpot's count)
 *
 * The threads are not daemons: as an author's are, they keep the run alive
 * while an answer is to come.
 */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  private final Semaphore asked = new Semaphore(0);
  private volatile boolean answering;

  public VelmoraTitaniumDataCaptureCoreModule() {}

  public void emitFeedback(String json, KrollFunction callback) {
    final int count = Integer.parseInt(json.replaceAll("[^0-9]", ""));
    Thread flood = new Thread(new Flood(callback, count), "ti-host-bench flood");
    flood.start();
  }

  private static final class Flood implements Runnable {
    private final KrollFunction callback;
    private final int count;

    Flood(KrollFunction callback, int count) {
      this.callback = callback;
      this.count = count;
    }

    @Override
    public void run() {
      for (int i = 0; i < count; i++) callback.callAsync(new Object[] {(double) i});
    }
  }

  public void updateContextFromJson(String json, KrollFunction callback) {
    answering = true;
    Thread answerer = new Thread(new Answerer(callback), "ti-host-bench answerer");
    answerer.start();
  }

  private final class Answerer implements Runnable {
    private final KrollFunction callback;

    Answerer(KrollFunction callback) {
      this.callback = callback;
    }

    @Override
    public void run() {
      while (true) {
        callback.callAsync(new Object[] {(double) System.nanoTime()});
        asked.acquireUninterruptibly();
        if (!answering) return;
      }
    }
  }

  public double selectZoomLevel(double level) {
    if (level < 0) {
      answering = false;
      asked.release();
    } else if (level > 0) {
      asked.release();
    }
    return (double) System.nanoTime();
  }

  public String getOpenSourceSoftwareLicenseInfo() {
    com.sun.management.ThreadMXBean threads =
        (com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean();
    return Long.toString(threads.getCurrentThreadAllocatedBytes());
  }

  public String getViewPointForFramePoint(String json, KrollFunction callback) {
    return json;
  }

  public String getCurrentCameraState(String json, KrollFunction callback) {
    return json;
  }

  public Boolean isTorchAvailable(String json, KrollFunction callback) {
    return Boolean.TRUE;
  }

  public void createContextFromJson(String json, KrollFunction callback) {}

  public String getViewQuadrilateralForFrameQuadrilateral(String json, KrollFunction callback) {
    return json;
  }

  public String defaults() {
    return "{}";
  }

  public String getDataCaptureVersion() {
    return "ti-host-bench";
  }
}
