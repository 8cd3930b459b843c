#pragma once

#include "operations/OperationRunner.h"

#include <QObject>
#include <string_view>

class InstrumentLink;
class ProgramSettings;
class QWidget;
class SetupDocument;

// The window's commands on the instrument: Load From, Save To and Compare with Instrument. Each
// runs as an operation on the window's instrument link under the transfer dialog; its rows are
// in the record before its failure is shown, and the poll stays still until then. What the
// instrument then holds goes to the link and the document; a completed load replaces the
// document's setup.
class InstrumentCommands : public QObject {
    Q_OBJECT

public:
    // window is where the commands' dialogs and messages stand.
    InstrumentCommands(QWidget& window, SetupDocument& document, InstrumentLink& link,
                       const ProgramSettings& settings);

    void loadFromDevice();
    void saveToDevice();
    // Reads the instrument as a load does, changing nothing in the window, and shows how the
    // window's setup differs from what it holds.
    void compareWithDevice();

private:
    OperationOutcome run(const OperationKind& kind);
    // A read or comparison without a module says that it left the leads out, and why.
    void sayLeadsLeftOut(const OperationOutcome& outcome, std::string_view action);

    QWidget& window;
    SetupDocument& document;
    InstrumentLink& link;
    const ProgramSettings& settings;
};
