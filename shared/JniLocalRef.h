// A move-only owner of a JNI local reference: deletes it at scope exit, so no
// early return leaks it.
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

  // Deletes the reference now. DeleteLocalRef is safe with an exception
  // pending.
  void reset() {
    if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
    ref_ = nullptr;
  }

 private:
  JNIEnv* env_ = nullptr;
  T ref_ = nullptr;
};

}  // namespace com::velmora::ti::datacapture::core
