// The calculator run in this process: every allocation of a command made
// to fail in turn, and a reader that is gone before the answer is written.

#include "support/alloc_failure.hpp"
#include "support/run_cli.hpp"
#include "support/run_cli_in_process.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using test_support::InProcessRun;
using test_support::runCliInProcess;
using test_support::TempDir;

// Sweep is one command line and its standard input.
struct Sweep {
  std::vector<std::string> args;
  std::string input;
};

// failingRun runs the command with its n-th allocation failing and gives
// the injector as the run left it.
[[nodiscard]] InProcessRun failingRun(const Sweep& sweep, std::size_t n, support::Injector& seen) {
  const InProcessRun run = runCliInProcess(sweep.args, sweep.input, false, [&](auto&& call) {
    support::arm(n);
    call();
    seen = support::injector;
    support::injector.armed = false;
  });
  return run;
}

[[nodiscard]] bool isJson(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--json") return true;
  }
  return false;
}

TEST(CliInProcess, EveryAllocationFailureIsOutOfMemory) {
  QUARVEL_SKIP_UNLESS_REPLACED();
  TempDir dir;
  const std::string list = dir.file("list", "# a list\n10.0.0.0/8\n192.168.1.0 - 192.168.1.9\r\n");
  const std::string other = dir.file("other", "10.128.0.0/9\n");
  const std::string log = "a 10.1.2.3 b\n192.168.1.1\nnone here\n";
  const std::vector<Sweep> sweeps = {
      {{"192.168.1.77/24"}, ""},
      {{"--json", "10.1.2.3", "255.255.240.0"}, ""},
      {{"--field", "network", "--field", "hosts", "10.0.0.0/30"}, ""},
      {{"hosts", "10.0.0.0/30", "10.0.1.0/31"}, ""},
      {{"--json", "all", "10.0.0.0/30", "10.0.1.0/31"}, ""},
      {{"summarize", "-"}, "10.0.0.1\n10.0.0.6\n"},
      {{"--json", "summarize", "10.0.0.1", "10.0.0.6"}, ""},
      {{"aggregate", list, "10.255.0.0/16"}, ""},
      {{"--json", "aggregate", "--ranges", list}, ""},
      {{"intersect", "--json", list, other}, ""},
      {{"exclude", "--count", list, other}, ""},
      {{"diff", list, other}, ""},
      {{"diff", "--json", list, other}, ""},
      {{"range", "--json", "10.0.0.1", "-", "10.0.0.6"}, ""},
      {{"split", "--json", "10.0.0.0/24", "26"}, ""},
      {{"plan", "10.0.0.0/24", "10"}, ""},
      {{"plan", "--json", "10.0.0.0/24", "100", "20", "1"}, ""},
      {{"contains", list, "10.0.0.1", "192.168.1.10"}, ""},
      {{"contains", "--json", list, "10.0.0.1"}, ""},
      {{"grep", list}, log},
      {{"grep", "--json", "-e", "10.0.0.0/8", "-f", list}, log},
      {{"grep", "-c", "-v", list}, log},
      {{"check", "010.1.1.1", "10.1.1.1"}, ""},
      {{"check", "--json", "0x7f.1"}, ""},
      {{"info", "10.0.0.0/7"}, ""},
      {{"info", "--json", "192.0.0.9"}, ""},
      {{"agregate"}, ""},
  };
  for (const Sweep& sweep : sweeps) {
    SCOPED_TRACE(::testing::PrintToString(sweep.args));
    const InProcessRun good = runCliInProcess(sweep.args, sweep.input);
    // A command whose answer is its status keeps 1 for an answer, so its
    // failures are 2, from the first allocation on; every other failure is
    // 1 (out of memory is no usage error, even where the line has one).
    const std::string command = sweep.args.front() == "--json" ? sweep.args[1] : sweep.args.front();
    const bool answers = command == "contains" || command == "grep" || command == "diff";
    const int failure = answers ? 2 : 1;
    std::size_t n = 1;
    for (;; ++n) {
      support::Injector seen;
      const InProcessRun run = failingRun(sweep, n, seen);
      SCOPED_TRACE("allocation " + std::to_string(n));
      // Some failures are worked around (a sort without its buffer, a
      // shrink_to_fit that keeps the memory): the answer is then the same.
      const bool same = run.status == good.status && run.out == good.out && run.err == good.err;
      if (seen.count < n) {
        ASSERT_TRUE(same) << run.err;
        break;
      }
      if (same) continue;
      ASSERT_EQ(run.status, failure) << run.err;
      ASSERT_EQ(run.err, "quarvel: out of memory\n");
      // Text may stop midway; a JSON document is whole or absent.
      if (isJson(sweep.args)) {
        ASSERT_EQ(run.out, "");
      } else {
        ASSERT_EQ(good.out.substr(0, run.out.size()), run.out);
      }
    }
    EXPECT_GT(n, 2U) << "the command allocated nothing";
  }
}

// The reader is gone before a word is written: a command whose status is
// its answer keeps it; any other ends quietly with 0.
TEST(CliInProcess, AClosedReaderKeepsTheAnswersStatus) {
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
  } table[] = {
      {{"contains", "10.0.0.0/8", "1.1.1.1"}, "", 1},
      {{"contains", "10.0.0.0/8", "10.1.1.1"}, "", 0},
      {{"contains", "--json", "10.0.0.0/8", "1.1.1.1"}, "", 1},
      {{"check", "010.1.1.1"}, "", 3},
      {{"check", "--json", "x"}, "", 1},
      {{"check", "10.1.1.1"}, "", 0},
      {{"grep", "-c", "10.0.0.0/8"}, "1.1.1.1\n", 1},
      {{"grep", "-c", "10.0.0.0/8"}, "10.1.1.1\n", 0},
      {{"grep", "10.0.0.0/8"}, "10.1.1.1\n", 0},
      {{"grep", "--json", "10.0.0.0/8"}, "1.1.1.1\n", 1},
      {{"diff", "10.0.0.0/8", "10.0.0.0/9"}, "", 1},
      {{"10.0.0.0/30", "hosts"}, "", 0},
      {{"split", "10.0.0.0/8", "32"}, "", 0},  // more than a buffer, mid-listing
  };
  for (const auto& row : table) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const InProcessRun run = runCliInProcess(row.args, row.input, true);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
}  // namespace quarvel
