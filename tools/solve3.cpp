// solve3: the solver for scripts. Reads systems of twelve coefficient texts
// from standard input, one text per line, and writes each system's answer
// (or the data-error line) to standard output.
//
// The input is streamed through one buffer that holds only the system being
// read, so memory stays flat however many systems arrive. Lines are split in
// place and handed to the solver as views into that buffer; nothing is
// allocated per line. A system too long for the buffer at its largest size
// (lines of any length are allowed) is read as it arrives instead: its
// complete lines are read into their values, and the line being read is
// fed piece by piece to a reader that keeps only its counts, so memory
// stays bounded whatever the input.

#include <errno.h>
#if !defined(_WIN32)
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <variant>

#if defined(_WIN32)
#include "platform/windows/regional_settings.h"
#include "platform/windows/standard_streams.h"
#include "platform/windows/x87_control_word.h"
#else
#include "platform/posix/locale_settings.h"
#include "platform/posix/standard_descriptors.h"
#endif
#include "solver/coefficient_reader.h"
#include "solver/regional_settings.h"
#include "solver/solve_system.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: solve3 [--help]\n"
    "\n"
    "Solves systems of three linear equations in three unknowns,\n"
    "  a1*x + b1*y + c1*z = d1\n"
    "  a2*x + b2*y + c2*z = d2\n"
    "  a3*x + b3*y + c3*z = d3\n"
    "read from standard input as twelve lines per system, one coefficient\n"
    "per line in the order a1 b1 c1 d1 a2 b2 c2 d2 a3 b3 c3 d3. Lines end\n"
    "at LF or CR LF, and blanks around a number are accepted. Numbers use\n"
#if defined(_WIN32)
    "the decimal symbol of the user's regional settings.\n"
#else
    "the decimal separator of the numeric locale (LC_ALL, LC_NUMERIC, LANG).\n"
#endif
    "\n"
    "For each system, writes four lines (\"Ответ:\", \"x=...\", \"y=...\",\n"
    "\"z=...\") or the single line \"Ошибка данных!!!! \".\n"
    "\n"
    "Exit status: 0 every system solved, 1 some system gave a data error,\n"
    "2 unusable input (ends inside a system, cannot be read), output that\n"
    "cannot be written, or a bad argument.\n";

constexpr std::size_t kInitialInputCapacity = std::size_t{1} << 20;
constexpr std::size_t kMaxInputCapacity = std::size_t{8} << 20;
constexpr std::size_t kOutputCapacity = std::size_t{1} << 20;

#if defined(_WIN32)
// Windows: the streams go through their handles (platform/windows), which
// block; the descriptor numbers only say which stream is meant.
#ifndef STDERR_FILENO
#define STDIN_FILENO 0
#define STDOUT_FILENO 1
#define STDERR_FILENO 2
#endif

bool WriteAll(int fd, const char* data, std::size_t size) noexcept {
  return platform::windows::WriteAll(
      fd == STDERR_FILENO ? platform::windows::Stream::kError : platform::windows::Stream::kOutput, data, size);
}

// One line on standard error, in one write. Best effort, as on other systems.
void Complain(std::string_view first, std::string_view second = {}, std::string_view third = {}) noexcept {
  char line[1024];
  std::size_t size = 0;
  for (std::string_view part : {std::string_view("solve3: "), first, second, third}) {
    const std::size_t n = std::min(part.size(), sizeof line - 1 - size);
    std::memcpy(line + size, part.data(), n);
    size += n;
  }
  line[size++] = '\n';
  (void)WriteAll(STDERR_FILENO, line, size);
}

#else
// Blocks until fd is ready for op (POLLIN or POLLOUT). A descriptor in
// non-blocking mode (a terminal or pipe shared with a program that set it)
// answers EAGAIN when it has nothing or no room; that is a reason to wait,
// not a failure.
void WaitFor(int fd, short op) noexcept {
  pollfd ready{fd, op, 0};
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

bool WouldBlock(int error) noexcept { return error == EAGAIN || error == EWOULDBLOCK; }

// Writes all of [data, data + size) to fd, resuming after partial writes and
// interruptions. False on any other failure, with errno set.
bool WriteAll(int fd, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (WouldBlock(errno)) {
        WaitFor(fd, POLLOUT);
        continue;
      }
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// One line on standard error, whole however long its parts are, in one
// write where the system allows. Best effort: if standard error itself is
// gone there is no one to tell.
void Complain(std::string_view first, std::string_view second = {}, std::string_view third = {}) noexcept {
  const std::string_view parts[] = {"solve3: ", first, second, third, "\n"};
  iovec pieces[std::size(parts)];
  std::size_t count = 0;
  for (std::string_view part : parts) {
    if (part.empty()) continue;  // an empty part may have no storage at all
    pieces[count++] = {const_cast<char*>(part.data()), part.size()};
  }
  iovec* next = pieces;
  while (count > 0) {
    const ssize_t n = ::writev(STDERR_FILENO, next, static_cast<int>(count));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (WouldBlock(errno)) {
        WaitFor(STDERR_FILENO, POLLOUT);
        continue;
      }
      return;
    }
    // Step over what went out; a partial write resumes inside a piece.
    auto done = static_cast<std::size_t>(n);
    while (count > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
}

#endif

// Collects output and hands it to write(2) in large pieces. The first write
// failure is remembered and everything after it is dropped.
class Output {
 public:
  Output() : data_(static_cast<char*>(std::malloc(kOutputCapacity))) {}
  ~Output() { std::free(data_); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool allocated() const noexcept { return data_ != nullptr; }
  bool failed() const noexcept { return error_ != 0; }
  int error() const noexcept { return error_; }

  void Append(std::string_view text) noexcept { CopyIn(text, false); }

  // The answer text separates its lines with CR; here each becomes LF, and
  // the last line gets its LF too.
  void AppendAnswer(std::string_view answer) noexcept {
    CopyIn(answer, true);
    CopyIn("\n", false);
  }

  void Flush() noexcept {
    Write(data_, size_);
    size_ = 0;
  }

 private:
  void CopyIn(std::string_view text, bool cr_to_lf) noexcept {
    while (!text.empty()) {
      if (size_ == kOutputCapacity) Flush();
      const std::size_t n = std::min(text.size(), kOutputCapacity - size_);
      char* out = data_ + size_;
      std::memcpy(out, text.data(), n);
      if (cr_to_lf) {
        // Three CRs in some seventy bytes: memchr finds them faster than a
        // byte-by-byte replace.
        char* const stop = out + n;
        for (char* p = out; (p = static_cast<char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p))));) {
          *p++ = '\n';
        }
      }
      size_ += n;
      text.remove_prefix(n);
    }
  }

  void Write(const char* data, std::size_t size) noexcept {
    if (error_ != 0 || size == 0) return;
    if (!WriteAll(STDOUT_FILENO, data, size)) error_ = errno != 0 ? errno : EIO;
  }

  char* data_;
  std::size_t size_ = 0;
  int error_ = 0;
};

// How reading the input ended.
enum class InputEnd { kComplete, kInsideSystem, kReadError, kOutOfMemory };

struct Summary {
  InputEnd end = InputEnd::kComplete;
  int read_error = 0;
  std::uint64_t systems = 0;   // complete systems read
  std::size_t lines_over = 0;  // lines of the unfinished system
  bool any_data_error = false;
};

// The input buffer and the split of its contents into the lines of the system
// being read. Line positions are offsets into the buffer, so that moving or
// growing it leaves them valid after an adjustment.
class SystemReader {
 public:
  explicit SystemReader(const solver::RegionalNumberSettings& settings, Output& output)
      : settings_(settings), output_(output) {}
  ~SystemReader() { std::free(data_); }
  SystemReader(const SystemReader&) = delete;
  SystemReader& operator=(const SystemReader&) = delete;

  Summary Run() noexcept {
    Summary summary;
    capacity_ = kInitialInputCapacity;
    data_ = static_cast<char*>(std::malloc(capacity_));
    if (data_ == nullptr) {
      summary.end = InputEnd::kOutOfMemory;
      return summary;
    }
    bool at_end = false;
    while (!output_.failed()) {
      if (!start_checked_) SkipByteOrderMark(at_end);
      // Every complete line in the buffer.
      while (const char* lf = start_checked_ ? static_cast<const char*>(std::memchr(data_ + scan_, '\n', end_ - scan_))
                                             : nullptr) {
        const std::size_t lf_at = static_cast<std::size_t>(lf - data_);
        std::size_t line_end = lf_at;
        if (line_end > line_start_ && data_[line_end - 1] == '\r') --line_end;
        AddLine(line_end, summary);
        line_start_ = scan_ = lf_at + 1;
      }
      if (start_checked_) scan_ = end_;
      if (at_end) break;
      const Fill fill = Refill();
      if (fill == Fill::kReadError) {
        summary.end = InputEnd::kReadError;
        summary.read_error = errno;
        break;
      }
      if (fill == Fill::kNoMemory) {
        summary.end = InputEnd::kOutOfMemory;
        break;
      }
      at_end = fill == Fill::kEnd;
    }
    if (summary.end == InputEnd::kComplete && !output_.failed()) {
      // A last line without its line end is still a line.
      if (line_start_ < end_ || streaming_) {
        AddLine(end_, summary);
      }
      if (field_count_ != 0) summary.end = InputEnd::kInsideSystem;
    }
    summary.lines_over = field_count_;
    return summary;
  }

 private:
  // Editors on Windows often save UTF-8 with a byte-order mark in front. At
  // the very start of the input it belongs to no line and is skipped; the
  // same bytes anywhere else are part of a field (and a data error there).
  // Decided as soon as the bytes so far either are the mark or cannot become
  // it, or the input ends.
  void SkipByteOrderMark(bool at_end) noexcept {
    static constexpr std::string_view kMark = "\xEF\xBB\xBF";
    const std::string_view start(data_, std::min(end_, kMark.size()));
    if (start.size() < kMark.size() && !at_end && kMark.starts_with(start)) return;
    start_checked_ = true;
    if (start == kMark) line_start_ = scan_ = kMark.size();
  }

  void AddLine(std::size_t line_end, Summary& summary) noexcept {
    if (streaming_) {
      // The end of a line that did not fit: values_count_ == field_count_.
      stream_.Feed(std::string_view(data_ + line_start_, line_end - line_start_));
      values_[field_count_] = stream_.Finish();
      streaming_ = false;
      values_count_ = field_count_ + 1;
    } else {
      field_start_[field_count_] = line_start_;
      field_size_[field_count_] = line_end - line_start_;
    }
    if (++field_count_ < solver::kCoefficientCount) return;

    solver::SolveOutcome outcome;
    if (values_count_ == 0) {
      solver::CoefficientTexts texts;
      for (std::size_t i = 0; i < solver::kCoefficientCount; ++i) texts[i] = Field(i);
      outcome = solver::SolveSystem(texts, settings_);
    } else {
      ReadFieldsIntoValues(solver::kCoefficientCount);
      outcome = solver::SolveSystem(values_, settings_);
    }
    if (const std::string* answer = std::get_if<std::string>(&outcome)) {
      output_.AppendAnswer(*answer);
    } else {
      summary.any_data_error = true;
      output_.Append(solver::kDataErrorText);
      output_.Append("\n");
    }
    ++summary.systems;
    field_count_ = 0;
    values_count_ = 0;
  }

  std::string_view Field(std::size_t i) const noexcept { return {data_ + field_start_[i], field_size_[i]}; }

  // The fields from values_count_ up to count, still texts in the buffer,
  // are read into their values.
  void ReadFieldsIntoValues(std::size_t count) noexcept {
    for (std::size_t i = values_count_; i < count; ++i) {
      solver::CoefficientReader reader(settings_.decimal_separator);
      reader.Feed(Field(i));
      values_[i] = reader.Finish();
    }
    values_count_ = count;
  }

  // Hands what the buffer holds of the line being streamed to its reader,
  // all but a CR at the end, which may turn out to be half of a CR LF.
  void FeedPartialLine() noexcept {
    std::size_t stop = end_;
    if (stop > line_start_ && data_[stop - 1] == '\r') --stop;
    stream_.Feed(std::string_view(data_ + line_start_, stop - line_start_));
    line_start_ = stop;
  }

  // Everything before the first line still held as text is done with; the
  // rest moves to the front.
  void Compact() noexcept {
    const std::size_t keep_from = field_count_ > values_count_ ? field_start_[values_count_] : line_start_;
    if (keep_from == 0) return;
    const std::size_t kept = end_ - keep_from;
    std::memmove(data_, data_ + keep_from, kept);
    for (std::size_t i = values_count_; i < field_count_; ++i) field_start_[i] -= keep_from;
    line_start_ -= keep_from;
    scan_ -= keep_from;
    end_ = kept;
  }

  enum class Fill { kData, kEnd, kNoMemory, kReadError /* errno set */ };

  // Makes room and reads once more. Gives kEnd too when the output has
  // failed, since nothing more can be told then.
  Fill Refill() noexcept {
    // Before waiting for more input, let what has been answered so far go
    // out, so that a person or a program feeding systems one by one sees
    // each answer without having to close the input.
    output_.Flush();
    if (output_.failed()) return Fill::kEnd;

    if (streaming_) FeedPartialLine();
    Compact();
    // A system longer than a quarter of the buffer: double it, so that each
    // read still has a good amount of room and long lines cost linear time;
    // at its largest size, stream the system instead.
    if (capacity_ - end_ < capacity_ / 4) {
      if (capacity_ < kMaxInputCapacity) {
        char* grown = static_cast<char*>(std::realloc(data_, capacity_ * 2));
        if (grown == nullptr) return Fill::kNoMemory;
        data_ = grown;
        capacity_ *= 2;
      } else {
        ReadFieldsIntoValues(field_count_);
        if (!streaming_) {
          streaming_ = true;
          stream_ = solver::CoefficientReader(settings_.decimal_separator);
        }
        FeedPartialLine();
        Compact();
      }
    }
#if defined(_WIN32)
    const long n = platform::windows::ReadSome(data_ + end_, capacity_ - end_);
    if (n < 0) return Fill::kReadError;
    end_ += static_cast<std::size_t>(n);
    return n > 0 ? Fill::kData : Fill::kEnd;
#else
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, data_ + end_, capacity_ - end_);
      if (n > 0) {
        end_ += static_cast<std::size_t>(n);
        return Fill::kData;
      }
      if (n == 0) return Fill::kEnd;
      if (WouldBlock(errno)) {
        WaitFor(STDIN_FILENO, POLLIN);
        continue;
      }
      if (errno != EINTR) return Fill::kReadError;
    }
#endif
  }

  const solver::RegionalNumberSettings settings_;
  Output& output_;
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t end_ = 0;         // bytes in the buffer
  std::size_t line_start_ = 0;  // first byte of the line being read
  std::size_t scan_ = 0;        // where the search for the next LF resumes
  std::size_t field_count_ = 0;
  std::size_t field_start_[solver::kCoefficientCount] = {};
  std::size_t field_size_[solver::kCoefficientCount] = {};
  // The first values_count_ fields of the system are already read (only
  // once a system did not fit); the others are texts in the buffer.
  std::size_t values_count_ = 0;
  solver::CoefficientValues values_ = {};
  bool streaming_ = false;  // the line being read is fed to stream_
  bool start_checked_ = false;  // the input's first bytes were looked at for a byte-order mark
  solver::CoefficientReader stream_{U'.'};
};

std::string_view ErrorText(int error) noexcept { return error != 0 ? std::strerror(error) : "unknown error"; }

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  platform::windows::EnsureExtendedPrecision();
  const struct {
    bool input, output;
  } closed = {!platform::windows::StreamIsOpen(platform::windows::Stream::kInput),
              !platform::windows::StreamIsOpen(platform::windows::Stream::kOutput)};
  const solver::RegionalNumberSettings settings = platform::windows::ReadUserNumberSettings();
#else
  const platform::ClosedDescriptors closed = platform::OpenStandardDescriptors();
  const solver::RegionalNumberSettings settings = platform::NumberSettingsFromEnvironment();

  // A reader that goes away should give a message and status 2, like any
  // other output that cannot be written, rather than end the process by a
  // signal.
  ::signal(SIGPIPE, SIG_IGN);
#endif

  if (argc > 1) {
    const std::string_view first(argv[1]);
    if (first != "--help" || argc > 2) {
      Complain("unexpected argument '", first != "--help" ? first : std::string_view(argv[2]), "'");
      (void)WriteAll(STDERR_FILENO, kUsage.data(), kUsage.size());
      return 2;
    }
    if (closed.output) errno = EBADF;
    if (closed.output || !WriteAll(STDOUT_FILENO, kUsage.data(), kUsage.size())) {
      Complain("cannot write standard output: ", ErrorText(errno));
      return 2;
    }
    return 0;
  }

  // Closed descriptors now stand on /dev/null, which would read as an empty
  // input and swallow the answers: say what it was.
  if (closed.input) {
    Complain("cannot read standard input: ", ErrorText(EBADF));
    return 2;
  }
  if (closed.output) {
    Complain("cannot write standard output: ", ErrorText(EBADF));
    return 2;
  }

  Output output;
  if (!output.allocated()) {
    Complain("out of memory");
    return 2;
  }
  SystemReader reader(settings, output);
  const Summary summary = reader.Run();
  output.Flush();

  if (output.failed()) {
    Complain("cannot write standard output: ", ErrorText(output.error()));
    return 2;
  }
  switch (summary.end) {
    case InputEnd::kComplete:
      return summary.any_data_error ? 1 : 0;
    case InputEnd::kInsideSystem: {
      const std::string detail = "the input ends inside system " + std::to_string(summary.systems + 1) +
                                 ", after " + std::to_string(summary.lines_over) + " of its 12 lines";
      Complain(detail);
      return 2;
    }
    case InputEnd::kReadError:
      Complain("cannot read standard input: ", ErrorText(summary.read_error));
      return 2;
    case InputEnd::kOutOfMemory:
      Complain("out of memory");
      return 2;
  }
  return 2;
}
