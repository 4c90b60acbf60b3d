package org.appcelerator.kroll.runtime.v8;

import java.lang.ref.Cleaner;
import org.appcelerator.kroll.KrollFunction;

/**
 * A JavaScript function held for Java. {@code pointer} names the native slot
 * that holds the function; the runtime makes these objects and reads the
 * field. When Java lets go of one, the cleaner only hands the slot back to the
 * runtime, which releases the JavaScript function on its own thread.
 */
public final class V8Function implements KrollFunction {
  private static final Cleaner CLEANER = Cleaner.create();

  private final long pointer;

  private V8Function(long pointer) {
    this.pointer = pointer;
    CLEANER.register(this, new Release(pointer));
  }

  @Override
  public Object call(Object[] args) {
    return nativeCall(pointer, args);
  }

  @Override
  public void callAsync(Object[] args) {
    nativeCallAsync(pointer, this, args);
  }

  private static final class Release implements Runnable {
    private final long pointer;

    Release(long pointer) {
      this.pointer = pointer;
    }

    @Override
    public void run() {
      nativeRelease(pointer);
    }
  }

  private static native Object nativeCall(long pointer, Object[] args);

  private static native void nativeCallAsync(long pointer, V8Function function, Object[] args);

  private static native void nativeRelease(long pointer);
}
