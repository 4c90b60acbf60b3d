package com.velmora.ti.datacapture.core;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.TimeUnit;
import org.appcelerator.kroll.KrollFunction;
import org.appcelerator.kroll.KrollModule;

/**
 * A module that answers from threads of its own, as a camera module does,
 * and whose threads do what such threads may: answer later, end by
 * themselves, sleep until interrupted, ignore the interrupt, or throw.
 * emitFeedback's first argument names what it does.
 */
public class VelmoraTitaniumDataCaptureCoreModule extends KrollModule {
  public VelmoraTitaniumDataCaptureCoreModule() {}

  public void emitFeedback(String what, KrollFunction callback) {
    switch (what) {
      case "worker": // three frames 20 ms apart from a thread that is no daemon
        start("camera worker", false, () -> {
          for (int i = 1; i <= 3; i++) {
            pause(20);
            callback.callAsync(new Object[] {"frame " + i});
          }
        });
        break;
      case "executor": { // one answer from an executor's thread, which then ends
        ExecutorService executor = Executors.newSingleThreadExecutor(
            task -> new Thread(task, "camera executor"));
        executor.execute(() -> {
          pause(50);
          callback.callAsync(new Object[] {"from the executor"});
        });
        executor.shutdown();
        break;
      }
      case "daemon": { // a daemon keeps no run alive: its answer comes too late
        CountDownLatch tried = new CountDownLatch(1);
        start("daemon answerer", true, () -> {
          pause(300);
          try {
            callback.callAsync(new Object[] {"too late"});
          } catch (IllegalStateException e) {
            System.out.println("daemon answerer: " + e.getMessage());
          }
          tried.countDown();
        });
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
          try {
            tried.await(10, TimeUnit.SECONDS);
          } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
          }
        }));
        break;
      }
      case "throw":
        start("failing worker", false, () -> {
          throw new IllegalStateException("frame lost",
              new IOException("camera unplugged"));
        });
        break;
      case "sleep": // until interrupted
        start("sleeper", false, () -> {
          try {
            Thread.sleep(600_000);
          } catch (InterruptedException e) {
            System.out.println("sleeper interrupted");
          }
        });
        break;
      case "stubborn": // an interrupt does not end it
        start("stubborn", false, () -> {
          while (true) pause(600_000);
        });
        break;
      case "unreadable": // an exception whose text cannot be read
        throw new UnreadableException();
      case "instant": // at once, from a thread that then ends
        start("instant answerer", false, () -> callback.callAsync(new Object[] {what}));
        break;
      case "idleExecutor": { // an executor nobody shuts down: its thread waits for work
        ExecutorService executor = Executors.newSingleThreadExecutor(
            task -> new Thread(task, "idle executor"));
        executor.execute(() -> callback.callAsync(new Object[] {"from the idle executor"}));
        break;
      }
      case "quietExecutor": { // the same, whose task answers nothing
        ExecutorService executor = Executors.newSingleThreadExecutor(
            task -> new Thread(task, "idle executor"));
        executor.execute(() -> {});
        break;
      }
      case "repeating": { // every 5 ms until a call fails, which ends the task
        ScheduledExecutorService executor = Executors.newSingleThreadScheduledExecutor(
            task -> new Thread(task, "repeating executor"));
        executor.scheduleAtFixedRate(
            () -> callback.callAsync(new Object[] {"tick"}), 5, 5, TimeUnit.MILLISECONDS);
        break;
      }
      case "blockForever": // a synchronous call that never returns, interrupted or not
        while (true) pause(600_000);
      case "throwUnreadable": // a thread that dies of an exception whose text cannot be read
        start("unreadable worker", false, () -> {
          throw new UnreadableException();
        });
        break;
      case "call": // at once, on the JavaScript thread
        callback.call(new Object[] {what});
        break;
      default:
        throw new IllegalArgumentException("no such answer: " + what);
    }
  }

  /** An exception whose text cannot be read, as when Java has no memory left. */
  public static final class UnreadableException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    @Override
    public String toString() {
      throw new IllegalStateException("no text");
    }
  }

  /** This process's peak resident memory in kB, as Linux tells it. */
  public String getOpenSourceSoftwareLicenseInfo() {
    try {
      for (String line : Files.readAllLines(Paths.get("/proc/self/status"))) {
        if (line.startsWith("VmHWM:")) return line.replaceAll("[^0-9]", "");
      }
    } catch (IOException e) {
      return "unknown: " + e;
    }
    return "unknown";
  }

  private static void start(String name, boolean daemon, Runnable body) {
    Thread thread = new Thread(body, name);
    thread.setDaemon(daemon);
    thread.start();
  }

  private static void pause(long millis) {
    try {
      Thread.sleep(millis);
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
  }
}
