// ti-jnicheck: what every part of the agent shares. Everything the agent
// keeps lives until the process is gone: Java threads still make JNI calls
// while exit() runs static destructors.
#pragma once

namespace tijnicheck {

template <typename T>
T& forever() {
  static T* const object = new T;
  return *object;
}

}  // namespace tijnicheck
