// quarvel: the command-line subnet calculator. This file holds the dispatch
// and the exit statuses; the commands do the rest.
#include "command_line.hpp"
#include "commands.hpp"
#include "diagnostics.hpp"
#include "output.hpp"

#include <quarvel/binary.hpp>

#include <unistd.h>
#include <new>
#include <string_view>

namespace {

using namespace quarvel::cli;

constexpr int kRefused = 1;      // the input was refused, or reading or writing failed
constexpr int kUsage = 2;        // the command line itself is wrong
constexpr int kGrepTrouble = 2;  // grep keeps 1 for "no line selected", as grep does

int runCommand(const Invocation& invocation, Output& out) {
  if (invocation.help) {
    out.write(helpText(invocation.command));
    return 0;
  }
  switch (invocation.command) {
    case Command::Version:
      out.line("quarvel " QUARVEL_VERSION);
      return 0;
    case Command::Report:
      return runReport(invocation, out);
    case Command::Hosts:
    case Command::All:
      return runListing(invocation, out);
    case Command::Summarize:
      return runSummarize(invocation, out);
    case Command::Aggregate:
    case Command::Intersect:
    case Command::Exclude:
      return runSetAlgebra(invocation, out);
    case Command::Range:
      return runRange(invocation, out);
    case Command::Split:
      return runSplit(invocation, out);
    case Command::Plan:
      return runPlan(invocation, out);
    case Command::Contains:
      return runContains(invocation, out);
    case Command::Grep:
      return runGrep(invocation, out);
    case Command::Check:
      return runCheck(invocation, out);
    case Command::Info:
      return runInfo(invocation, out);
    case Command::Help:
      break;
  }
  out.write(helpText(Command::Help));
  return 0;
}

int run(int argc, char** argv, bool& grep) {
  const Invocation invocation = parseCommandLine(argc, argv);
  grep = invocation.command == Command::Grep && !invocation.help;
  Output out(STDOUT_FILENO);
  const int status = runCommand(invocation, out);
  out.flush();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  ignoreBrokenPipe();
  bool grep = false;  // set once the command line is read
  const auto refused = [&] { return grep ? kGrepTrouble : kRefused; };
  try {
    return run(argc, argv, grep);
  } catch (const ReaderGone&) {
    return 0;  // the reader has all it wanted (a pipe into head)
  } catch (const quarvel::Error& e) {
    complain(e.message());
    return refused();
  } catch (const Refusal& e) {
    complain(e.what());
    return refused();
  } catch (const UsageError& e) {
    complain(e.what());
    complain("run 'quarvel --help' for usage");
    return kUsage;
  } catch (const WriteFailed& e) {
    complain("cannot write the output: ", errorText(e.error));
    return refused();
  } catch (const std::bad_alloc&) {
    complain("out of memory");
    return refused();
  } catch (const std::exception& e) {
    complain("unexpected failure: ", e.what());
    return refused();
  }
}
