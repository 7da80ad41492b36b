// The two UTF-8 operations the solver needs: encoding one code point (the
// decimal separator) and decoding a locale's decimal symbol.
#pragma once

#include <cstddef>
#include <string_view>

namespace solver {

struct Utf8Char {
  char bytes[4];
  std::size_t size;  // 1 ... 4
  std::string_view view() const noexcept { return {bytes, size}; }
};

// Precondition: cp is a Unicode scalar value (not a surrogate, <= 0x10FFFF);
// anything else is encoded as U+FFFD.
constexpr Utf8Char EncodeUtf8(char32_t cp) noexcept {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) return {{static_cast<char>(cp), 0, 0, 0}, 1};
  if (cp < 0x800)
    return {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0, 0}, 2};
  if (cp < 0x10000)
    return {{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
             static_cast<char>(0x80 | (cp & 0x3F)), 0},
            3};
  return {{static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
           static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))},
          4};
}

// If text is exactly one well-formed UTF-8 character (shortest form, no
// surrogate), stores it in *cp and returns true.
constexpr bool DecodeSingleUtf8(std::string_view text, char32_t* cp) noexcept {
  if (text.empty()) return false;
  const auto b0 = static_cast<unsigned char>(text[0]);
  std::size_t len;
  char32_t value;
  char32_t min;
  if (b0 < 0x80) {
    len = 1, value = b0, min = 0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, value = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, value = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (text.size() != len) return false;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return false;
    value = (value << 6) | (b & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *cp = value;
  return true;
}

}  // namespace solver
