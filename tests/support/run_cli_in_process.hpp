// Running the calculator in this process, on the standard streams swapped
// for temporary files (or a pipe whose reader is gone), so that a test can
// fail its allocations one by one or close its reader at a known moment.
#pragma once

#include "calculator.hpp"

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::test_support {

// InProcessRun is what one in-process run of the calculator gave.
struct InProcessRun {
  int status = -1;
  std::string out;
  std::string err;
};

namespace detail {

[[nodiscard]] inline std::string readBack(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char block[1 << 14];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
  return text;
}

// SwappedStream puts a descriptor in place of 0, 1 or 2 for its lifetime.
class SwappedStream {
 public:
  SwappedStream(int which, int replacement) : which_(which), saved_(::dup(which)) {
    ::dup2(replacement, which);
  }
  SwappedStream(const SwappedStream&) = delete;
  SwappedStream& operator=(const SwappedStream&) = delete;
  ~SwappedStream() {
    ::dup2(saved_, which_);
    ::close(saved_);
  }

 private:
  int which_;
  int saved_;
};

}  // namespace detail

// runCliInProcess runs the calculator on args with input on its standard
// input; with readerGone its standard output is a pipe already closed at
// the far end (its writes fail with EPIPE, SIGPIPE ignored meanwhile).
// around(call) must call call() once, as the calculator's run: it may arm
// an allocation injector before and disarm it after.
template <class Around>
[[nodiscard]] InProcessRun runCliInProcess(std::vector<std::string> args, std::string_view input,
                                           bool readerGone, Around&& around) {
  args.insert(args.begin(), "quarvel");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (!input.empty()) std::fwrite(input.data(), 1, input.size(), in);
  std::fflush(in);
  std::rewind(in);
  int pipeEnds[2] = {-1, -1};
  if (readerGone && ::pipe(pipeEnds) == 0) ::close(pipeEnds[0]);
  InProcessRun run;
  {
    std::fflush(stdout);
    std::fflush(stderr);
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    const detail::SwappedStream swapIn(STDIN_FILENO, ::fileno(in));
    const detail::SwappedStream swapOut(STDOUT_FILENO, readerGone ? pipeEnds[1] : ::fileno(out));
    const detail::SwappedStream swapErr(STDERR_FILENO, ::fileno(err));
    around([&] { run.status = cli::runCalculator(static_cast<int>(args.size()), argv.data()); });
    std::signal(SIGPIPE, oldPipe);
  }
  if (readerGone) ::close(pipeEnds[1]);
  run.out = detail::readBack(out);
  run.err = detail::readBack(err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return run;
}

[[nodiscard]] inline InProcessRun runCliInProcess(std::vector<std::string> args,
                                                  std::string_view input = {},
                                                  bool readerGone = false) {
  return runCliInProcess(std::move(args), input, readerGone, [](auto&& call) { call(); });
}

}  // namespace quarvel::test_support
