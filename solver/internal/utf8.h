// The decimal separator, one code point, as the UTF-8 bytes that the texts
// hold it in.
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

}  // namespace solver
