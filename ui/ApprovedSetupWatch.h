#pragma once

#include "record/Conformance.h"
#include "record/DepartmentApprovals.h"

#include <QObject>
#include <optional>
#include <string>

class ProgramSettings;
class QAction;
class QLabel;
class QWidget;
class SetupDocument;

// What the department's record says of the connected instrument: its group, the group's current
// approved setup and whether the instrument holds it. Asked when an instrument connects, on a
// thread of its own, so that the window never waits on the server. Offers the approved setup to
// load, and asks before a Save To of another setup into an instrument of a group.
class ApprovedSetupWatch : public QObject {
    Q_OBJECT

public:
    ApprovedSetupWatch(QWidget& window, SetupDocument& document, const ProgramSettings& settings);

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

    // What the record said of the instrument asked about last.
    struct Found {
        std::string serial;
        std::optional<std::string> group;
        std::optional<ApprovedSetup> approved;
        std::optional<InstrumentConformance> status;
    };

signals:
    // The record answered about the connected instrument.
    void answered();

private:
    void take(Found found);
    void loadApprovedSetup();

    QWidget& window;
    SetupDocument& document;
    std::optional<std::string> record;
    std::string asked; // the serial number asked about last
    std::optional<Found> found;
    QLabel* label_;
    QAction* loadAction_;
};
