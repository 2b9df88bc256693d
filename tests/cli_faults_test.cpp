// Tests of the calculator under faults: its input unreadable, its output
// full, memory short, a line without end. A fault always ends with a
// message and a failing status, never with a quiet wrong answer.

#include "support/run_cli.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using test_support::Faults;
using test_support::Outcome;
using test_support::runCli;
using test_support::TempDir;

// The commands that read standard input.
const std::vector<std::vector<std::string>> kReaders = {
    {"summarize", "-"},
    {"aggregate"},
    {"aggregate", "--count", "-"},
    {"grep", "10.0.0.0/8"},
    {"--text-api", "summarize", "-"},
};

TEST(CliFaults, AReadErrorIsNeverTheEndOfTheInput) {
  Faults directory;
  directory.stdinPath = "/";
  Faults closed;
  closed.closeStdin = true;
  for (const std::vector<std::string>& args : kReaders) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const Outcome fromDirectory = runCli(args, {}, directory);
    const Outcome fromNothing = runCli(args, {}, closed);
    const int wanted = args.front() == "grep" ? 2 : 1;  // grep keeps 1 for "nothing found"
    EXPECT_EQ(fromDirectory.status, wanted);
    EXPECT_EQ(fromNothing.status, wanted);
    EXPECT_EQ(fromDirectory.out, "");
    EXPECT_EQ(fromNothing.out, "");
    EXPECT_EQ(fromDirectory.err, "quarvel: cannot read stdin: Is a directory\n");
    EXPECT_EQ(fromNothing.err, "quarvel: cannot read stdin: Bad file descriptor\n");
  }
  // A list file that is a directory, or missing.
  const Outcome listDirectory = runCli({"aggregate", "/"});
  EXPECT_EQ(listDirectory.status, 1);
  EXPECT_EQ(listDirectory.err, "quarvel: cannot read /: Is a directory\n");
  // Reading the start of one's own memory fails with EIO: a device error.
  if (access("/proc/self/mem", R_OK) == 0) {
    const Outcome deviceError = runCli({"aggregate", "/proc/self/mem"});
    EXPECT_EQ(deviceError.status, 1);
    EXPECT_EQ(deviceError.err, "quarvel: cannot read /proc/self/mem: Input/output error\n");
    EXPECT_EQ(runCli({"grep", "/proc/self/mem", "/dev/null"}).status, 2);
    EXPECT_EQ(runCli({"grep", "10.0.0.0/8", "/proc/self/mem"}).err,
              "quarvel: cannot read /proc/self/mem: Input/output error\n");
  }
  const Outcome missing = runCli({"aggregate", "/nonexistent/list"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "quarvel: cannot open \"/nonexistent/list\": No such file or directory\n");
}

// A line over 64 KiB is refused with its number, wherever it comes.
TEST(CliFaults, ALineTooLongIsRefusedWithItsNumber) {
  const std::string longLine(std::size_t{64} * 1024 + 1, '1');
  const std::string justFits(std::size_t{64} * 1024, ' ');  // blanks around an entry are fine
  TempDir dir;
  const std::string list = dir.file("list", "10.0.0.1\n" + longLine + "\n");
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string wantErr;
  } table[] = {
      {{"summarize", "-"},
       "10.0.0.1\n10.0.0.2\n" + longLine,
       "stdin:3: "},  // no newline at the end
      {{"aggregate"}, longLine + "\n", "stdin:1: "},
      {{"aggregate", list}, "", list + ":2: "},
      {{"grep", list, "-"}, "", list + ":2: "},
  };
  for (const auto& row : table) {
    const Outcome run = runCli(row.args, row.input);
    SCOPED_TRACE(row.wantErr);
    EXPECT_EQ(run.status, row.args.front() == "grep" ? 2 : 1);
    EXPECT_EQ(run.err,
              "quarvel: " + row.wantErr + "line longer than 64 KiB; no entry is that long\n");
  }
  const Outcome fits = runCli({"aggregate"}, justFits + "10.0.0.1" + "\n10.0.0.2\n");
  EXPECT_EQ(fits.status, 1);  // 64 KiB of blanks and an address is one byte too many
  const Outcome ok = runCli({"aggregate"}, std::string(64 * 1024 - 8, ' ') + "10.0.0.1\n10.0.0.2");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "10.0.0.1/32\n10.0.0.2/32\n");
}

// The line ending is not part of the line: a CRLF line as long as the
// longest LF line is read, in the middle and at the end of the input; one
// byte more is refused, with or without a last newline.
TEST(CliFaults, TheLimitCountsTheLineWithoutItsEnding) {
  const std::string blanks(std::size_t{64} * 1024 - 8, ' ');
  const std::string longest = blanks + "10.0.0.1";
  for (const std::string& input :
       {longest + "\r\n10.0.0.2\r\n", longest + "\r\n", longest + "\r", longest}) {
    const Outcome run = runCli({"aggregate"}, input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, 12), "10.0.0.1/32\n");
  }
  for (const std::string& input : {" " + longest + "\r\n", " " + longest}) {
    const Outcome run = runCli({"aggregate"}, input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quarvel: stdin:1: line longer than 64 KiB; no entry is that long\n");
  }
}

// grep reads a log line of any length, as grepcidr does, and prints it whole.
TEST(CliFaults, GrepReadsLinesOfAnyLength) {
  const std::string filler(std::size_t{3} << 20U, 'x');  // longer than any read block
  const std::string wanted = filler + " 10.1.2.3 " + filler;
  const std::string input =
      "a 10.0.0.1\n" + std::string(70'000, '1') + "\n" + wanted + "\n" + filler + "\nz 10.9.9.9";
  const Outcome lines = runCli({"grep", "10.0.0.0/8"}, input);
  EXPECT_EQ(lines.status, 0) << lines.err;
  EXPECT_EQ(lines.out, "a 10.0.0.1\n" + wanted + "\nz 10.9.9.9\n");
  EXPECT_EQ(runCli({"grep", "-c", "10.0.0.0/8"}, input).out, "3\n");
  EXPECT_EQ(runCli({"grep", "-c", "10.0.0.0/8"}, filler + filler + "10.0.0.1").out, "1\n");
  const Outcome none = runCli({"grep", "10.0.0.0/8"}, filler + "\n" + std::string(70'000, '1'));
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Out of memory is told, from a buffer that needs no memory, and is a failure.
TEST(CliFaults, OutOfMemoryIsToldAndFails) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
  std::mt19937 random(77);
  std::string input;
  for (int i = 0; i < 1'500'000; ++i) {
    const auto value = static_cast<std::uint32_t>(random());
    input += std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 255) + "." +
             std::to_string((value >> 8) & 255) + "." + std::to_string(value & 255) + "\n";
  }
  Faults tight;
  tight.addressSpace = rlim_t{16} << 20U;
  // The limit leaves room to start and to answer a small question...
  const Outcome small = runCli({"aggregate", "--count"}, "10.0.0.1\n", tight);
  ASSERT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(small.out, "1\n");
  // ...but not to hold a million and a half addresses.
  const Outcome big = runCli({"aggregate", "--count"}, input, tight);
  EXPECT_EQ(big.status, 1);
  EXPECT_EQ(big.err, "quarvel: out of memory\n");
  EXPECT_EQ(big.out, "");
  const Outcome grep = runCli({"grep", "-", "/dev/null"}, input, tight);  // the set from stdin
  EXPECT_EQ(grep.status, 2);
  EXPECT_EQ(grep.err, "quarvel: out of memory\n");
}

}  // namespace
}  // namespace quarvel
