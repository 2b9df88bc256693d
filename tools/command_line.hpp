// The calculator's command line: which command, its operands and its
// options, and the one table that says, for each command, what it takes,
// how it runs and what its exit statuses mean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::cli {

class Output;

enum class Command {
  report,
  hosts,
  all,
  summarize,
  aggregate,
  intersect,
  exclude,
  diff,
  range,
  split,
  plan,
  contains,
  grep,
  check,
  info,
  help,
  version,
};

// Invocation is a command line read: the command, its operands in order and
// the options given.
struct Invocation {
  Command command = Command::report;
  std::vector<std::string> operands;
  bool json = false;                  // --json: one JSON document
  bool count = false;                 // --count (set commands), -c (grep)
  bool strict = false;                // --strict: a block with host bits set is refused
  bool skipBad = false;               // --skip-bad: bad entries are skipped and counted
  bool p2p31 = false;                 // --p2p31: a /31 for a point-to-point link of 2 hosts
  bool invert = false;                // -v (grep)
  bool textApi = false;               // --text-api: operands and messages of the text API
  bool ranges = false;                // --ranges: first-last lines instead of blocks
  bool help = false;                  // --help, -h, or the command "help"
  std::vector<std::string> fields;    // --field NAME, in order
  std::vector<std::string> patterns;  // grep -e BLOCK
  std::vector<std::string> files;     // grep -f FILE
};

// Each option a command may take is a bit of CommandRow::options.
enum OptionBit : std::uint32_t {
  kJsonOption = 1U << 0U,
  kTextApiOption = 1U << 1U,
  kCountOption = 1U << 2U,  // --count
  kGrepOptions = 1U << 3U,  // -c, -v, -e, -f
  kListOptions = 1U << 4U,  // --strict, --skip-bad
  kP2p31Option = 1U << 5U,
  kRangesOption = 1U << 6U,
  kFieldOption = 1U << 7U,
};

// CommandRow is all the calculator knows of a command: its word, how it is
// called and run, and what its failures exit with.
struct CommandRow {
  Command command;
  std::string_view name;     // empty for the report
  std::string_view usage;    // the operands, after "quarvel NAME"
  std::string_view summary;  // what it prints, in a line or three
  std::size_t fewest;        // operands it needs
  std::size_t most;          // operands it takes
  std::uint32_t options;     // OptionBit values
  bool followsTarget;        // may come after its first operand: quarvel 10.0.0.0/24 hosts
  // A failure's status, and whether the status is the answer (so a reader
  // that closes early does not turn it into 0).
  int failure;
  bool statusIsAnswer;
  int (*run)(const Invocation&, Output&);
};

// rowOf returns the row of a command.
[[nodiscard]] const CommandRow& rowOf(Command command) noexcept;

// parseCommandLine reads argv. Options may come before or after the
// command; "--" ends them. A command word after a target, as in
// `quarvel 10.0.0.0/24 hosts`, is the command for that target. Throws
// UsageError for an unknown option, an option the command does not take,
// a word that names no command and cannot be an address, or operands the
// command cannot take.
[[nodiscard]] Invocation parseCommandLine(int argc, const char* const* argv);

// commandOfArguments returns the command argv names, as parseCommandLine
// would find it, without allocating: the status of a failure is known
// before the command line is read.
[[nodiscard]] Command commandOfArguments(int argc, const char* const* argv) noexcept;

// helpText returns the help of a command, or of the whole calculator for
// Command::help and Command::report.
[[nodiscard]] std::string helpText(Command command);

// commandNamed returns the command a word names, or Command::report when it
// names none.
[[nodiscard]] Command commandNamed(std::string_view word) noexcept;

// nearestCommand returns the command word closest to a mistyped one, or ""
// when none is close.
[[nodiscard]] std::string_view nearestCommand(std::string_view word) noexcept;

}  // namespace quarvel::cli
