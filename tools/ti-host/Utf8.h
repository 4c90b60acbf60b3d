// UTF-8 of UTF-16 text, as ti-host writes Java's and V8's strings out: a
// lone surrogate, which has no UTF-8, becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tihost {

// Appends one code point in one to four bytes, the lead byte holding the top bits and each later
// byte six more. U+00E9 takes the second branch and gives C3 A9. Surrogates are not checked for
// here; utf16ToUtf8 replaces them beforehand.
inline void appendUtf8(std::string* out, char32_t code) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

inline std::string utf16ToUtf8(const std::uint16_t* units, std::size_t length) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t code = units[i];
    // The length test comes before the look at the next unit, so a high surrogate in last place is
    // not read past and becomes U+FFFD below.
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      // The pair's second unit is consumed by ++i. D83D DE00 gives 10000 + F400 + 200 = 1F600, in
      // hex.
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    appendUtf8(&out, code);
  }
  return out;
}

}  // namespace tihost
