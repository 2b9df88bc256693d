// The calculator's commands. Each reads its operands from the invocation,
// writes its result to the output and returns the exit status; each throws
// quarvel::Error, Refusal or UsageError for input it refuses.
#pragma once

#include "command_line.hpp"
#include "output.hpp"

#include <nlohmann/json.hpp>

namespace quarvel::cli {

// writeJson writes one JSON document and a newline.
void writeJson(const nlohmann::ordered_json& document, Output& out);

// The report, the listings and the summary route (report_commands.cpp).
int runReport(const Invocation& invocation, Output& out);
int runListing(const Invocation& invocation, Output& out);
int runSummarize(const Invocation& invocation, Output& out);

// Address lists and blocks (list_commands.cpp).
int runSetAlgebra(const Invocation& invocation, Output& out);  // aggregate, intersect, exclude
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
