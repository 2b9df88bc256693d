// The calculator's command line: which command, its operands and its options.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarvel::cli {

enum class Command {
  Report,
  Hosts,
  All,
  Summarize,
  Aggregate,
  Intersect,
  Exclude,
  Range,
  Split,
  Plan,
  Contains,
  Grep,
  Check,
  Info,
  Help,
  Version,
};

// Invocation is a command line read: the command, its operands in order and
// the options given.
struct Invocation {
  Command command = Command::Report;
  std::vector<std::string> operands;
  bool json = false;     // --json: one JSON document
  bool count = false;    // --count (set commands), -c (grep)
  bool strict = false;   // --strict: a block with host bits set is refused
  bool skipBad = false;  // --skip-bad: bad entries are skipped and counted
  bool p2p31 = false;    // --p2p31: a /31 for a point-to-point link of 2 hosts
  bool invert = false;   // -v (grep)
  bool textApi = false;  // --text-api: operands and messages of the text API
  bool help = false;     // --help, -h, or the command "help"
};

// parseCommandLine reads argv. Options may come before or after the
// command; "--" ends them. A command word after a target, as in
// `quarvel 10.0.0.0/24 hosts`, is the command for that target. Throws
// UsageError for an unknown option, an option the command does not take,
// or operands the command cannot take.
[[nodiscard]] Invocation parseCommandLine(int argc, const char* const* argv);

// helpText returns the help of a command, or of the whole calculator for
// Command::Help and Command::Report.
[[nodiscard]] std::string helpText(Command command);

// commandNamed returns the command a word names, or Command::Report when it
// names none.
[[nodiscard]] Command commandNamed(std::string_view word) noexcept;

}  // namespace quarvel::cli
