#pragma once
// One run of a model from the batch program's command line: the trace, the CSV files, the
// server, the stop signals, the progress line, the warm-up, and the summary at the end.

#include <orvek/programs/BatchProgram.h>
#include "programs/BatchCommandLine.h"

#include <string>

namespace orvek {

// Returns the program's exit code.
int RunModel(const BatchProgramInfo& info, const BatchCommand& command);

// A collection title as a file name: characters other than letters, digits, blanks,
// '-', '_' and '.' become '_', and a leading '.' too.
std::string SafeFileName(const std::string& title);

// What the summary adds to the model's: in the table, a line for a run that ended early or
// before its warm-up (nothing otherwise); in the JSON object, "replication" first when given
// and "run" last.
std::string RunEndLines(const BatchRun& run);
std::string WithRunMembers(const std::string& modelJson, const BatchRun& run);

} // namespace orvek
