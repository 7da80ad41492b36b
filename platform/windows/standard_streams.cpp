#include "platform/windows/standard_streams.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

namespace platform::windows {
namespace {

HANDLE HandleOf(Stream stream) noexcept {
  switch (stream) {
    case Stream::kInput:
      return GetStdHandle(STD_INPUT_HANDLE);
    case Stream::kOutput:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case Stream::kError:
      return GetStdHandle(STD_ERROR_HANDLE);
  }
  return nullptr;
}

int ErrnoOf(DWORD error) noexcept {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_INVALID_HANDLE:
    case ERROR_ACCESS_DENIED:
      return EBADF;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

bool WriteBytes(HANDLE handle, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const DWORD piece = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, piece, &written, nullptr)) {
      errno = ErrnoOf(GetLastError());
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

// The bytes of a UTF-8 sequence that its first byte announces; 1 for a byte
// that starts none (it is passed on and shows as a replacement character).
std::size_t SequenceLength(unsigned char lead) noexcept {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// How many bytes at the end of [data, data + n) begin a sequence that is
// not complete yet.
std::size_t IncompleteTail(const char* data, std::size_t n) noexcept {
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(data[n - back]);
    if ((c & 0xC0) != 0x80) return SequenceLength(c) > back ? back : 0;
  }
  return 0;
}

// A console takes UTF-16. The text goes in pieces small enough for buffers
// on the stack; a sequence cut by the end of a call waits in carry for the
// rest, so that a character split between two writes still shows whole.
struct ConsoleWriter {
  char carry[4] = {};
  std::size_t carried = 0;

  bool Write(HANDLE handle, const char* data, std::size_t size) noexcept {
    constexpr std::size_t kPiece = 4096;
    char bytes[kPiece + 4];
    wchar_t wide[kPiece + 4];
    while (size > 0) {
      std::size_t n = carried;
      std::memcpy(bytes, carry, carried);
      const std::size_t take = size < kPiece ? size : kPiece;
      std::memcpy(bytes + n, data, take);
      n += take;
      data += take;
      size -= take;
      carried = IncompleteTail(bytes, n);
      n -= carried;
      std::memcpy(carry, bytes + n, carried);
      if (n == 0) continue;
      const int count = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(n), wide, kPiece + 4);
      if (count <= 0) {
        errno = EIO;
        return false;
      }
      DWORD done = 0;
      for (int at = 0; at < count; at += static_cast<int>(done)) {
        if (!WriteConsoleW(handle, wide + at, static_cast<DWORD>(count - at), &done, nullptr) || done == 0) {
          errno = ErrnoOf(GetLastError());
          return false;
        }
      }
    }
    return true;
  }
};

ConsoleWriter g_console[2];

}  // namespace

bool StreamIsOpen(Stream stream) noexcept {
  const HANDLE handle = HandleOf(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

long ReadSome(char* data, std::size_t size) noexcept {
  const HANDLE handle = HandleOf(Stream::kInput);
  const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(handle, data, want, &got, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    errno = ErrnoOf(error);
    return -1;
  }
  return static_cast<long>(got);
}

bool WriteAll(Stream stream, const char* data, std::size_t size) noexcept {
  const HANDLE handle = HandleOf(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    return g_console[stream == Stream::kError ? 1 : 0].Write(handle, data, size);
  }
  return WriteBytes(handle, data, size);
}

}  // namespace platform::windows
