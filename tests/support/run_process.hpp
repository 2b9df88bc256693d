// Runs a program to completion for a test: its standard input from a
// string, its output and errors caught in temporary files (so no pipe can
// fill up), its exit status returned.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::test {

struct ProcessOutcome {
  int status = -1;  // the exit status, or minus the signal that ended it
  std::string out;
  std::string err;
};

inline std::string contentsOf(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char block[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
  return text;
}

// runProcess runs args[0] (looked up on PATH) with the other arguments.
// Exit status 127 means it could not be started.
inline ProcessOutcome runProcess(std::vector<std::string> args, std::string_view input = {}) {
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
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(in), STDIN_FILENO);
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int waitStatus = 0;
  while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  ProcessOutcome outcome;
  if (WIFEXITED(waitStatus)) outcome.status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) outcome.status = -WTERMSIG(waitStatus);
  outcome.out = contentsOf(out);
  outcome.err = contentsOf(err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return outcome;
}

}  // namespace quarvel::test
