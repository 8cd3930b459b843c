/*
 * Gathers what a setup sheet shows, for the layout to draw. setupSheetOf stamps a setup with its
 * file's base name, the current time and the setup's digest, and unsavedSetupSheetOf marks a setup
 * that no file holds. The other functions turn the setup into what is printed: a lead name cut to
 * kLeadNameWidth, each listed field as label, value and unit, and the leads that get a row.
 */
#include "sheet/SetupSheet.h"

#include "record/HistoryTime.h"
#include "record/SetupDigest.h"
#include "setup/SetupFields.h"

#include <chrono>
#include <filesystem>

SetupSheet setupSheetOf(const SetupRecord& setup, std::string_view filePath) {
    SetupSheet sheet;
    // A path of "-" stands for standard input, which has no file name, so fileName stays empty and
    // the title carries none.
    if (filePath != "-")
        sheet.fileName = std::filesystem::path(filePath).filename().string();
    sheet.madeAt = historyTimeText(std::chrono::system_clock::now());
    sheet.setup = setup;
    sheet.digest = setupDigest(setup);
    return sheet;
}

SetupSheet unsavedSetupSheetOf(const SetupRecord& setup) {
    SetupSheet sheet = setupSheetOf(setup, "-");
    sheet.unsavedChanges = true;
    return sheet;
}

SheetLeadName sheetLeadName(std::string_view name) {
    const std::string_view kept = name.substr(0, kLeadNameWidth);
    // dropped counts the characters past the kept part and is zero when the name fits.
    return {kept, name.size() - kept.size()};
}

std::vector<SheetSetting> sheetSettings(const SetupRecord& setup) {
    std::vector<SheetSetting> settings;
    for (const SetupField* field : listedSetupFields())
        settings.push_back({field->windowLabel, field->valueText(setup), field->windowUnit});
    return settings;
}

std::vector<int> sheetLeads(const SetupSheet& sheet) {
    std::vector<int> leads;
    for (int lead = 1; lead <= SetupRecord::kMaxLeads; ++lead) {
        const bool listed =
            sheet.module ? lead <= sheet.module->leadCount : sheet.setup.leadNamedOrSkipped(lead);
        if (listed)
            leads.push_back(lead);
    }
    return leads;
}
