// The calculator's examples in its manual (docs/cli.md) and in the README,
// run: every "$ command" line of a document is run by the shell, in order and
// in one scratch directory per document, with the built calculator first on
// the PATH, and what it prints (standard output and error together) must be
// the lines the document shows after it.

#include "support/run_cli.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using test_support::runShell;
using test_support::TempDir;

// Example is one command of the README and the output it shows.
struct Example {
  std::string command;
  std::string output;
};

[[nodiscard]] std::string readDocument(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// examplesOf returns the commands of the document's code blocks that show a
// shell session: each "$ " line, with the lines after it up to the next
// command or the end of the block.
[[nodiscard]] std::vector<Example> examplesOf(const std::string& document) {
  std::vector<Example> examples;
  std::istringstream in(document);
  bool inBlock = false;
  bool inExample = false;  // whether the lines belong to the last command
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("```")) {
      inBlock = !inBlock;
      inExample = false;
      continue;
    }
    if (!inBlock) continue;
    if (line.starts_with("$ ")) {
      examples.push_back({line.substr(2), ""});
      inExample = true;
    } else if (inExample) {
      examples.back().output += line + "\n";
    }
  }
  return examples;
}

// expectEveryExampleShowsWhatItPrints runs the examples in order in one
// scratch directory, so that a later one may read the files an earlier made.
void expectEveryExampleShowsWhatItPrints(const std::vector<Example>& examples) {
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

TEST(CliReadme, EveryExampleOfTheManualShowsWhatItPrints) {
  const std::vector<Example> examples = examplesOf(readDocument(QUARVEL_CLI_MANUAL_PATH));
  ASSERT_GT(examples.size(), 20u) << "the calculator's manual is not at " QUARVEL_CLI_MANUAL_PATH;
  expectEveryExampleShowsWhatItPrints(examples);
}

TEST(CliReadme, EveryExampleOfTheReadmeShowsWhatItPrints) {
  const std::vector<Example> examples = examplesOf(readDocument(QUARVEL_README_PATH));
  ASSERT_GE(examples.size(), 5u) << "the README's calculator examples are gone";
  expectEveryExampleShowsWhatItPrints(examples);
}

}  // namespace
}  // namespace quarvel
