#pragma once

#include "config/ProgramSettings.h"
#include "record/BegunOperations.h"
#include "record/TransferRow.h"

#include <string>
#include <vector>

// What becomes of an operation whose program ended midway, at the next start of either front
// end in its data folder.

// The rows the record keeps of it: its write with the result interrupted and what the
// instrument acknowledged before the end; or, the save through and its verify under way, the
// write's row as it ended and the verify's, interrupted.
std::vector<TransferRow> interruptedRows(const BegunEntry& entry);

// Records each operation begun in the data folder whose program has ended, once: its rows go
// into the record (and the department's queue) and its entry goes. Returns a line for each to
// tell the technician: the instrument, the setup file and what it left; or why the record could
// not take it, which leaves it for the next start.
std::vector<std::string> recordInterruptedOperations(const ProgramSettings& settings);
