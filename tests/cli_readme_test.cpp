// The README's calculator examples, run: every "$ command" line of the
// calculator section is run by the shell, in order and in one scratch
// directory, with the built calculator first on the PATH, and what it
// prints (standard output and error together) must be the lines the README
// shows after it.

#include "support/run_cli.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using testing::runShell;
using testing::TempDir;

// Example is one command of the README and the output it shows.
struct Example {
  std::string command;
  std::string output;
};

[[nodiscard]] std::string readmeSection(const std::string& heading) {
  std::ifstream in(QUARVEL_README_PATH);
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const std::size_t start = readme.find("\n" + heading + "\n");
  if (start == std::string::npos) return {};
  const std::size_t end = readme.find("\n## ", start + 1);
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// examplesOf returns the commands of the section's code blocks that show a
// shell session: each "$ " line, with the lines after it up to the next
// command or the end of the block.
[[nodiscard]] std::vector<Example> examplesOf(const std::string& section) {
  std::vector<Example> examples;
  std::istringstream in(section);
  bool inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("```")) {
      inBlock = !inBlock;
      continue;
    }
    if (!inBlock) continue;
    if (line.starts_with("$ ")) {
      examples.push_back({line.substr(2), ""});
    } else if (!examples.empty() && inBlock) {
      examples.back().output += line + "\n";
    }
  }
  return examples;
}

TEST(CliReadme, EveryCalculatorExampleShowsWhatItPrints) {
  const std::vector<Example> examples = examplesOf(readmeSection("## The calculator"));
  ASSERT_GT(examples.size(), 20u) << "the README's calculator section is not where it was";
  TempDir dir;
  std::string cli = QUARVEL_CLI_PATH;
  const std::string bin = cli.substr(0, cli.rfind('/'));
  for (const Example& example : examples) {
    SCOPED_TRACE(example.command);
    const std::string script = "cd '" + dir.path() + "' && PATH='" + bin + "':\"$PATH\" && { " +
                               example.command + "\n} 2>&1";
    EXPECT_EQ(runShell(script), example.output);
  }
}

}  // namespace
}  // namespace quarvel
