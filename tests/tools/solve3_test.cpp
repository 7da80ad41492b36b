// Runs the built solve3 as a separate process, the way a script would, and
// checks what it writes and the status it exits with.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/locales.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// ---------------------------------------------------------------------------
// Running the program.

enum class Feed {
  kFile,       // standard input is a file with the whole input
  kPipe,       // a pipe written in small pieces, so lines arrive split
  kDirectory,  // reading fails (EISDIR)
  kClosed,     // no standard input at all (EBADF)
};

enum class Sink {
  kCapture,     // standard output is kept for the test
  kDevFull,     // every write fails with ENOSPC
  kClosed,      // no standard output at all (EBADF)
  kBrokenPipe,  // a pipe nobody reads (EPIPE)
};

struct Launch {
  std::vector<std::string> args = {};
  std::vector<std::string> locale_env = {};  // e.g. "LC_ALL=ru_RU.UTF-8"; none means the C locale
  std::string input = {};
  Feed feed = Feed::kFile;
  Sink sink = Sink::kCapture;
};

struct Result {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

int MemoryFile(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) ADD_FAILURE() << "memfd_create: " << std::strerror(errno);
  return fd;
}

std::string ReadBack(int fd) {
  std::string text;
  char chunk[65536];
  lseek(fd, 0, SEEK_SET);
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The test's own environment without any locale variable, plus those of the
// launch, so that a developer's LANG does not change the results.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& locale_env) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("LC_") || entry.starts_with("LANG=") || entry.starts_with("LANGUAGE=")) continue;
    env.emplace_back(entry);
  }
  env.insert(env.end(), locale_env.begin(), locale_env.end());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts solve3 with these descriptors as its standard input, output and
// (when not -1) error, under the test's environment; -1 when it cannot start.
pid_t SpawnSolve3(int input, int output, int error = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  if (error != -1) posix_spawn_file_actions_adddup2(&actions, error, STDERR_FILENO);
  std::vector<std::string> argv_strings{SOLVE3_PATH};
  std::vector<std::string> env_strings = ChildEnvironment({});
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, SOLVE3_PATH, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

Result RunSolve3(const Launch& launch) {
  Result result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::vector<int> to_close;

  int input_fd = -1;
  int pipe_write_end = -1;
  int pipe_read_end = -1;  // kept here too, to see when the program has taken a piece
  switch (launch.feed) {
    case Feed::kFile:
      input_fd = MemoryFile("solve3-input");
      if (!WriteAll(input_fd, launch.input)) ADD_FAILURE() << "cannot prepare the input";
      lseek(input_fd, 0, SEEK_SET);
      posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
      to_close.push_back(input_fd);
      break;
    case Feed::kPipe: {
      int p[2];
      if (pipe2(p, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2: " << std::strerror(errno);
      posix_spawn_file_actions_adddup2(&actions, p[0], STDIN_FILENO);
      pipe_read_end = p[0];
      pipe_write_end = p[1];
      break;
    }
    case Feed::kDirectory:
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/", O_RDONLY, 0);
      break;
    case Feed::kClosed:
      posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
      break;
  }

  int output_fd = -1;
  switch (launch.sink) {
    case Sink::kCapture:
      output_fd = MemoryFile("solve3-output");
      posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
      break;
    case Sink::kDevFull:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
      break;
    case Sink::kClosed:
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
      break;
    case Sink::kBrokenPipe: {
      int p[2];
      if (pipe2(p, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2: " << std::strerror(errno);
      close(p[0]);
      posix_spawn_file_actions_adddup2(&actions, p[1], STDOUT_FILENO);
      to_close.push_back(p[1]);
      break;
    }
  }
  const int error_fd = MemoryFile("solve3-errors");
  posix_spawn_file_actions_adddup2(&actions, error_fd, STDERR_FILENO);

  // The child starts with SIGPIPE at its default action whatever this
  // process does with it, so a program that forgot about it would die.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_strings{SOLVE3_PATH};
  argv_strings.insert(argv_strings.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> env_strings = ChildEnvironment(launch.locale_env);
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);

  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, SOLVE3_PATH, &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  for (int fd : to_close) close(fd);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << SOLVE3_PATH << ": " << std::strerror(spawned);
    return result;
  }

  int status = 0;
  bool exited = false;
  if (pipe_write_end >= 0) {
    // One piece at a time, each sent only when the program has read the one
    // before, so that every read it makes returns exactly one piece: single
    // bytes for small inputs (every line end and every CR LF pair is split
    // somewhere), pieces of an odd size for big ones.
    const std::size_t piece = launch.input.size() < 4096 ? 1 : 7919;
    std::string_view rest = launch.input;
    signal(SIGPIPE, SIG_IGN);  // the program may stop reading early
    while (!rest.empty() && !exited) {
      const std::string_view now = rest.substr(0, piece);
      if (!WriteAll(pipe_write_end, now)) break;
      rest.remove_prefix(now.size());
      for (int unread = 1; !exited;) {
        if (ioctl(pipe_read_end, FIONREAD, &unread) != 0 || unread == 0) break;
        exited = waitpid(pid, &status, WNOHANG) == pid;
        usleep(20);
      }
    }
    close(pipe_write_end);
    close(pipe_read_end);
  }
  while (!exited && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (output_fd >= 0) {
    result.out = ReadBack(output_fd);
    close(output_fd);
  }
  result.err = ReadBack(error_fd);
  close(error_fd);
  return result;
}

// ---------------------------------------------------------------------------
// Inputs and the answers they must give.

std::string Lines(std::initializer_list<std::string_view> lines, std::string_view end = "\n") {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += end;
  }
  return text;
}

// x = d1, y = 1, z = 1: the answer shows how the field d1 was read.
std::string WithD1(std::string_view d1, std::string_view end = "\n") {
  return Lines({"1", "0", "0", d1, "0", "1", "0", "1", "0", "0", "1", "1"}, end);
}
std::string AnswerX(std::string_view x) { return "Ответ:\nx=" + std::string(x) + "\ny=1\nz=1\n"; }

const std::string kIdentity = Lines({"1", "0", "0", "1", "0", "1", "0", "2", "0", "0", "1", "3"});
const std::string kIdentityAnswer = "Ответ:\nx=1\ny=2\nz=3\n";
const std::string kAllZero = Lines({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});
const std::string kDataError = "Ошибка данных!!!! \n";

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Many systems of ragged lines (blanks around the numbers, LF and CR LF
// mixed), a few megabytes in all, so that systems straddle every refill of
// the program's buffer.
std::string RaggedSystems(int count) {
  static constexpr std::string_view kValues[12] = {"1", "0", "0", "1", "0", "1", "0", "2", "0", "0", "1", "3"};
  std::string text;
  unsigned k = 0;
  for (int system = 0; system < count; ++system) {
    for (std::string_view value : kValues) {
      text.append(k % 7, ' ');
      text += value;
      text.append((k / 7) % 5, ' ');
      text += k % 3 == 0 ? "\r\n" : "\n";
      ++k;
    }
  }
  return text;
}

struct Case {
  const char* name;
  std::string input = {};
  std::string out;
  int status;
  std::string err;  // all of standard error
  std::vector<std::string> locale_env = {};
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"two good systems and a bad one are answered in order with status 1",
       WithD1("1.5") + kAllZero + kIdentity, AnswerX("1.5") + kDataError + kIdentityAnswer, 1, ""},
      {"systems that all solve give status 0", kIdentity + WithD1("-12.25") + WithD1("3e5"),
       kIdentityAnswer + AnswerX("-12.25") + AnswerX("300000"), 0, ""},
      {"a CR before LF ends the line and is not part of the text", WithD1("0.25", "\r\n") + kIdentity,
       AnswerX("0.25") + kIdentityAnswer, 0, ""},
      {"a CR elsewhere stays in the text and makes it a data error", WithD1("1\r5") + kIdentity,
       kDataError + kIdentityAnswer, 1, ""},
      {"a doubled CR leaves one CR in the text", WithD1("2\r", "\r\n"), kDataError, 1, ""},
      {"blanks around a number are kept and accepted", WithD1("   7  "), AnswerX("7"), 0, ""},
      {"a tab is kept, not trimmed away, and rejects the text", WithD1("\t7"), kDataError, 1, ""},
      {"an empty line is an empty field, not a line to skip", WithD1(""), kDataError, 1, ""},
      {"a last line without LF still completes its system", kIdentity.substr(0, kIdentity.size() - 1),
       kIdentityAnswer, 0, ""},
      {"empty input gives no output and status 0", "", "", 0, ""},
      {"input that ends inside a system answers the systems before it and exits 2",
       kIdentity + Lines({"1", "2", "3", "4", "5"}), kIdentityAnswer, 2,
       "solve3: the input ends inside system 2, after 5 of its 12 lines\n"},
      {"a trailing empty line starts a system that never ends", kIdentity + "\n", kIdentityAnswer, 2,
       "solve3: the input ends inside system 2, after 1 of its 12 lines\n"},
      {"an unfinished last line counts when the system is short", Lines({"1", "2"}) + "3", "", 2,
       "solve3: the input ends inside system 1, after 3 of its 12 lines\n"},
      {"bytes that are not UTF-8 are data errors and the next system is still solved",
       WithD1("\xff") + WithD1("1\xd0") + WithD1("1\xc0\xae" "5") + WithD1("\xed\xa0\x80") + WithD1("\x80"),
       Repeat(kDataError, 5), 1, ""},
      {"an overlong comma is not a comma",
       WithD1("1\xc0\xac" "5") + WithD1("1\xe0\x80\xac" "5") + WithD1("1,5"),
       kDataError + kDataError + AnswerX("1,5"), 1, "", {"LC_ALL=ru_RU.UTF-8"}},
      // Windows editors save UTF-8 with a byte-order mark; it made the first
      // field a data error.
      {"a byte-order mark at the very start of the input is skipped", "\xEF\xBB\xBF" + kIdentity + kIdentity,
       kIdentityAnswer + kIdentityAnswer, 0, ""},
      {"only one byte-order mark is skipped, and only at the start",
       "\xEF\xBB\xBF\xEF\xBB\xBF" + kIdentity + "\xEF\xBB\xBF" + kIdentity, kDataError + kDataError, 1, ""},
      {"a byte-order mark alone is an empty input", "\xEF\xBB\xBF", "", 0, ""},
      {"the start of a byte-order mark is part of the first field", "\xEF\xBB" + kIdentity, kDataError, 1, ""},
      {"a Russian LC_ALL makes the comma the separator for reading and writing", WithD1("1,5") + WithD1("1.5"),
       AnswerX("1,5") + kDataError, 1, "", {"LC_ALL=ru_RU.UTF-8"}},
      {"a Russian LANG alone gives the comma too", WithD1("-0,125"), AnswerX("-0,125"), 0, "",
       {"LANG=ru_RU.UTF-8"}},
      {"LC_ALL of C wins over a Russian LANG", WithD1("1,5") + WithD1("1.5"), kDataError + AnswerX("1.5"), 1, "",
       {"LC_ALL=C", "LANG=ru_RU.UTF-8"}},
      {"a field longer than any buffer is read whole",
       kIdentity + WithD1(std::string(3 << 20, '0') + "2") + kIdentity,
       kIdentityAnswer + AnswerX("2") + kIdentityAnswer, 0, ""},
      {"thousands of ragged systems straddling buffer refills are all answered", RaggedSystems(30000),
       Repeat(kIdentityAnswer, 30000), 0, ""},
  };
  return cases;
}

// Keeps the test log readable: a row prints as its sentence.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
void PrintTo(Feed feed, std::ostream* os) { *os << (feed == Feed::kFile ? "file" : "pipe"); }

std::string TestName(std::string_view sentence) {
  std::string name;
  for (char c : sentence) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
      name += c;
    } else if (c == ' ' && !name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  return name;
}

// ---------------------------------------------------------------------------

class Solve3Input : public testing::TestWithParam<std::tuple<Case, Feed>> {};

TEST_P(Solve3Input, GivesTheExpectedOutputAndStatus) {
  const auto& [c, feed] = GetParam();
  std::string missing;
  for (const std::string& assignment : c.locale_env) {
    const std::string name = assignment.substr(assignment.find('=') + 1);
    if (name != "C") missing += test_support::MissingLocales({name.c_str()});
  }
  SKIP_OR_FAIL_WITHOUT_LOCALES(missing);
  const Result r = RunSolve3({.args = {}, .locale_env = c.locale_env, .input = c.input, .feed = feed});
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  // The big cases would print megabytes on failure: compare sizes first.
  ASSERT_EQ(r.out.size(), c.out.size());
  EXPECT_TRUE(r.out == c.out) << "output:\n" << r.out.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Table, Solve3Input,
                         testing::Combine(testing::ValuesIn(Cases()), testing::Values(Feed::kFile, Feed::kPipe)),
                         [](const testing::TestParamInfo<std::tuple<Case, Feed>>& info) {
                           return TestName(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Feed::kFile ? "_from_a_file" : "_through_a_pipe");
                         });

TEST(Solve3Arguments, HelpGoesToStandardOutputAndAnythingElseIsAnError) {
  struct ArgCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    bool usage_on_stdout;
  };
  const ArgCase cases[] = {
      {"--help prints the usage", {"--help"}, 0, true},
      {"an unknown option is refused", {"-x"}, 2, false},
      {"a file name is refused (input comes only from stdin)", {"systems.txt"}, 2, false},
      {"--help with something after it is refused", {"--help", "extra"}, 2, false},
      {"an argument longer than any line buffer is quoted whole", {std::string(5000, 'a')}, 2, false},
  };
  for (const ArgCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = RunSolve3({.args = c.args, .input = kIdentity});
    EXPECT_EQ(r.status, c.status);
    const std::string& usage_stream = c.usage_on_stdout ? r.out : r.err;
    const std::string& other_stream = c.usage_on_stdout ? r.err : r.out;
    EXPECT_NE(usage_stream.find("Usage: solve3"), std::string::npos) << usage_stream;
    EXPECT_EQ(other_stream, "");
    if (!c.usage_on_stdout) {
      // The first argument that is wrong: after a "--help" that is the next.
      const std::string& wrong = c.args[0] == "--help" ? c.args[1] : c.args[0];
      EXPECT_TRUE(r.err.starts_with("solve3: unexpected argument '" + wrong + "'\n")) << r.err.substr(0, 200);
    }
  }
}

TEST(Solve3Failures, InputThatCannotBeReadOrOutputThatCannotBeWrittenExits2WithOneLine) {
  struct FailureCase {
    const char* name;
    Feed feed;
    Sink sink;
    const char* message_start;
  };
  const FailureCase cases[] = {
      {"standard input is a directory", Feed::kDirectory, Sink::kCapture, "solve3: cannot read standard input: "},
      {"standard input is closed", Feed::kClosed, Sink::kCapture, "solve3: cannot read standard input: "},
      {"the disk is full", Feed::kFile, Sink::kDevFull, "solve3: cannot write standard output: "},
      {"standard output is closed", Feed::kFile, Sink::kClosed, "solve3: cannot write standard output: "},
      {"nobody reads the output pipe", Feed::kFile, Sink::kBrokenPipe, "solve3: cannot write standard output: "},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = RunSolve3({.input = Repeat(kIdentity, 3), .feed = c.feed, .sink = c.sink});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with(c.message_start)) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n") && r.err.find('\n') == r.err.size() - 1) << r.err;
  }
}

TEST(Solve3Failures, HelpThatCannotBeWrittenExits2WithOneLine) {
  for (const Sink sink : {Sink::kBrokenPipe, Sink::kDevFull, Sink::kClosed}) {
    SCOPED_TRACE(static_cast<int>(sink));
    const Result r = RunSolve3({.args = {"--help"}, .sink = sink});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("solve3: cannot write standard output: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n") && r.err.find('\n') == r.err.size() - 1) << r.err;
  }
}

// Bytes waiting in a pipe (either end); -1 when it cannot be asked.
int Unread(int pipe_end) {
  int unread = 0;
  return ioctl(pipe_end, FIONREAD, &unread) == 0 ? unread : -1;
}

// Polls done() until it is true or ten seconds have passed; its last value.
// For a state a child process reaches by itself, seen from outside.
template <class Done>
bool Eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    usleep(1000);
  }
  return true;
}

// Standard input and output in non-blocking mode (shared with a program that
// set O_NONBLOCK on them): an empty input pipe and a full output pipe are a
// reason to wait, not an error. The input comes a little at a time and the
// output is left unread until the pipe is full with the program still
// running; then everything must arrive.
TEST(Solve3NonBlocking, EmptyInputAndFullOutputAreWaitedFor) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(in[0], F_SETFL, O_NONBLOCK), 0);
  ASSERT_EQ(fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
  const int capacity = fcntl(out[0], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0) << std::strerror(errno);
  const pid_t pid = SpawnSolve3(in[0], out[1]);
  ASSERT_NE(pid, -1);
  close(in[0]);
  close(out[1]);
  int status = 0;
  const auto running = [&] { return waitpid(pid, &status, WNOHANG) == 0; };

  constexpr int kSystems = 20000;  // some 400 KB of answers, far beyond the pipe
  const std::string input = Repeat(kIdentity, kSystems);
  ASSERT_GT(kIdentityAnswer.size() * kSystems, 4 * static_cast<std::size_t>(capacity));
  // First a part of one system; once the program has taken it, its next
  // read finds the pipe empty.
  signal(SIGPIPE, SIG_IGN);  // a program that gave up must fail the test, not kill it
  ASSERT_TRUE(WriteAll(in[1], input.substr(0, 5)));
  EXPECT_TRUE(Eventually([&] { return Unread(in[1]) == 0; })) << "the program did not read the first piece";
  EXPECT_TRUE(running()) << "the program ended at an empty input pipe";
  // The rest from a thread, since the program stops reading while its
  // output is full.
  std::thread writer([&] {
    EXPECT_TRUE(WriteAll(in[1], std::string_view(input).substr(5)));
    close(in[1]);
  });
  // Full: less room than one atomic write, so the program's next write is
  // refused; the program must still be there, waiting.
  EXPECT_TRUE(Eventually([&] { return Unread(out[0]) > capacity - PIPE_BUF || !running(); }));
  EXPECT_GT(Unread(out[0]), capacity - PIPE_BUF) << "the output pipe never filled";
  EXPECT_TRUE(running()) << "the program ended at a full output pipe";
  const std::string got = ReadBack(out[0]);
  writer.join();
  close(out[0]);
  if (running()) waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(got.size(), kIdentityAnswer.size() * kSystems);
  EXPECT_TRUE(got == Repeat(kIdentityAnswer, kSystems));
}

// VmHWM of a running process, in KiB; -1 when it cannot be read.
long PeakResidentKib(pid_t pid) {
  FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (status == nullptr) return -1;
  char line[256];
  long value = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &value) == 1) break;
  }
  std::fclose(status);
  return value;
}

// Lines far longer than the program's buffer: read as they arrive, with
// the same answers and resident memory far below the size of the line.
// Before, the buffer doubled towards the whole line. The body of each line
// is written through a pipe from one repeated block, so the test itself
// holds little.
TEST(Solve3LongLines, MemoryStaysBoundedWhateverTheLineLength) {
  constexpr std::size_t kBody = std::size_t{128} << 20;  // 128 MiB per long line
  struct LongLineCase {
    const char* name;
    std::string before;  // the text, then kBody bytes of fill, then after
    char fill;
    std::string after;
    std::string out;
    int status;
    std::string err;
  };
  const std::string rest_of_system = "\n0\n1\n0\n1\n0\n0\n1\n1\n";
  const LongLineCase cases[] = {
      {"leading zeros of a coefficient", "1\n0\n0\n", '0', "2.5" + rest_of_system, AnswerX("2.5"), 0, ""},
      {"fraction zeros (the value underflows to 0), a CR LF line end", "1\n0\n0\n-0.", '0', "5\r" + rest_of_system,
       AnswerX("0"), 0, ""},
      {"blanks before the number, then the next system", "1\n0\n0\n", ' ', "-4" + rest_of_system + kIdentity,
       AnswerX("-4") + kIdentityAnswer, 0, ""},
      {"a long bad line is a data error", "1\n0\n0\n1", 'x', rest_of_system, kDataError, 1, ""},
      {"NUL bytes without any line end", "", '\0', "", "", 2,
       "solve3: the input ends inside system 1, after 1 of its 12 lines\n"},
  };
  signal(SIGPIPE, SIG_IGN);
  for (const LongLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    const int output_fd = MemoryFile("solve3-output");
    const int error_fd = MemoryFile("solve3-errors");
    const pid_t pid = SpawnSolve3(in[0], output_fd, error_fd);
    ASSERT_NE(pid, -1);
    close(in[0]);

    const std::string block(std::size_t{1} << 20, c.fill);
    bool written = WriteAll(in[1], c.before);
    for (std::size_t sent = 0; written && sent < kBody; sent += block.size()) written = WriteAll(in[1], block);
    written = written && WriteAll(in[1], c.after);
    EXPECT_TRUE(written) << "the program stopped reading";
    // The peak of the program's own memory, read while it still waits for
    // the end of its input (the exit status's maxrss would include the
    // memory of this process, which the child shares until it executes).
    const long peak_kib = PeakResidentKib(pid);
    close(in[1]);

    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_EQ(ReadBack(output_fd), c.out);
    EXPECT_EQ(ReadBack(error_fd), c.err);
    close(output_fd);
    close(error_fd);
    // The line alone is 128 MiB.
    EXPECT_GT(peak_kib, 0);
    EXPECT_LT(peak_kib, 64 * 1024) << "peak resident memory " << peak_kib << " KiB";
  }
}

// A script that talks to the program over pipes sends one system and waits
// for its answer before it sends the next.
TEST(Solve3Conversation, EachAnswerComesOutBeforeTheInputEnds) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const pid_t pid = SpawnSolve3(in[0], out[1]);
  ASSERT_NE(pid, -1);
  close(in[0]);
  close(out[1]);

  const std::pair<std::string, std::string> exchanges[] = {
      {kIdentity, kIdentityAnswer}, {WithD1("0.5"), AnswerX("0.5")}, {kAllZero, kDataError}};
  for (const auto& [system, expected] : exchanges) {
    SCOPED_TRACE(expected);
    ASSERT_TRUE(WriteAll(in[1], system));
    std::string got;
    while (got.size() < expected.size()) {
      pollfd ready{out[0], POLLIN, 0};
      ASSERT_EQ(poll(&ready, 1, 20000), 1) << "no answer within 20 s; got so far: " << got;
      char chunk[256];
      const ssize_t n = read(out[0], chunk, sizeof chunk);
      ASSERT_GT(n, 0);
      got.append(chunk, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, expected);
  }
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
