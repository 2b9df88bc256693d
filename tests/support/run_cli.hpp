// Running the built calculator from a test: its arguments, what its
// standard input holds, and faults to inject (a descriptor closed, a
// directory as input, a full device as output, a memory limit); back come
// its standard output, its standard error and its exit status.
#pragma once

#include <gtest/gtest.h>

#include "support/run_process.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvel::test_support {

// cliCommand puts the calculator before its arguments.
[[nodiscard]] inline std::vector<std::string> cliCommand(std::vector<std::string> args) {
  args.insert(args.begin(), QUARVEL_CLI_PATH);
  return args;
}

// runCli runs the calculator with the arguments, `input` on its standard
// input, its surroundings spoilt by the faults.
[[nodiscard]] inline Outcome runCli(std::vector<std::string> args, std::string_view input = {},
                                    const Faults& faults = {}) {
  return runProcess(cliCommand(std::move(args)), input, faults);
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

}  // namespace quarvel::test_support
