// Standard input, output and error of a console program on Windows: bytes
// in and out of files and pipes unchanged (UTF-8), and UTF-16 to a console,
// which shows Cyrillic correctly whatever its code page.
#pragma once

#include <cstddef>

namespace platform::windows {

enum class Stream { kInput, kOutput, kError };

// Whether the stream has a handle at all (a program started without one
// reads nothing and can write nowhere).
bool StreamIsOpen(Stream stream) noexcept;

// Reads up to size bytes: the count, 0 at the end of the input, or -1 with
// errno set. A pipe whose writer has gone counts as the end.
long ReadSome(char* data, std::size_t size) noexcept;

// Writes all of the UTF-8 bytes to the output or error stream; on a console
// as UTF-16, carrying a character split between two calls over to the next.
// False on failure, with errno set (EPIPE for a reader that has gone).
bool WriteAll(Stream stream, const char* data, std::size_t size) noexcept;

}  // namespace platform::windows
