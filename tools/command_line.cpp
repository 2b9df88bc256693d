/*
 * Turns argv into an Invocation and holds the table of commands that parsing, help and exit
 * statuses are all read from. parseCommandLine first sorts the arguments into operands and
 * options, then picks the command among the operands, and only then checks the options and the
 * operand count against that command's row, so options may stand before the command word.
 * commandOfArguments repeats the choice of command without allocating, for use after a failure.
 * The two walks over argv must agree on what counts as a word, or a failure would exit with
 * another command's status.
 */
#include "command_line.hpp"

#include "commands.hpp"
#include "diagnostics.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace quarvel::cli {

namespace {

// Serves as "no upper limit" in the rows, since no operand count exceeds it, and as "infinitely
// far" in the search for the nearest command.
constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
constexpr int kRefused = 1;  // the input was refused, or reading or writing failed
constexpr int kTrouble = 2;  // for commands whose 1 is an answer, as grep's "no line"

// What aggregate, intersect, exclude and diff have in common. kRangesOption is added row by row
// because diff does not take --ranges.
constexpr std::uint32_t kSetOptions = kJsonOption | kCountOption | kListOptions;

// Declared here because kRows below stores the addresses of both functions.
int runHelp(const Invocation& invocation, Output& out);
int runVersion(const Invocation& invocation, Output& out);

// The commands, in the order the overview shows them.
constexpr std::array kRows = {
    CommandRow{Command::report, "", "[--json] [--text-api] ADDRESS[/PREFIX|/MASK] [MASK|PREFIX]",
               "the report of the network, IPv4 or IPv6; a bare ADDRESS is a /32 (/128);\n"
               "--field NAME prints that value alone (network, broadcast, netmask, prefix,\n"
               "first, last, next, hosts, addresses, wildcard, space, reverse), one a line\n"
               "in the order given",
               1, 2, kJsonOption | kTextApiOption | kFieldOption, false, kRefused, false,
               runReport},
    CommandRow{Command::hosts, "hosts", "[--json] [--text-api] ADDRESS[/PREFIX|/MASK]...",
               "the hosts, one per line (a /31: both addresses, a /32: the one; IPv6:\n"
               "every address); ADDRESS MASK as two operands is one network",
               1, kAny, kJsonOption | kTextApiOption, true, kRefused, false, runListing},
    CommandRow{Command::all, "all", "[--json] [--text-api] ADDRESS[/PREFIX|/MASK]...",
               "every address of the network, one per line", 1, kAny, kJsonOption | kTextApiOption,
               true, kRefused, false, runListing},
    CommandRow{Command::summarize, "summarize", "[--json] [--text-api] ADDRESS... | -",
               "the summary route: the leading bits every address shares;\n"
               "- reads one address per line from standard input",
               1, kAny, kJsonOption | kTextApiOption, false, kRefused, false, runSummarize},
    CommandRow{Command::aggregate, "aggregate", "[--json] [--count] [--ranges] [SET...]",
               "the union of every entry as the fewest blocks, ascending;\n"
               "no SET or -: standard input; --count: the number of addresses",
               0, kAny, kSetOptions | kRangesOption, false, kRefused, false, runSetAlgebra},
    CommandRow{Command::intersect, "intersect", "[--json] [--count] [--ranges] SET SET",
               "the addresses in both sets, as the fewest blocks", 2, 2,
               kSetOptions | kRangesOption, false, kRefused, false, runSetAlgebra},
    CommandRow{Command::exclude, "exclude", "[--json] [--count] [--ranges] SET SET",
               "the addresses of the first set that are not in the second", 2, 2,
               kSetOptions | kRangesOption, false, kRefused, false, runSetAlgebra},
    CommandRow{Command::diff, "diff", "[--json] [--count] SET SET",
               "the addresses in exactly one of the sets, as first-last lines marked\n"
               "< (only in the first) or > (only in the second); --count: how many",
               2, 2, kSetOptions, false, kTrouble, true, runDiff},
    CommandRow{Command::range, "range", "[--json] [--ranges] FIRST LAST  (or FIRST-LAST)",
               "the fewest blocks covering FIRST to LAST", 1, 3, kJsonOption | kRangesOption, false,
               kRefused, false, runRange},
    CommandRow{Command::split, "split", "[--json] BLOCK LENGTH",
               "every subnet of BLOCK of that prefix length", 2, 2, kJsonOption, true, kRefused,
               false, runSplit},
    CommandRow{Command::plan, "plan", "[--json] [--p2p31] PARENT HOSTS...",
               "a block for each host count, largest first, then the free blocks;\n"
               "--p2p31: hosts counted as RFC 3021 does (a /31 for 2, a /32 for 1);\n"
               "in an IPv6 block every address is a host",
               2, kAny, kJsonOption | kP2p31Option, false, kRefused, false, runPlan},
    CommandRow{Command::contains, "contains", "[--json] SET ADDRESS...",
               "exit 0 when every ADDRESS is in the set, 1 when one is not, 2 on an error", 2, kAny,
               kJsonOption | kListOptions, true, kTrouble, true, runContains},
    CommandRow{Command::grep, "grep",
               "[--json] [-v] [-c] [-e BLOCK]... [-f FILE]... [SET] [INPUT...]",
               "the lines of INPUT (standard input by default) holding an address\n"
               "in the set (SET, each -e BLOCK and the entries of each -f FILE);\n"
               "-v: the lines holding addresses none of which is in the set;\n"
               "-c: the number of lines",
               1, kAny, kJsonOption | kListOptions | kGrepOptions, false, kTrouble, true, runGrep},
    CommandRow{Command::check, "check", "[--json] TEXT...",
               "how each spelling (strict, lenient, inet_aton, URL) reads the text, or\n"
               "for IPv6 (a text with ':' or '[') the library, inet_pton and a URL, and\n"
               "the IPv4 address it carries; exit 0: every text canonical and unambiguous,\n"
               "1: a text no spelling takes, 3: a text ambiguous or not canonical",
               1, kAny, kJsonOption, false, kRefused, true, runCheck},
    CommandRow{Command::info, "info", "[--json] ADDRESS|BLOCK",
               "the special-purpose registry rows holding it, or those a block overlaps", 1, 1,
               kJsonOption, true, kRefused, false, runInfo},
    CommandRow{Command::help, "help", "[COMMAND]", "this help, or the help of one command", 0, 1, 0,
               false, kRefused, false, runHelp},
    CommandRow{Command::version, "--version", "", "the version", 0, 0, 0, false, kRefused, false,
               runVersion},
};

// By now invocation.command is the command asked about, not help itself: parseCommandLine puts the
// topic there and sets the help flag, by which the caller chooses this function.
int runHelp(const Invocation& invocation, Output& out) {
  out.write(helpText(invocation.command));
  return 0;
}

int runVersion(const Invocation& /*invocation*/, Output& out) {
  // The text is joined by the preprocessor's neighbouring-literal rule, so QUARVEL_VERSION must be
  // defined as a string literal.
  out.line("quarvel " QUARVEL_VERSION);
  return 0;
}

// Option is a flag of the command line, the bit of the commands that take
// it, and where it goes: a flag or, for an option with a value, a list.
struct Option {
  std::string_view name;
  OptionBit bit;
  // In each entry of kOptions exactly one of flag and list is set. A non-null list is also what
  // marks an option as taking a value, so an entry with neither would be treated as a flag and
  // write through a null member pointer.
  bool Invocation::*flag;
  std::vector<std::string> Invocation::*list;
};

// -c and --count set the same member under different bits: grep takes -c but not --count, and the
// set commands the other way round.
constexpr std::array kOptions = {
    Option{"--json", kJsonOption, &Invocation::json, nullptr},
    Option{"--text-api", kTextApiOption, &Invocation::textApi, nullptr},
    Option{"--count", kCountOption, &Invocation::count, nullptr},
    Option{"-c", kGrepOptions, &Invocation::count, nullptr},
    Option{"-v", kGrepOptions, &Invocation::invert, nullptr},
    Option{"-e", kGrepOptions, nullptr, &Invocation::patterns},
    Option{"-f", kGrepOptions, nullptr, &Invocation::files},
    Option{"--strict", kListOptions, &Invocation::strict, nullptr},
    Option{"--skip-bad", kListOptions, &Invocation::skipBad, nullptr},
    Option{"--p2p31", kP2p31Option, &Invocation::p2p31, nullptr},
    Option{"--ranges", kRangesOption, &Invocation::ranges, nullptr},
    Option{"--field", kFieldOption, nullptr, &Invocation::fields},
};

// Names are compared whole, so "-vc" or "--field=hosts" matches nothing. The result points into
// kOptions and stays valid for the whole run; null means that no such option exists.
[[nodiscard]] const Option* optionNamed(std::string_view name) noexcept {
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// A lone "-" is an operand, standard input, hence the test for more than one character. "--" would
// pass here, so callers must test for it first.
[[nodiscard]] bool looksLikeOption(std::string_view arg) noexcept {
  return arg.size() > 1 && arg.front() == '-';
}

// Help is kept out of kOptions, so it needs no bit in a row and goes with every command.
[[nodiscard]] bool isHelp(std::string_view arg) noexcept { return arg == "--help" || arg == "-h"; }

// An unknown option counts as taking no value, so the word after it is still seen as a word.
[[nodiscard]] bool takesValue(std::string_view arg) noexcept {
  const Option* option = optionNamed(arg);
  return option != nullptr && option->list != nullptr;
}

// Words walks the words of argv that are not options (nor option values),
// as parseCommandLine sees them.
template <class Visit>
void forEachWord(int argc, const char* const* argv, Visit&& visit) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && looksLikeOption(arg)) {
      // The value is skipped so that "-e hosts" does not name a command. If the value is missing,
      // i reaches argc and the loop ends without reading past it.
      if (takesValue(arg)) ++i;
    } else if (visit(arg)) {
      // visit returns true once it has seen enough, which ends the walk.
      return;
    }
  }
}

// isWordOnly returns whether text is letters alone (and '-' or '_' after the
// first): no address of any spelling reads so, and no file is likely meant.
[[nodiscard]] bool isWordOnly(std::string_view text) noexcept {
  if (text.empty()) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // The first character must be a letter, so "-" for standard input is never taken for a mistyped
  // command. A digit, dot, colon or slash anywhere also makes the text no word.
  if (!letter(text.front())) return false;
  return std::all_of(text.begin(), text.end(),
                     [&](char c) { return letter(c) || c == '-' || c == '_'; });
}

// Counts the single-character insertions, deletions and replacements that turn a into b, keeping
// one row of the usual table in a fixed array so that nothing is allocated. "splt" and "split" are
// 1 apart; "gerp" and "grep" are 2, as a swap counts as two replacements. Texts of 32 characters
// or more are not measured and count as infinitely far.
[[nodiscard]] std::size_t editDistance(std::string_view a, std::string_view b) noexcept {
  constexpr std::size_t kLongest = 32;
  if (a.size() >= kLongest || b.size() >= kLongest) return kAny;
  std::array<std::size_t, kLongest + 1> row{};
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's entry to the left, which the inner loop has already overwritten by
    // the time the next column needs it.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0U : 1U)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// pickCommand finds the command among the words that are not options.
void pickCommand(Invocation& invocation) {
  std::vector<std::string>& words = invocation.operands;
  if (words.empty()) return;
  // commandNamed answers report for a word that names no command, so report here means "not a
  // command word". A command in first place wins over any later one.
  const Command first = commandNamed(words.front());
  if (first != Command::report) {
    invocation.command = first;
    words.erase(words.begin());
    return;
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    const Command later = commandNamed(words[i]);
    if (rowOf(later).followsTarget) {
      invocation.command = later;
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
  // Reached only when no command was found. Text that could be an address goes on to the report
  // and is judged there; letters alone are refused here, with a suggestion if a command is near
  // enough.
  if (isWordOnly(words.front())) {
    const std::string_view nearest = nearestCommand(words.front());
    throw UsageError("no command " + quoteForMessage(words.front()) +
                     (nearest.empty() ? std::string("; run 'quarvel help' for the list")
                                      : "; did you mean \"" + std::string(nearest) + "\"?"));
  }
}

// The report has an empty name in its row, so messages about it say just "quarvel".
[[nodiscard]] std::string commandName(const CommandRow& row) {
  return row.name.empty() ? std::string("quarvel") : "quarvel " + std::string(row.name);
}

void checkOperands(const Invocation& invocation) {
  const CommandRow& row = rowOf(invocation.command);
  std::size_t n = invocation.operands.size();
  // grep's set may come from -e and -f alone.
  if (invocation.command == Command::grep &&
      (!invocation.patterns.empty() || !invocation.files.empty()))
    ++n;
  const std::string name = commandName(row);
  if (n < row.fewest) {
    throw UsageError(n == 0
                         ? name + " needs operands: " + name + " " + std::string(row.usage)
                         : name + " needs more operands: " + name + " " + std::string(row.usage));
  }
  // The operand at index most is the first surplus one: intersect takes 2, so with three operands
  // the message quotes operands[2]. The index is in range because only grep raises n above the
  // real number of operands, and grep has no upper limit.
  if (n > row.most) {
    throw UsageError("too many operands for " + name + " (from " +
                     quoteForMessage(invocation.operands[row.most]) + "): " + name + " " +
                     std::string(row.usage));
  }
}

}  // namespace

const CommandRow& rowOf(Command command) noexcept {
  for (const CommandRow& row : kRows) {
    if (row.command == command) return row;
  }
  // The report must stay the first row, since it is the answer for a command without a row. The
  // caller thus gets a valid reference in every case.
  return kRows.front();
}

// Report stands for "no such command", so callers cannot ask for the report by name. The version
// row is passed over because its name is an option: "--version" given as an operand after "--"
// stays an operand.
Command commandNamed(std::string_view word) noexcept {
  for (const CommandRow& row : kRows) {
    if (!row.name.empty() && row.name == word && row.command != Command::version) {
      return row.command;
    }
  }
  return Command::report;
}

// Returns the command name closest to word, or an empty view if none is close enough to suggest.
// The view refers to text in kRows, so it outlives the call.
std::string_view nearestCommand(std::string_view word) noexcept {
  std::string_view nearest;
  std::size_t best = kAny;
  for (const CommandRow& row : kRows) {
    if (row.name.empty() || row.command == Command::version) continue;
    // A prefix of a command ("summ", "agg") or a word the command begins
    // ("summarise") is as near as one typo.
    std::size_t distance = editDistance(word, row.name);
    // For "summarise" the second test takes the first max(4, 9 - 2) = 7 letters of "summarize",
    // finds "summari" at its start and sets the distance to 1. The subtraction is unsigned, so a
    // command name needs at least two letters. Words under three letters go by edit distance
    // alone.
    if (word.size() >= 3 &&
        (row.name.starts_with(word) ||
         word.starts_with(row.name.substr(0, std::max<std::size_t>(4, row.name.size() - 2))))) {
      distance = std::min<std::size_t>(distance, 1);
    }
    // The strict comparison leaves a tie to the row that comes first in kRows.
    if (distance < best) {
      best = distance;
      nearest = row.name;
    }
  }
  // Up to 2 edits are accepted, or a third of the word's length when that is more: 3 for a word of
  // nine letters. If nothing could be measured, best is still kAny and the result is empty.
  return best <= std::max<std::size_t>(2, word.size() / 3) ? nearest : std::string_view{};
}

// Follows the same rules as pickCommand, but on views into argv and without throwing, so it works
// even after memory has run out. Where pickCommand would refuse a word, this answers report.
Command commandOfArguments(int argc, const char* const* argv) noexcept {
  Command command = Command::report;
  bool first = true;
  forEachWord(argc, argv, [&](std::string_view word) {
    const Command named = commandNamed(word);
    if (first) {
      first = false;
      if (named != Command::report) {
        command = named;
        return true;
      }
      return false;
    }
    if (rowOf(named).followsTarget) {
      command = named;
      return true;
    }
    return false;
  });
  return command;
}

Invocation parseCommandLine(int argc, const char* const* argv) {
  Invocation invocation;
  // An option waits here until the command is known, because the command word may come after it.
  // The value is a view into argv and is copied only when it is stored in the invocation.
  struct Given {
    const Option* option;
    std::string_view value;
  };
  std::vector<Given> given;
  std::vector<std::string_view> unknown;
  bool version = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--version") {
      version = true;
    } else if (!optionsEnded && isHelp(arg)) {
      invocation.help = true;
    } else if (!optionsEnded && looksLikeOption(arg)) {
      const Option* option = optionNamed(arg);
      if (option == nullptr) {
        unknown.push_back(arg);
      } else if (option->list != nullptr) {
        // A missing value is refused at once, ahead of any unknown option. Otherwise the next
        // argument is taken whatever it looks like, so "-e -v" gives -e the value "-v".
        if (i + 1 >= argc) throw UsageError(std::string(arg) + " needs a value");
        given.push_back({option, argv[++i]});
      } else {
        given.push_back({option, {}});
      }
    } else {
      invocation.operands.emplace_back(arg);
    }
  }
  // Unknown options are reported before a command is chosen, so a mistyped option is not hidden by
  // a complaint about a word. Only the first is named.
  if (!unknown.empty()) throw UsageError("unknown option " + quoteForMessage(unknown.front()));
  pickCommand(invocation);
  const CommandRow& row = rowOf(invocation.command);
  for (const Given& option : given) {
    // The row's bits decide which options the chosen command takes; "split --count" is refused
    // here with the name of both.
    if ((row.options & option.option->bit) == 0) {
      throw UsageError(std::string(option.option->name) + " does not go with " +
                       (row.name.empty() ? std::string("the report") : commandName(row)));
    }
    // Values are appended in the order given, so a repeated option adds to its list; a repeated
    // flag merely sets the same member again.
    if (option.option->list != nullptr) {
      (invocation.*(option.option->list)).emplace_back(option.value);
    } else {
      invocation.*(option.option->flag) = true;
    }
  }
  // --version counts only if no word was given, which leaves the command at report and the
  // operands empty. With any word beside it, the line below refuses it.
  if (version && invocation.operands.empty() && invocation.command == Command::report) {
    invocation.command = Command::version;
    return invocation;
  }
  if (version) throw UsageError("--version stands alone");
  // "help split" ends with command split, the help flag set and no operands, the same result as
  // "split --help". A plain "help" keeps Command::help, for which helpText gives the general
  // overview.
  if (invocation.command == Command::help) {
    invocation.help = true;
    if (!invocation.operands.empty()) {
      const Command about = commandNamed(invocation.operands.front());
      if (about == Command::report) {
        throw UsageError("no command " + quoteForMessage(invocation.operands.front()) +
                         "; run 'quarvel help' for the list");
      }
      invocation.command = about;
      invocation.operands.clear();
    }
    return invocation;
  }
  // Returning before checkOperands lets "split --help" work without its two operands.
  if (invocation.help) return invocation;
  // Without any operand the report gets a message of its own, ahead of the general one in
  // checkOperands.
  if (invocation.command == Command::report && invocation.operands.empty()) {
    throw UsageError("an ADDRESS is needed");
  }
  checkOperands(invocation);
  return invocation;
}

// Report shares the general overview with help, because "quarvel --help" without a command word
// leaves the command at report. Both kinds of text take their usage lines from kRows, so a new row
// shows up in them by itself.
std::string helpText(Command command) {
  std::string text;
  if (command == Command::help || command == Command::report) {
    text +=
        "quarvel: a subnet calculator for IPv4 and IPv6.\n"
        "\n"
        "Usage:\n";
    for (const CommandRow& row : kRows) {
      // The version line is written by hand after the loop, so its row is skipped to avoid
      // printing it twice.
      if (row.command == Command::version) continue;
      text += "  quarvel ";
      if (!row.name.empty()) {
        text += row.name;
        text += ' ';
      }
      text += row.usage;
      text += '\n';
    }
    text +=
        "  quarvel --version\n"
        "\n"
        "A SET is a block, an address, a range FIRST-LAST or a FILE of entries.\n"
        "A FILE holds one entry a line: a.b.c.d, a.b.c.d/len, a.b.c.d/m.m.m.m,\n"
        "a.b.c.d-e.f.g.h or a.b.c.d - e.f.g.h, or IPv6: x::y, x::y/len, x::y-x::z;\n"
        "the families may mix, and each is computed apart, IPv4 printed first.\n"
        "Blank lines and '#' comments are skipped, and a block with host bits set\n"
        "stands for its whole block (--strict refuses it). A bad entry stops the\n"
        "command with FILE:LINE; --skip-bad skips such lines with one warning.\n"
        "- is standard input.\n"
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
        "Exit status: 0 on success, 1 when the input is refused, 2 for a usage\n"
        "error; contains: 0 when every address is in the set, 1 when one is not,\n"
        "2 on any error; grep: 0 when a line is selected, 1 when none is, 2 on\n"
        "any error; check: 0 when every text is canonical and unambiguous, 1 when\n"
        "no spelling takes one, 3 when one is ambiguous or not canonical.\n"
        "'quarvel help COMMAND' tells more of one command.\n";
    return text;
  }
  // The report has returned above, so the row found here has a name to print.
  const CommandRow& row = rowOf(command);
  text += "Usage: quarvel ";
  text += row.name;
  text += ' ';
  text += row.usage;
  text += "\n\n";
  text += row.summary;
  text += "\n";
  return text;
}

}  // namespace quarvel::cli
