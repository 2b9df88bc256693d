// Runs a program to completion for a test: its standard input from a
// string, its output and errors caught in temporary files (so no pipe can
// fill up), its exit status returned. Faults spoil the program's
// surroundings: a descriptor closed, a directory as input, a full device as
// output, a memory limit.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarvel::test_support {

// Outcome is what one run of a program gave back. status is the exit
// status, or minus the signal that ended the program.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Faults says how the program's surroundings are spoilt.
struct Faults {
  std::optional<std::string> stdinPath;   // opened as standard input instead of the text
  std::optional<std::string> stdoutPath;  // opened for writing as standard output
  bool closeStdin = false;
  bool closeStdout = false;
  std::optional<rlim_t> addressSpace;  // bytes of address space allowed
};

[[nodiscard]] inline int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return -WTERMSIG(waitStatus);
  return -1000;
}

[[nodiscard]] inline std::string contentsOf(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char block[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
  return text;
}

// argvOf points at each argument, null-terminated, for exec; the arguments
// must outlive it.
[[nodiscard]] inline std::vector<char*> argvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

// runProcess runs args[0] (looked up on PATH unless it holds a slash) with
// the other arguments, `input` on its standard input. Exit status 127 means
// it could not be started.
[[nodiscard]] inline Outcome runProcess(std::vector<std::string> args, std::string_view input = {},
                                        const Faults& faults = {}) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (in == nullptr || out == nullptr || err == nullptr) {
    ADD_FAILURE() << "no temporary file";
    return {};
  }
  if (!input.empty()) std::fwrite(input.data(), 1, input.size(), in);
  std::fflush(in);
  std::rewind(in);
  std::vector<char*> argv = argvOf(args);
  const pid_t pid = fork();
  if (pid == 0) {
    if (faults.stdinPath) {
      const int fd = open(faults.stdinPath->c_str(), O_RDONLY);
      dup2(fd, STDIN_FILENO);
    } else {
      dup2(fileno(in), STDIN_FILENO);
    }
    if (faults.closeStdin) close(STDIN_FILENO);
    if (faults.stdoutPath) {
      const int fd = open(faults.stdoutPath->c_str(), O_WRONLY);
      dup2(fd, STDOUT_FILENO);
    } else {
      dup2(fileno(out), STDOUT_FILENO);
    }
    dup2(fileno(err), STDERR_FILENO);
    if (faults.closeStdout) close(STDOUT_FILENO);
    if (faults.addressSpace) {
      const rlimit limit{*faults.addressSpace, *faults.addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int waitStatus = 0;
  while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  Outcome run{statusOf(waitStatus), contentsOf(out), contentsOf(err)};
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return run;
}

}  // namespace quarvel::test_support
