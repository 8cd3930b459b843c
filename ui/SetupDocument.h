#pragma once

#include "device/DeviceInfo.h"
#include "setup/SetupRecord.h"

#include <QObject>
#include <functional>
#include <string>

// The setup the window edits, apart from the widgets that show it: the record, the copy it was
// last loaded or saved as, the setup file it came from or went to, and the instrument it is
// written into. Every control edits it as the technician types, and it says what changed, so
// that any command sees what is on the screen and every view follows.
class SetupDocument : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const SetupRecord& record() const { return record_; }
    // The setup file last loaded or saved; empty for none.
    const std::string& fileName() const { return fileName_; }
    // The instrument as the Device Information shows it; a save writes it.
    const DeviceInfo& info() const { return info_; }
    // The serial number the instrument last reported or a save wrote into it, whatever the Serial
    // Number edit shows.
    std::string instrumentSerial;

    // A setting changes: change edits the record's settings, never its leads.
    void changeSettings(const std::function<void(SetupRecord& record)>& change);
    void setLeadName(int lead, const std::string& name);
    void setLeadSkip(int lead, bool skipped);
    // All 128 lead names emptied and skip flags cleared.
    void clearLeads();
    // The device information shown; a module type or lead count that changes says so.
    void setInfo(const DeviceInfo& info);

    // The setup is loaded: from fileName, or from the instrument when fileName is empty.
    void load(const SetupRecord& loaded, std::string loadedFrom);
    // The setup went into fileName, or into the instrument when savedTo is empty (the file it
    // came from stays).
    void saved(std::string savedTo = {});
    // Whether it differs from the one last loaded or saved; closing or loading asks before such
    // edits are dropped.
    bool changed() const { return record_ != unchangedRecord; }

signals:
    // A setting changed.
    void settingsChanged();
    // One lead's name or skip flag changed.
    void leadChanged(int lead);
    // Several leads changed at once.
    void leadsChanged();
    // The module type or its lead count changed: the leads shown are others.
    void moduleChanged();
    // The record was replaced as a whole: every view shows it anew.
    void replaced();
    // The setup became different from the one last loaded or saved, or the same again.
    void changedStateChanged(bool changed);

private:
    // The setup as it is now counts as the one last loaded or saved.
    void markUnchanged();
    // Says whether the setup now differs from the one last loaded or saved, when that changed.
    void noteChange();

    SetupRecord record_;
    // As last loaded or saved.
    SetupRecord unchangedRecord;
    bool wasChanged = false;
    std::string fileName_;
    DeviceInfo info_;
};
