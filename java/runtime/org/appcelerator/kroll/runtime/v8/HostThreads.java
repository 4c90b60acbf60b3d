package org.appcelerator.kroll.runtime.v8;

import java.io.PrintWriter;
import java.io.StringWriter;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;

/**
 * The Java threads as the host's event loop sees them. A run stays alive
 * while a thread the app or the module started is alive and not a daemon,
 * as the JVM itself stays alive for such a thread; the JVM's own threads and
 * the host's (the one that created the JVM, the JavaScript thread) do not
 * count. An exception that such a thread leaves uncaught is kept for the
 * host to report.
 */
public final class HostThreads {
  private static final Set<Thread> HOST = ConcurrentHashMap.newKeySet();
  private static final List<String> UNCAUGHT = new ArrayList<>();
  private static final Object WATCH_LOCK = new Object();
  private static boolean watching;

  private HostThreads() {}

  /** Called once when the JVM is up. */
  static void install() {
    Thread.setDefaultUncaughtExceptionHandler(new Uncaught());
  }

  // Plain classes rather than method references: a method reference makes
  // the JVM generate a class at run time (in the interpreter, at start-up),
  // which costs more than the rest of the host's Java start.
  private static final class Uncaught implements Thread.UncaughtExceptionHandler {
    @Override
    public void uncaughtException(Thread thread, Throwable throwable) {
      uncaught(thread, throwable);
    }
  }

  private static final class Watcher implements Runnable {
    @Override
    public void run() {
      watch();
    }
  }

  /** The calling thread belongs to the host (a JavaScript thread). */
  static void addHostThread() {
    HOST.add(Thread.currentThread());
  }

  static void removeHostThread() {
    HOST.remove(Thread.currentThread());
  }

  // The loop asks this whenever it finds nothing else keeping the run alive,
  // once per idle pass at most: the JVM's threads are counted without a list
  // of them (Thread.enumerate would fill a new array each time).
  private static boolean anyLiveThread() {
    ThreadGroup root = Thread.currentThread().getThreadGroup();
    while (root.getParent() != null) root = root.getParent();
    synchronized (SCRATCH_LOCK) {
      int count;
      while ((count = root.enumerate(scratch, true)) == scratch.length) {
        scratch = new Thread[scratch.length * 2];
      }
      boolean any = false;
      for (int i = 0; i < count; i++) {
        Thread thread = scratch[i];
        if (!any && thread.isAlive() && !thread.isDaemon() && !HOST.contains(thread)) any = true;
        scratch[i] = null;  // hold no thread past the look
      }
      return any;
    }
  }

  private static final Object SCRATCH_LOCK = new Object();
  private static Thread[] scratch = new Thread[32];

  /** Threads that keep a run alive right now. */
  static Thread[] liveThreads() {
    List<Thread> live = new ArrayList<>();
    for (Thread thread : allThreads()) {
      if (thread.isAlive() && !thread.isDaemon() && !HOST.contains(thread)) live.add(thread);
    }
    return live.toArray(new Thread[0]);
  }

  /**
   * True when such threads are alive; then a watcher (a daemon thread, once)
   * wakes the loop as soon as none is left.
   */
  static boolean watchLiveThreads() {
    if (!anyLiveThread()) return false;
    synchronized (WATCH_LOCK) {
      if (watching) return true;
      watching = true;
    }
    Thread watcher = new Thread(new Watcher(), "ti-host thread watcher");
    watcher.setDaemon(true);
    watcher.start();
    return true;
  }

  private static void watch() {
    while (true) {
      Thread[] live = liveThreads();
      if (live.length == 0) break;
      for (Thread thread : live) {
        try {
          thread.join();
        } catch (InterruptedException e) {
          // Only the host interrupts threads, when the run ends; look again.
        }
      }
    }
    synchronized (WATCH_LOCK) {
      watching = false;
    }
    nativeThreadsEnded();
  }

  /** Each live thread by name with its stack, for a report of what kept a run alive. */
  static String describeLiveThreads() {
    StringBuilder out = new StringBuilder();
    for (Thread thread : liveThreads()) {
      out.append("  Java thread \"").append(thread.getName()).append("\"\n");
      for (StackTraceElement frame : thread.getStackTrace()) {
        out.append("      at ").append(frame).append('\n');
      }
    }
    return out.toString();
  }

  /** Interrupts the threads that keep the run alive; how many there were. */
  static int interruptLiveThreads() {
    Thread[] live = liveThreads();
    for (Thread thread : live) thread.interrupt();
    return live.length;
  }

  /** Waits up to {@code millis} for the live threads to end; true when none is left. */
  static boolean awaitNoLiveThreads(long millis) {
    long deadline = System.nanoTime() + millis * 1_000_000L;
    Thread[] live;
    while ((live = liveThreads()).length > 0) {
      long left = (deadline - System.nanoTime()) / 1_000_000L;
      if (left <= 0) return false;
      try {
        live[0].join(left);
      } catch (InterruptedException e) {
        return false;
      }
    }
    return true;
  }

  private static final String[] NONE = new String[0];

  /** The reports of the exceptions threads left uncaught since the last call. */
  static String[] takeUncaught() {
    synchronized (UNCAUGHT) {
      if (UNCAUGHT.isEmpty()) return NONE;
      String[] reports = UNCAUGHT.toArray(new String[0]);
      UNCAUGHT.clear();
      return reports;
    }
  }

  /** The calling thread's name, for reports of what a thread sent. */
  static String currentThreadName() {
    return Thread.currentThread().getName();
  }

  private static void uncaught(Thread thread, Throwable throwable) {
    String report;
    try {
      StringWriter text = new StringWriter();
      throwable.printStackTrace(new PrintWriter(text));
      report = "Java thread \"" + thread.getName() + "\": " + text;
    } catch (Throwable unreadable) {
      // An exception whose text cannot be read (its toString throws, there
      // is no memory left) still fails the run, told by its class.
      report = "Java thread \"" + thread.getName() + "\": " + throwable.getClass().getName()
          + " (its text cannot be read: " + unreadable.getClass().getName() + ")\n";
    }
    synchronized (UNCAUGHT) {
      UNCAUGHT.add(report);
    }
    nativeUncaught();
  }

  private static Thread[] allThreads() {
    ThreadGroup root = Thread.currentThread().getThreadGroup();
    while (root.getParent() != null) root = root.getParent();
    Thread[] threads = new Thread[root.activeCount() + 16];
    int count;
    while ((count = root.enumerate(threads, true)) == threads.length) {
      threads = new Thread[threads.length * 2];
    }
    Thread[] result = new Thread[count];
    System.arraycopy(threads, 0, result, 0, count);
    return result;
  }

  private static native void nativeThreadsEnded();

  private static native void nativeUncaught();
}
