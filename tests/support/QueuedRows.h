#pragma once

#include "config/ProgramSettings.h"
#include "record/TransferHistory.h"

#include <filesystem>
#include <fstream>
#include <string>

// Names record as the department's record in dataFolder's zenset.sys and queues count rows for
// it: numbered 0 up in their detail, a minute apart, each with a serial number of its own
// (00000010 up).
inline void queueNumberedRows(ProgramSettings& settings, const std::filesystem::path& dataFolder,
                              const std::string& record, int count) {
    std::ofstream(dataFolder / "zenset.sys", std::ios::binary) << "RECORD=" << record << "\r\n";
    settings.establishDataFolder();
    for (int number = 0; number < count; ++number) {
        TransferRow row;
        row.time = "2026-12-11T10:" + std::to_string(10 + number) + ":00+01:00";
        row.program = "mirafen";
        row.action = "read";
        row.serialBefore = row.serialAfter = "000000" + std::to_string(10 + number);
        row.detail = std::to_string(number);
        appendTransferRow(settings, row);
    }
}
