// fuzz_cli: the calculator in-process on an arbitrary command line and an
// arbitrary file. The input is the arguments, one a line, up to a line
// "==", then the file's bytes, which are standard input too and the file
// "@F" names; argument lines starting with "# " are comments. Every run
// must end in an exit status the calculator gives (0 to 3), with every
// message on standard error in the calculator's form, nothing printed for
// a usage error, and under --json either no output or one whole document.
// A path that exists stands in for no file: the run reads only its own.
#include "support/run_cli_in_process.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"

namespace {

using quarvel::fuzz::fail;
using quarvel::fuzz::printable;

constexpr std::size_t kMostArguments = 16;
constexpr std::size_t kLongestArgument = 256;

// Setup bounds what one run may write (a listing of a /0 stops at the
// limit with an error, as on a full disk) and keeps one file for "@F".
struct Setup {
  std::string file;
  Setup() {
    const rlimit limit{std::size_t{8} << 20U, std::size_t{8} << 20U};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    char pattern[] = "/tmp/fuzz_cli-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    file = pattern;
  }
};

[[nodiscard]] bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// has returns whether word is among the arguments; an option counts only
// before "--", which ends them.
[[nodiscard]] bool has(const std::vector<std::string>& args, std::string_view word) {
  const auto end = word.starts_with('-') ? std::find(args.begin(), args.end(), "--") : args.end();
  return std::find(args.begin(), end, word) != end;
}

[[nodiscard]] std::string shown(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += " \"" + printable(arg) + "\"";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Setup setup;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  std::size_t at = 0;
  std::string_view bytes;
  while (at <= input.size()) {
    const std::size_t end = std::min(input.find('\n', at), input.size());
    const std::string_view line = input.substr(at, end - at);
    at = end + 1;
    if (line == "==") {
      bytes = at <= input.size() ? input.substr(at) : std::string_view{};
      break;
    }
    if (line.starts_with("# ")) continue;
    if (args.size() == kMostArguments || line.size() > kLongestArgument) return 0;
    // An argument ends at a NUL, as in argv.
    std::string arg(line.substr(0, line.find('\0')));
    if (arg == "@F") {
      arg = setup.file;
    } else if (arg != "-" && exists(arg)) {
      arg = "no-such-file";  // never read the machine's own files
    }
    args.push_back(std::move(arg));
  }
  if (std::FILE* file = std::fopen(setup.file.c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  const quarvel::test_support::InProcessRun run =
      quarvel::test_support::runCliInProcess(args, bytes);
  const std::string where = " for" + shown(args);
  if (run.status < 0 || run.status > 3) fail("status " + std::to_string(run.status) + where);
  if (run.status == 3 && !has(args, "check")) fail("status 3 from no check" + where);
  std::size_t line = 0;
  while (line < run.err.size()) {
    if (run.err.compare(line, 9, "quarvel: ") != 0) {
      fail("a message not in the calculator's form" + where, run.err);
    }
    line = run.err.find('\n', line);
    if (line == std::string::npos) fail("a message without its newline" + where, run.err);
    ++line;
  }
  // The hint is a line of its own, the last: a quoted operand cannot fake
  // one, since quoting escapes every newline.
  const bool usage =
      std::string_view(run.err).ends_with("\nquarvel: run 'quarvel --help' for usage\n");
  if (usage && (run.status != 2 || !run.out.empty())) fail("a usage error with output" + where);
  const bool writeFailed = run.err.find("cannot write the output") != std::string::npos;
  const bool text =
      has(args, "--help") || has(args, "-h") || has(args, "help") || has(args, "--version");
  if (has(args, "--json") && !usage && !writeFailed && !text && !run.out.empty() &&
      !nlohmann::json::accept(run.out)) {
    fail("half a JSON document" + where, run.out.substr(0, 400));
  }
  return 0;
}
