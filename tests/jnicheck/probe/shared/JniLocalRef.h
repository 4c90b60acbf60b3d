// The leak probe's owner of a JNI local reference: the library's own
// (shared/JniLocalRef.h) with one fault planted on one error path. When a
// Java exception is pending, which in the call bridge means the Java method
// threw, reset() forgets the reference instead of deleting it. The probe
// build of the library (jnicheck/CMakeLists.txt) finds this header first, so
// each argument reference of a call that Java answers with an exception
// leaks, and every other path stays as it is.
#pragma once

#include <jni.h>

#include <utility>

namespace com::velmora::ti::datacapture::core {

template <typename T = jobject>
class JniLocalRef {
 public:
  JniLocalRef() = default;
  JniLocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
  JniLocalRef(JniLocalRef&& other) noexcept
      : env_(other.env_), ref_(std::exchange(other.ref_, nullptr)) {}
  JniLocalRef& operator=(JniLocalRef&& other) noexcept {
    if (this != &other) {
      reset();
      env_ = other.env_;
      ref_ = std::exchange(other.ref_, nullptr);
    }
    return *this;
  }
  JniLocalRef(const JniLocalRef&) = delete;
  JniLocalRef& operator=(const JniLocalRef&) = delete;
  ~JniLocalRef() { reset(); }

  T get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }

  void reset() {
    // The planted fault.
    if (ref_ != nullptr && !env_->ExceptionCheck()) env_->DeleteLocalRef(ref_);
    ref_ = nullptr;
  }

 private:
  JNIEnv* env_ = nullptr;
  T ref_ = nullptr;
};

}  // namespace com::velmora::ti::datacapture::core
