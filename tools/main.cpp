// quarvel: the command-line subnet calculator. This file holds the command
// line and the exit statuses; parse, compute and render do the rest.
#include "compute.hpp"
#include "output.hpp"
#include "parse.hpp"
#include "render.hpp"

#include <CLI/CLI.hpp>
#include <quarvel/quarvel.hpp>

#include <unistd.h>
#include <algorithm>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quarvel::cli;

constexpr int kRefused = 1;  // the library refused the input, or the output failed
constexpr int kUsage = 2;    // the command line itself is wrong

// Operands holds an address and a mask, or an address with /MASK or /PREFIX.
struct Operands {
  std::string first;
  std::string second;
  CLI::Option* secondOption = nullptr;

  [[nodiscard]] Target target() const {
    const bool hasSecond = secondOption != nullptr && secondOption->count() > 0;
    return targetOf(first, hasSecond ? std::optional<std::string>(second) : std::nullopt);
  }
};

// addOperands declares ADDRESS and MASK on a command and returns ADDRESS.
CLI::Option* addOperands(CLI::App& command, Operands& operands, bool required) {
  CLI::Option* address = command.add_option("ADDRESS", operands.first,
                                            "an address, or ADDRESS/PREFIX or ADDRESS/MASK");
  if (required) address->required();
  operands.secondOption =
      command.add_option("MASK", operands.second, "a dotted mask, such as 255.255.255.0");
  return address;
}

// singleLine keeps a message on one line, whatever text it quotes.
[[nodiscard]] std::string singleLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

void complain(const std::string& message) {
  std::string line = "quarvel: " + singleLine(message) + "\n";
  // A failing stderr leaves nothing more to tell; the exit status still says it.
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

void writeJson(const nlohmann::ordered_json& document, Output& out) { out.line(document.dump(2)); }

void runReport(const Operands& operands, bool json, Output& out) {
  const Report report = reportOf(operands.target());
  if (json) {
    writeJson(reportJson(report), out);
  } else {
    out.write(reportText(report));
  }
}

void runListing(const Operands& operands, Listing listing, bool json, Output& out) {
  const quarvel::AddressRange range = rangeOf(operands.target(), listing);
  if (json) {
    writeJson(spanJson(spanOf(range)), out);
  } else {
    writeAddresses(range, out);
  }
}

void runSummarize(const std::vector<std::string>& addresses, bool json, Output& out) {
  const bool fromInput = std::find(addresses.begin(), addresses.end(), "-") != addresses.end();
  if (fromInput && addresses.size() > 1) {
    throw UsageError("'-' reads the addresses from standard input and stands alone");
  }
  Lines lines(std::cin);
  const Summary summary = fromInput ? summaryOf(lines) : summaryOf(addresses);
  if (json) {
    writeJson(summaryJson(summary), out);
  } else {
    out.write(summaryText(summary));
  }
}

int run(int argc, char** argv) {
  CLI::App app{
      "quarvel: an IPv4 subnet calculator.\n"
      "Shows the network of ADDRESS under MASK: netmask, network, broadcast, next\n"
      "network, address and host counts, and the bits.",
      "quarvel"};
  app.set_version_flag("--version", std::string("quarvel ") + QUARVEL_VERSION);
  app.footer(
      "Examples:\n"
      "  quarvel 192.168.1.77/24\n"
      "  quarvel 10.1.2.3 255.255.240.0\n"
      "  quarvel hosts 192.168.1.0/30\n"
      "  quarvel summarize 192.168.0.0 192.168.1.0\n"
      "\n"
      "Exit status: 0 on success, 1 when the input is refused, 2 for a usage error.");
  app.require_subcommand(0, 1);

  bool json = false;
  Operands report;
  app.add_flag("--json", json, "print one JSON document");
  // Not required here: a subcommand may come instead.
  CLI::Option* address = addOperands(app, report, false);

  Operands hostsOperands;
  CLI::App* hostsCommand = app.add_subcommand(
      "hosts",
      "list the hosts of the network, one per line (all addresses but the first and last)");
  hostsCommand->add_flag("--json", json, "print the count, the first and the last host as JSON");
  addOperands(*hostsCommand, hostsOperands, true);

  Operands allOperands;
  CLI::App* allCommand =
      app.add_subcommand("all", "list every address of the network, one per line");
  allCommand->add_flag("--json", json, "print the count, the first and the last address as JSON");
  addOperands(*allCommand, allOperands, true);

  std::vector<std::string> summarized;
  CLI::App* summarizeCommand = app.add_subcommand(
      "summarize", "print the summary route of the addresses: its mask and its network");
  summarizeCommand->add_flag("--json", json, "print the summary as JSON");
  summarizeCommand
      ->add_option("ADDRESS", summarized,
                   "addresses, or - to read one address per line from standard input")
      ->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    throw UsageError(e.what());
  }

  Output out(STDOUT_FILENO);
  if (*hostsCommand) {
    runListing(hostsOperands, Listing::Hosts, json, out);
  } else if (*allCommand) {
    runListing(allOperands, Listing::All, json, out);
  } else if (*summarizeCommand) {
    runSummarize(summarized, json, out);
  } else {
    if (address->count() == 0) throw UsageError("an ADDRESS is needed");
    runReport(report, json, out);
  }
  out.flush();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ignoreBrokenPipe();
  try {
    return run(argc, argv);
  } catch (const ReaderGone&) {
    return 0;  // the reader has all it wanted (a pipe into head)
  } catch (const quarvel::Error& e) {
    complain(e.what());
    return kRefused;
  } catch (const UsageError& e) {
    complain(e.what());
    complain("run 'quarvel --help' for usage");
    return kUsage;
  } catch (const WriteFailed& e) {
    complain(e.what());
    return kRefused;
  } catch (const std::bad_alloc&) {
    complain("out of memory");
    return kRefused;
  } catch (const std::exception& e) {
    complain(std::string("unexpected failure: ") + e.what());
    return kRefused;
  }
}
