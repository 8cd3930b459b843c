#pragma once

#include "record/ApprovedSetupQuestion.h"

#include <QObject>
#include <memory>
#include <optional>
#include <string>

class DepartmentPages;
class EventLoopDriver;
class ProgramSettings;
class QAction;
class QLabel;
class QWidget;
class SetupDocument;

// What the department's record says of the connected instrument: its group, the group's current
// approved setup and whether the instrument holds it. Asked when an instrument connects, one
// statement after another over one connection driven by the window's event loop, so that the
// window never waits on the server; a newer question replaces one not yet answered. Offers the
// approved setup to load, and asks before a Save To of another setup into an instrument of a group.
class ApprovedSetupWatch : public QObject {
    Q_OBJECT

public:
    ApprovedSetupWatch(QWidget& window, SetupDocument& document, const ProgramSettings& settings);
    ~ApprovedSetupWatch() override;

    // The line that shows the instrument's group and status; empty while none is known.
    QLabel* label() const { return label_; }
    // "Load Approved Setup", enabled while the connected instrument's group has one.
    QAction* loadAction() const { return loadAction_; }

    // Asks the record about the instrument with this serial number; an empty one forgets it.
    void instrumentConnected(const std::string& serial);
    // Asks again about the instrument, after this window wrote into it.
    void askAgain();
    // Whether Save To may go on: the setup is the group's approved one, none is known, or the
    // user says to write it anyway.
    bool mayWrite();

signals:
    // The record answered about the connected instrument.
    void answered();

private:
    void take(InstrumentApproval found);
    // Sends the question's next statement, or takes in what it found once it has none.
    void askNext();
    // Takes in what the record answered.
    void takeAnswer();
    void loadApprovedSetup();

    QWidget& window;
    SetupDocument& document;
    std::optional<std::string> record;
    std::string asked; // the serial number asked about last
    std::optional<InstrumentApproval> found;
    std::unique_ptr<DepartmentPages> department;
    EventLoopDriver* driver = nullptr;
    std::unique_ptr<ApprovedSetupQuestion> question; // the one in flight
    QLabel* label_;
    QAction* loadAction_;
};
