/*
 * Applies each edit to the setup record, emits the signal for the part that changed, then calls
 * noteChange, which compares the record with the copy kept at the last load or save and signals
 * only when that comparison flips; load and saved reset that copy.
 */
#include "ui/SetupDocument.h"

void SetupDocument::changeSettings(const std::function<void(SetupRecord& record)>& change) {
    // The copy lets an edit that alters nothing emit no signal.
    const SetupRecord before = record_;
    change(record_);
    if (record_ == before)
        return;
    emit settingsChanged();
    noteChange();
}

void SetupDocument::setLeadName(int lead, const std::string& name) {
    if (record_.leadName[lead] == name)
        return;
    record_.leadName[lead] = name;
    emit leadChanged(lead);
    noteChange();
}

void SetupDocument::setLeadSkip(int lead, bool skipped) {
    if (record_.leadSkip[lead] == skipped)
        return;
    record_.leadSkip[lead] = skipped;
    emit leadChanged(lead);
    noteChange();
}

void SetupDocument::clearLeads() {
    record_.clearLeads();
    emit leadsChanged();
    noteChange();
}

void SetupDocument::setInfo(const DeviceInfo& info) {
    // Only a different module type or lead count emits moduleChanged; the info is stored either
    // way and never counts as unsaved.
    const bool otherLeads =
        info.moduleType != info_.moduleType || info.leadCount != info_.leadCount;
    info_ = info;
    if (otherLeads)
        emit moduleChanged();
}

void SetupDocument::load(const SetupRecord& loaded, std::string loadedFrom) {
    record_ = loaded;
    fileName_ = std::move(loadedFrom);
    // Views redraw before changedStateChanged reports the fresh state.
    emit replaced();
    markUnchanged();
}

void SetupDocument::saved(std::string savedTo) {
    // An empty savedTo keeps the previous file name.
    if (!savedTo.empty())
        fileName_ = std::move(savedTo);
    markUnchanged();
}

void SetupDocument::markUnchanged() {
    unchangedRecord = record_;
    noteChange();
}

void SetupDocument::noteChange() {
    // Emits only on a flip: renaming a lead then restoring it emits true, then false.
    if (changed() == wasChanged)
        return;
    wasChanged = changed();
    emit changedStateChanged(wasChanged);
}

#include "moc_SetupDocument.cpp"
