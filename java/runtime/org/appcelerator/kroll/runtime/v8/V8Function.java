package org.appcelerator.kroll.runtime.v8;

import java.lang.ref.PhantomReference;
import java.lang.ref.Reference;
import java.lang.ref.ReferenceQueue;
import java.util.IdentityHashMap;
import java.util.Map;
import org.appcelerator.kroll.KrollFunction;

/**
 * A JavaScript function held for Java. {@code pointer} names the native slot
 * that holds the function; the runtime makes these objects through
 * {@link #create} and reads the field. While Java holds one, the runtime hands
 * Java the same object for the same JavaScript function.
 *
 * <p>When Java lets go of one, its phantom reference is queued, and the
 * JavaScript thread hands the slot back whenever it makes the next object and
 * at every turn of its loop ({@link #drainReleased}). No thread of its own
 * has to keep up with a script that hands Java functions at any rate.
 */
public final class V8Function implements KrollFunction {
  private static final ReferenceQueue<V8Function> RELEASED = new ReferenceQueue<>();
  // Keeps the phantom references themselves reachable until they are drained.
  // Only JavaScript threads touch it, one at a time; the lock is uncontended.
  private static final Map<Release, Boolean> PENDING = new IdentityHashMap<>();

  private final long pointer;

  private V8Function(long pointer) {
    this.pointer = pointer;
  }

  /** A new object for the slot {@code pointer}; hands back released slots first. */
  static V8Function create(long pointer) {
    drainReleased();
    V8Function function = new V8Function(pointer);
    synchronized (PENDING) {
      PENDING.put(new Release(function, pointer), Boolean.TRUE);
    }
    return function;
  }

  /** Hands the runtime the slots of the objects Java has let go of. */
  static void drainReleased() {
    Reference<? extends V8Function> reference;
    while ((reference = RELEASED.poll()) != null) {
      Release release = (Release) reference;
      synchronized (PENDING) {
        PENDING.remove(release);
      }
      nativeRelease(release.pointer);
    }
  }

  @Override
  public Object call(Object[] args) {
    return nativeCall(pointer, args);
  }

  @Override
  public void callAsync(Object[] args) {
    // This object goes along so that it cannot be let go of (and its slot
    // freed) before the queued call holds the slot.
    nativeCallAsync(pointer, this, args);
  }

  private static final class Release extends PhantomReference<V8Function> {
    final long pointer;

    Release(V8Function function, long pointer) {
      super(function, RELEASED);
      this.pointer = pointer;
    }
  }

  private static native Object nativeCall(long pointer, Object[] args);

  private static native void nativeCallAsync(long pointer, V8Function function, Object[] args);

  private static native void nativeRelease(long pointer);
}
