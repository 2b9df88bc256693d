// The calculator's commands, one handler for each row of the command table.
// Each reads its operands from the invocation, computes its result, renders
// it as text or JSON to the output and returns the exit status; each throws
// quarvel::Error, Refusal or UsageError for input it refuses.
#pragma once

#include "command_line.hpp"
#include "json.hpp"
#include "output.hpp"

#include <string>

namespace quarvel::cli {

// writeJson writes a finished JSON document and a newline.
void writeJson(const std::string& document, Output& out);

// The report, the listings and the summary route (report_commands.cpp).
int runReport(const Invocation& invocation, Output& out);
int runListing(const Invocation& invocation, Output& out);
int runSummarize(const Invocation& invocation, Output& out);

// Address sets and blocks (list_commands.cpp).
int runSetAlgebra(const Invocation& invocation, Output& out);  // aggregate, intersect, exclude
int runDiff(const Invocation& invocation, Output& out);
int runRange(const Invocation& invocation, Output& out);
int runSplit(const Invocation& invocation, Output& out);
int runPlan(const Invocation& invocation, Output& out);
int runContains(const Invocation& invocation, Output& out);

// The spellings and the registry (lookup_commands.cpp).
int runCheck(const Invocation& invocation, Output& out);
int runInfo(const Invocation& invocation, Output& out);

// grep (grep.cpp).
int runGrep(const Invocation& invocation, Output& out);

}  // namespace quarvel::cli
