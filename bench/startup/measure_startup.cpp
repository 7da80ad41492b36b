// Measures one start of a windowed program under X: the wall time from just
// before exec to the first map of a top-level window that belongs to it, and
// its resident memory shortly after. It is an X client of its own that
// watches the root window for maps, so the program under test runs unchanged.
//
//   measure_startup [--settle MS] [--timeout MS] [--any-window] PROGRAM [ARGUMENT...]
//
// Prints one line: milliseconds to the map, VmRSS and VmHWM in KiB (read
// after the settle time, 200 ms by default). The program is then ended with
// SIGTERM. Exit status 0 on success; 2 for bad usage or no display, 3 when
// the program did not start or no window appeared within the timeout
// (10 s by default), 4 when it ended before showing one.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void SleepMs(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The process that set _NET_WM_PID on the window, or 0 when the property
// is not there (a window of another toolkit, or one that sets it late).
long WindowPid(Display* display, Window window) {
  const Atom net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                         &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1 && data != nullptr) {
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return pid;
}

struct Memory {
  long rss_kib = -1;
  long hwm_kib = -1;
};

Memory ReadMemory(pid_t pid) {
  Memory memory;
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* status = std::fopen(path.c_str(), "r");
  if (status == nullptr) return memory;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    long value = 0;
    if (std::sscanf(line, "VmRSS: %ld kB", &value) == 1) memory.rss_kib = value;
    if (std::sscanf(line, "VmHWM: %ld kB", &value) == 1) memory.hwm_kib = value;
  }
  std::fclose(status);
  return memory;
}

// SIGTERM, and SIGKILL if it has not ended two seconds later.
void EndProgram(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    SleepMs(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool ParseMs(const char* text, long* value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || parsed < 0) return false;
  *value = parsed;
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: measure_startup [--settle MS] [--timeout MS] [--any-window] PROGRAM [ARGUMENT...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long settle_ms = 200;
  long timeout_ms = 10000;
  bool any_window = false;
  int first = 1;
  while (first < argc && argv[first][0] == '-') {
    const std::string option = argv[first];
    if (option == "--") {
      ++first;
      break;
    }
    if (option == "--any-window") {
      any_window = true;
      ++first;
      continue;
    }
    if (first + 1 >= argc) return Usage();
    long* target = option == "--settle" ? &settle_ms : option == "--timeout" ? &timeout_ms : nullptr;
    if (target == nullptr || !ParseMs(argv[first + 1], target)) return Usage();
    first += 2;
  }
  if (first >= argc) return Usage();

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "measure_startup: cannot open the X display\n");
    return 2;
  }
  const int x_fd = ConnectionNumber(display);
  fcntl(x_fd, F_SETFD, fcntl(x_fd, F_GETFD) | FD_CLOEXEC);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  // The child sends its clock reading from right before exec through this
  // pipe; the pipe closes on a successful exec, and carries errno otherwise.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    std::perror("measure_startup: pipe");
    return 3;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("measure_startup: fork");
    return 3;
  }
  if (pid == 0) {
    close(report[0]);
    const double start = NowMs();
    if (write(report[1], &start, sizeof start) != static_cast<ssize_t>(sizeof start)) _exit(127);
    execvp(argv[first], argv + first);
    const int error = errno;
    if (write(report[1], &error, sizeof error) < 0) _exit(127);
    _exit(127);
  }
  close(report[1]);
  double start_ms = 0;
  int exec_error = 0;
  const bool got_start = read(report[0], &start_ms, sizeof start_ms) == static_cast<ssize_t>(sizeof start_ms);
  const bool exec_failed = read(report[0], &exec_error, sizeof exec_error) > 0;
  close(report[0]);
  if (!got_start || exec_failed) {
    std::fprintf(stderr, "measure_startup: cannot run %s: %s\n", argv[first], std::strerror(exec_error));
    waitpid(pid, nullptr, 0);
    return 3;
  }

  double mapped_ms = -1;
  const double deadline = start_ms + static_cast<double>(timeout_ms);
  while (mapped_ms < 0) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || event.xmap.event != root || event.xmap.override_redirect) continue;
      const double when = NowMs();
      if (!any_window) {
        const long owner = WindowPid(display, event.xmap.window);
        if (owner != 0 && owner != pid) continue;
      }
      mapped_ms = when;
      break;
    }
    if (mapped_ms >= 0) break;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "measure_startup: %s ended by signal %d before showing a window\n", argv[first],
                     WTERMSIG(status));
      } else {
        std::fprintf(stderr, "measure_startup: %s ended with status %d before showing a window\n", argv[first],
                     WEXITSTATUS(status));
      }
      return 4;
    }
    const double left = deadline - NowMs();
    if (left <= 0) {
      std::fprintf(stderr, "measure_startup: no window of %s within %ld ms\n", argv[first], timeout_ms);
      EndProgram(pid);
      return 3;
    }
    pollfd wait_for_x{x_fd, POLLIN, 0};
    poll(&wait_for_x, 1, left < 50 ? static_cast<int>(left) + 1 : 50);
  }

  SleepMs(settle_ms);
  const Memory memory = ReadMemory(pid);
  EndProgram(pid);
  XCloseDisplay(display);
  if (memory.rss_kib < 0) {
    std::fprintf(stderr, "measure_startup: %s ended during the settle time\n", argv[first]);
    return 4;
  }
  std::printf("%.2f %ld %ld\n", mapped_ms - start_ms, memory.rss_kib, memory.hwm_kib);
  return 0;
}
