package com.velmora.ti.datacapture.core;

import java.util.LinkedHashSet;
import java.util.Set;
import java.util.concurrent.CountDownLatch;
import org.appcelerator.kroll.KrollException;
import org.appcelerator.kroll.KrollFunction;
import org.appcelerator.kroll.KrollModule;

/**
 * A user module that does what module code may do and the host must survive:
 * it calls callbacks from threads of its own after the script has ended,
 * hands callbacks structures that share their parts, and ends the process.
 */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  private static final Object[] POLL = {"poll"};

  public VelmoraTitaniumDataCaptureCoreModule() {}

  /**
   * "late": a daemon thread, which keeps no run alive, calls the callback
   * until the runtime has ended and prints what each kind of call got; a
   * shutdown hook waits for it to finish. "shutdown": from the moment the
   * JVM runs its shutdown hooks, a daemon thread calls it without pause, and
   * the hook itself calls it and prints what the calls got.
   */
  public void emitFeedback(String json, final KrollFunction callback) {
    if ("late".equals(json)) {
      final CountDownLatch done = new CountDownLatch(1);
      Thread late = new Thread(() -> {
        lateCalls(callback);
        done.countDown();
      }, "late caller");
      late.setDaemon(true);
      late.start();
      Runtime.getRuntime().addShutdownHook(new Thread(() -> {
        try {
          done.await();
        } catch (InterruptedException e) {
          Thread.currentThread().interrupt();
        }
      }, "late caller's hook"));
    } else if ("shutdown".equals(json)) {
      final CountDownLatch shuttingDown = new CountDownLatch(1);
      Thread daemon = new Thread(() -> keepCalling(callback, shuttingDown), "daemon caller");
      daemon.setDaemon(true);
      daemon.start();
      Runtime.getRuntime().addShutdownHook(new Thread(() -> {
        shuttingDown.countDown();
        Set<String> seen = new LinkedHashSet<>();
        for (int i = 0; i < 1000; i++) {
          seen.add("at shutdown callAsync: " + outcome(() -> callback.callAsync(POLL)));
          seen.add("at shutdown call: " + outcome(() -> callback.call(POLL)));
        }
        for (String line : seen) System.out.println(line);
      }, "shutdown caller"));
    }
  }

  /**
   * Hands the callback `levels` arrays, each holding the next one twice
   * ("call <levels>" at once, "async <levels>" queued); returns what the
   * call threw, or "handed".
   */
  public String getViewPointForFramePoint(String json, KrollFunction callback) {
    String[] words = json.split(" ");
    Object[] shared = sharedLevels(Integer.parseInt(words[1]));
    if ("async".equals(words[0])) {
      callback.callAsync(new Object[] {shared});
      return "handed";
    }
    try {
      callback.call(new Object[] {shared});
      return "handed";
    } catch (KrollException e) {
      return "refused: " + e.getMessage();
    }
  }

  /** Ends the process with the status asked for, the way an app may. */
  public double selectZoomLevel(double status) {
    System.exit((int) status);
    return status;
  }

  private static Object[] sharedLevels(int levels) {
    Object[] level = new Object[0];
    for (int i = 1; i < levels; i++) level = new Object[] {level, level};
    return level;
  }

  private static String outcome(Runnable call) {
    try {
      call.run();
      return "accepted";
    } catch (RuntimeException e) {
      return e.toString();
    }
  }

  /** Polls with queued calls until the runtime refuses them; what it threw. */
  private static String awaitRefusal(KrollFunction callback) {
    while (true) {
      try {
        callback.callAsync(POLL);
      } catch (RuntimeException e) {
        return e.toString();
      }
      pause(10);
    }
  }

  private static void lateCalls(KrollFunction callback) {
    Set<String> seen = new LinkedHashSet<>();
    seen.add("late callAsync: " + awaitRefusal(callback));
    // Later still: by now the host is shutting down and its hook waits for
    // this thread.
    for (int i = 0; i < 3; i++) {
      pause(50);
      seen.add("late callAsync: " + outcome(() -> callback.callAsync(POLL)));
      seen.add("late call: " + outcome(() -> callback.call(POLL)));
    }
    for (String line : seen) System.out.println(line);
  }

  private static void keepCalling(KrollFunction callback, CountDownLatch start) {
    try {
      start.await();
    } catch (InterruptedException e) {
      return;
    }
    while (true) {
      outcome(() -> callback.callAsync(POLL));
      outcome(() -> callback.call(POLL));
    }
  }

  private static void pause(long millis) {
    try {
      Thread.sleep(millis);
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
  }
}
