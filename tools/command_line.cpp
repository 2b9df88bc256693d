#include "command_line.hpp"

#include "diagnostics.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace quarvel::cli {

namespace {

// CommandInfo is what the command line and the help know of a command.
struct CommandInfo {
  Command command;
  std::string_view name;
  std::string_view usage;    // the operands, after "quarvel NAME"
  std::string_view summary;  // what it prints, in a line or three
  std::size_t fewest;        // operands it needs
  std::size_t most;          // operands it takes
};

constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

// The forms, in the order the overview shows them.
constexpr std::array kCommands = {
    CommandInfo{Command::Report, "", "[--json] [--text-api] ADDRESS[/PREFIX|/MASK] [MASK|PREFIX]",
                "the report of the network; a bare ADDRESS is a /32", 1, 2},
    CommandInfo{Command::Hosts, "hosts", "[--json] [--text-api] ADDRESS[/PREFIX|/MASK]...",
                "the hosts, one per line (a /31: both addresses, a /32: the one);\n"
                "ADDRESS MASK as two operands is one network",
                1, kAny},
    CommandInfo{Command::All, "all", "[--json] [--text-api] ADDRESS[/PREFIX|/MASK]...",
                "every address of the network, one per line", 1, kAny},
    CommandInfo{Command::Summarize, "summarize", "[--json] [--text-api] ADDRESS... | -",
                "the summary route: the leading bits every address shares;\n"
                "- reads one address per line from standard input",
                1, kAny},
    CommandInfo{Command::Aggregate, "aggregate", "[--json] [--count] [FILE...]",
                "the union of every entry as the fewest blocks, ascending;\n"
                "no FILE or -: standard input; --count: the number of addresses",
                0, kAny},
    CommandInfo{Command::Intersect, "intersect", "[--json] [--count] FILE FILE",
                "the addresses in both lists, as the fewest blocks", 2, 2},
    CommandInfo{Command::Exclude, "exclude", "[--json] [--count] FILE FILE",
                "the addresses of the first list that are not in the second", 2, 2},
    CommandInfo{Command::Range, "range", "[--json] FIRST LAST  (or FIRST-LAST)",
                "the fewest blocks covering FIRST to LAST", 1, 2},
    CommandInfo{Command::Split, "split", "[--json] BLOCK LENGTH",
                "every subnet of BLOCK of that prefix length", 2, 2},
    CommandInfo{Command::Plan, "plan", "[--json] [--p2p31] PARENT HOSTS...",
                "a block for each host count, largest first, then the free blocks;\n"
                "--p2p31: hosts counted as RFC 3021 does (a /31 for 2, a /32 for 1)",
                2, kAny},
    CommandInfo{Command::Contains, "contains", "[--json] BLOCK|FILE ADDRESS...",
                "exit 0 when every ADDRESS is in the set, 1 otherwise", 2, kAny},
    CommandInfo{Command::Grep, "grep", "[--json] [-v] [-c] BLOCK|FILE [INPUT...]",
                "the lines of INPUT (standard input by default) holding an address\n"
                "in the set (a BLOCK, or the entries of FILE); -v: the lines holding\n"
                "addresses none of which is in the set; -c: the number of lines",
                1, kAny},
    CommandInfo{Command::Check, "check", "[--json] TEXT...",
                "how each spelling (strict, lenient, inet_aton, URL) reads the text; exit 0:\n"
                "every text canonical and unambiguous, 1: a text no spelling takes, 3: a\n"
                "text ambiguous or not canonical",
                1, kAny},
    CommandInfo{Command::Info, "info", "[--json] ADDRESS|BLOCK",
                "the special-purpose registry rows holding it", 1, 1},
    CommandInfo{Command::Help, "help", "[COMMAND]", "this help, or the help of one command", 0, 1},
};

[[nodiscard]] const CommandInfo& infoOf(Command command) noexcept {
  for (const CommandInfo& info : kCommands) {
    if (info.command == command) return info;
  }
  return kCommands.front();
}

// Option is a flag of the command line and the commands that take it.
struct Option {
  std::string_view name;
  bool Invocation::*flag;
  std::uint32_t commands;  // a bit per Command
};

constexpr std::uint32_t bit(Command command) noexcept {
  return std::uint32_t{1} << static_cast<unsigned>(command);
}
constexpr std::uint32_t kEvery = ~std::uint32_t{0};
constexpr std::uint32_t kListCommands = bit(Command::Aggregate) | bit(Command::Intersect) |
                                        bit(Command::Exclude) | bit(Command::Contains) |
                                        bit(Command::Grep);
constexpr std::uint32_t kTextApiCommands =
    bit(Command::Report) | bit(Command::Hosts) | bit(Command::All) | bit(Command::Summarize);

constexpr std::array kOptions = {
    Option{"--json", &Invocation::json, kEvery & ~bit(Command::Help)},
    Option{"--help", &Invocation::help, kEvery},
    Option{"-h", &Invocation::help, kEvery},
    Option{"--text-api", &Invocation::textApi, kTextApiCommands},
    Option{"--count", &Invocation::count,
           bit(Command::Aggregate) | bit(Command::Intersect) | bit(Command::Exclude)},
    Option{"-c", &Invocation::count, bit(Command::Grep)},
    Option{"-v", &Invocation::invert, bit(Command::Grep)},
    Option{"--strict", &Invocation::strict, kListCommands},
    Option{"--skip-bad", &Invocation::skipBad, kListCommands},
    Option{"--p2p31", &Invocation::p2p31, bit(Command::Plan)},
};

[[nodiscard]] bool looksLikeOption(std::string_view arg) noexcept {
  return arg.size() > 1 && arg.front() == '-';
}

// CommandWordsAfterATarget are the commands that may follow their first
// operand, as in `quarvel 10.0.0.0/24 split 26`.
[[nodiscard]] bool mayFollowItsTarget(Command command) noexcept {
  return command == Command::Hosts || command == Command::All || command == Command::Split ||
         command == Command::Contains || command == Command::Info;
}

// pickCommand finds the command among the words that are not options.
void pickCommand(Invocation& invocation) {
  std::vector<std::string>& words = invocation.operands;
  if (words.empty()) return;
  const Command first = commandNamed(words.front());
  if (first != Command::Report) {
    invocation.command = first;
    words.erase(words.begin());
    return;
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    const Command later = commandNamed(words[i]);
    if (mayFollowItsTarget(later)) {
      invocation.command = later;
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void checkOperands(const Invocation& invocation) {
  const CommandInfo& info = infoOf(invocation.command);
  const std::size_t n = invocation.operands.size();
  const std::string name =
      info.name.empty() ? std::string("quarvel") : "quarvel " + std::string(info.name);
  if (n < info.fewest) {
    throw UsageError(n == 0
                         ? name + " needs operands: " + name + " " + std::string(info.usage)
                         : name + " needs more operands: " + name + " " + std::string(info.usage));
  }
  if (n > info.most) {
    throw UsageError("too many operands for " + name + " (from " +
                     quoted(invocation.operands[info.most]) + "): " + name + " " +
                     std::string(info.usage));
  }
}

}  // namespace

Command commandNamed(std::string_view word) noexcept {
  for (const CommandInfo& info : kCommands) {
    if (!info.name.empty() && info.name == word) return info.command;
  }
  return Command::Report;
}

Invocation parseCommandLine(int argc, const char* const* argv) {
  Invocation invocation;
  std::vector<std::string_view> flags;
  bool version = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--version") {
      version = true;
    } else if (!optionsEnded && looksLikeOption(arg) && !(arg == "-")) {
      flags.push_back(arg);
    } else {
      invocation.operands.emplace_back(arg);
    }
  }
  pickCommand(invocation);
  for (const std::string_view flag : flags) {
    const Option* known = nullptr;
    for (const Option& option : kOptions) {
      if (option.name == flag) known = &option;
    }
    if (known == nullptr) throw UsageError("unknown option " + quoted(flag));
    if ((known->commands & bit(invocation.command)) == 0) {
      const std::string_view name = infoOf(invocation.command).name;
      throw UsageError(std::string(flag) + " does not go with " +
                       (name.empty() ? std::string("the report") : "quarvel " + std::string(name)));
    }
    invocation.*(known->flag) = true;
  }
  if (version && invocation.operands.empty() && invocation.command == Command::Report) {
    invocation.command = Command::Version;
    return invocation;
  }
  if (version) throw UsageError("--version stands alone");
  if (invocation.command == Command::Help) {
    invocation.help = true;
    if (!invocation.operands.empty()) {
      const Command about = commandNamed(invocation.operands.front());
      if (about == Command::Report) {
        throw UsageError("no command " + quoted(invocation.operands.front()) +
                         "; run 'quarvel help' for the list");
      }
      invocation.command = about;
      invocation.operands.clear();
    }
    return invocation;
  }
  if (invocation.help) return invocation;
  if (invocation.command == Command::Report && invocation.operands.empty()) {
    throw UsageError("an ADDRESS is needed");
  }
  checkOperands(invocation);
  return invocation;
}

std::string helpText(Command command) {
  std::string text;
  if (command == Command::Help || command == Command::Report) {
    text +=
        "quarvel: an IPv4 subnet calculator.\n"
        "\n"
        "Usage:\n";
    for (const CommandInfo& info : kCommands) {
      text += "  quarvel ";
      if (!info.name.empty()) {
        text += info.name;
        text += ' ';
      }
      text += info.usage;
      text += '\n';
    }
    text +=
        "  quarvel --version\n"
        "\n"
        "A FILE holds one entry a line: a.b.c.d, a.b.c.d/len, a.b.c.d/m.m.m.m,\n"
        "a.b.c.d-e.f.g.h or a.b.c.d - e.f.g.h; blank lines and '#' comments are\n"
        "skipped, and a block with host bits set stands for its whole block\n"
        "(--strict refuses it). A bad entry stops the command with FILE:LINE;\n"
        "--skip-bad skips such lines with one warning. - is standard input.\n"
        "\n"
        "Options: --json prints one JSON document; --text-api reads operands as\n"
        "the library's text API does and keeps its messages. A command word may\n"
        "follow its target: quarvel 10.0.0.0/24 hosts.\n"
        "\n"
        "Examples:\n"
        "  quarvel 192.168.1.77/24\n"
        "  quarvel 10.1.2.3 255.255.240.0\n"
        "  quarvel hosts 192.168.1.0/30\n"
        "  quarvel split 10.0.0.0/24 26\n"
        "  quarvel aggregate blocklist.txt\n"
        "\n"
        "Exit status: 0 on success, 1 when the input is refused (or, for contains,\n"
        "an address is not in the set), 2 for a usage error; grep: 0 when a line\n"
        "is selected, 1 when none is, 2 on any error. 'quarvel help COMMAND' tells\n"
        "more of one command.\n";
    return text;
  }
  const CommandInfo& info = infoOf(command);
  text += "Usage: quarvel ";
  text += info.name;
  text += ' ';
  text += info.usage;
  text += "\n\n";
  text += info.summary;
  text += "\n";
  return text;
}

}  // namespace quarvel::cli
