package com.velmora.ti.test.jnicheck;

/**
 * Enters the library stand-in from Java (its native method, registered by
 * agent_cases), then ends the process from Java: the thread ends inside the
 * Java call agent_cases made, after the stand-in's frame has returned.
 */
final class EnterThenExit {
  private EnterThenExit() {}

  static native void enter();

  static void run(int status) {
    enter();
    System.exit(status);
  }
}
