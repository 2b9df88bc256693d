#include "calculator.hpp"

#include "command_line.hpp"
#include "diagnostics.hpp"
#include "output.hpp"

#include <quarvel/error.hpp>

#include <unistd.h>
#include <exception>
#include <new>

namespace quarvel::cli {

namespace {

constexpr int kUsage = 2;  // the command line itself is wrong

// run reads the command line and runs its command. A reader that goes away
// ends the output quietly with status 0, unless the status is the answer:
// that stands, whatever the reader took of the text.
int run(int argc, const char* const* argv) {
  const Invocation invocation = parseCommandLine(argc, argv);
  const CommandRow& row = rowOf(invocation.help ? Command::help : invocation.command);
  Output out(STDOUT_FILENO);
  int status = 0;
  try {
    status = row.run(invocation, out);
  } catch (const AnswerGiven& answer) {
    return answer.status;
  } catch (const ReaderGone&) {
    return 0;
  } catch (...) {
    // A document cut short is worse than none: what has not gone out yet
    // is dropped (grep finishes a document it has begun to write out).
    if (invocation.json && !out.wroteAny()) out.discard();
    throw;
  }
  try {
    out.flush();
  } catch (const ReaderGone&) {
    // The status is the answer's, or 0 for a command that answers in text.
  }
  return status;
}

}  // namespace

int runCalculator(int argc, const char* const* argv) noexcept {
  try {
    return run(argc, argv);
  } catch (const Error& e) {
    complain(e.message());
  } catch (const Refusal& e) {
    complain(e.what());
  } catch (const UsageError& e) {
    complain(e.what());
    complain("run 'quarvel --help' for usage");
    return kUsage;
  } catch (const WriteFailed& e) {
    complain("cannot write the output: ", errorText(e.error));
  } catch (const std::bad_alloc&) {
    complain("out of memory");
  } catch (const std::exception& e) {
    complain("unexpected failure: ", e.what());
  } catch (...) {
    complain("unexpected failure");
  }
  // Found again from argv, without allocating: the failure may have come
  // before the command line was read.
  return rowOf(commandOfArguments(argc, argv)).failure;
}

}  // namespace quarvel::cli
