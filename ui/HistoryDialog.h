#pragma once

#include "config/ProgramSettings.h"
#include "ui/EventLoopDriver.h"

#include <QDialog>
#include <QTimer>
#include <string>

class HistoryModel;
class QLabel;
class QLineEdit;
class QTableView;

// "Transfer History": the rows of the record of transfers, newest first, filtered by serial
// number, and a line under the table for the lines of the file found to hold no row, or why the
// record could not be read. When zenset.sys names the department's record, a choice shows this
// computer's rows or the department's. The department is asked without the window waiting,
// once typing in the filter pauses.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    // How long typing pauses before the department is asked.
    static constexpr std::chrono::milliseconds kTypingPause{300};

    // clock: what the department's connection is timed by, the steady clock unless given.
    HistoryDialog(QWidget* parent, const ProgramSettings& settings,
                  EventLoopDriver::Clock clock = {});

private:
    // Shows the rows of shown, filtered as the filter says.
    void showRecord(HistoryModel* shown);
    void showTrouble();

    QString historyPath;
    HistoryModel* local;
    HistoryModel* department = nullptr;
    HistoryModel* model = nullptr;
    QTableView* table;
    QLineEdit* filter;
    QTimer typingPause;
    QLabel* badLines;
};
