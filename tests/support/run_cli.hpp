// Running the built calculator from a test: its arguments, what its
// standard input holds, and faults to inject (a descriptor closed, a
// directory as input, a full device as output, a memory limit); back come
// its standard output, its standard error and its exit status.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarvel::testing {

// Outcome is what one invocation of the calculator gave back. status is the
// exit status, or minus the signal that ended the program.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Faults says how the calculator's surroundings are spoilt.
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

[[nodiscard]] inline std::vector<char*> argvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(QUARVEL_CLI_PATH));
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

// runCli runs the calculator with the arguments, `input` on its standard
// input; output and errors go to temporary files, so no pipe can fill up.
[[nodiscard]] inline Outcome runCli(std::vector<std::string> args, std::string_view input = {},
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
    execv(QUARVEL_CLI_PATH, argv.data());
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

// TempDir is a directory for a test's files, removed with them at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = ::testing::TempDir() + "quarvel-cli-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    const std::string command = "rm -rf '" + path_ + "'";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }

  [[nodiscard]] const std::string& path() const noexcept { return path_; }
  // file writes text to a file of the directory and returns its path.
  [[nodiscard]] std::string file(const std::string& name, std::string_view text) const {
    const std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

 private:
  std::string path_;
};

// linesOf splits text at its newlines (a last line without one counts).
[[nodiscard]] inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// hasProgram returns whether a program is on the PATH.
[[nodiscard]] inline bool hasProgram(const std::string& name) {
  const std::string command = "command -v " + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// runShell runs a shell command and returns its standard output.
[[nodiscard]] inline std::string runShell(const std::string& command) {
  std::string text;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char block[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) text.append(block, n);
  pclose(pipe);
  return text;
}

}  // namespace quarvel::testing
