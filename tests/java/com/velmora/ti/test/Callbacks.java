package com.velmora.ti.test;

import java.util.concurrent.atomic.AtomicReference;
import org.appcelerator.kroll.KrollFunction;

/** Calls KrollFunctions back the ways module code does. */
public final class Callbacks {
  private Callbacks() {}

  private static KrollFunction kept;

  /** "returned <describe(result)>" or "threw <class>: <message>". */
  public static String call(KrollFunction function, Object[] args) {
    try {
      return "returned " + Describe.describe(function.call(args));
    } catch (RuntimeException e) {
      return "threw " + e.getClass().getName() + ": " + e.getMessage();
    }
  }

  public static Object callRaw(KrollFunction function, Object[] args) {
    return function.call(args);
  }

  public static void callAsync(KrollFunction function, Object[] args) {
    function.callAsync(args);
  }

  /** Runs {@code work} on a new thread and waits for it; its failure as text, or "ok". */
  private static String onOtherThread(final Runnable work) throws InterruptedException {
    final AtomicReference<String> outcome = new AtomicReference<>("ok");
    Thread thread = new Thread(() -> {
      try {
        work.run();
      } catch (RuntimeException e) {
        outcome.set(e.getClass().getName() + ": " + e.getMessage());
      }
    });
    thread.start();
    thread.join();
    return outcome.get();
  }

  public static String callOnOtherThread(final KrollFunction function) throws InterruptedException {
    return onOtherThread(() -> function.call(new Object[0]));
  }

  public static String callAsyncOnOtherThread(final KrollFunction function, final Object[] args)
      throws InterruptedException {
    return onOtherThread(() -> function.callAsync(args));
  }

  public static void keep(KrollFunction function) {
    kept = function;
  }

  public static KrollFunction kept() {
    return kept;
  }

  public static void forget() {
    kept = null;
  }

  /** Collects until the cleaner has seen unreachable functions; bounded. */
  public static void collect() throws InterruptedException {
    for (int i = 0; i < 3; i++) {
      System.gc();
      Thread.sleep(20);
    }
  }
}
