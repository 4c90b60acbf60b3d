// The string resource that hands V8 the bootstrap script without a copy. Its
// name is the one Titanium's runtime gives it; the code is the library's.
#pragma once

#include <cstddef>

#include <v8.h>

namespace titanium {

// A one-byte external string over static text. V8 owns the resource once the
// string is made and disposes it when the string is collected; the text itself
// is never freed.
class ExternalOneByteStringResourceImpl
    : public v8::String::ExternalOneByteStringResource {
 public:
  ExternalOneByteStringResourceImpl(const char* data, size_t length)
      : data_(data), length_(length) {}

  const char* data() const override { return data_; }
  size_t length() const override { return length_; }
  bool IsCompressible() const { return false; }
  void Dispose() override { delete this; }

 private:
  const char* data_;
  size_t length_;
};

}  // namespace titanium
