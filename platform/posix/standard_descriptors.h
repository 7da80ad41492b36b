// Standard input, output and error open before anything else opens a file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// Which of the three descriptors were closed when the program started.
struct ClosedDescriptors {
  bool input = false;
  bool output = false;
  bool error = false;
};

// A program started with descriptor 0, 1 or 2 closed would hand that number
// to the next file it opens (the X connection, say), and its first message
// to standard error would then go into that file. Each closed one is opened
// on /dev/null here; open() always takes the lowest free number, and the
// numbers are filled from 0 up, so each lands where it belongs. If even
// /dev/null cannot be opened the process cannot run safely and ends with
// status 2 without a word (there is nowhere to say it).
// Call it first thing in main, before anything can open a file.
inline ClosedDescriptors OpenStandardDescriptors() noexcept {
  bool closed[3] = {false, false, false};
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed[fd] = true;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) ::_exit(2);
  }
  return {closed[0], closed[1], closed[2]};
}

}  // namespace platform
