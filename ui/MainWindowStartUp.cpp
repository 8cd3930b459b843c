#include "operations/InterruptedOperations.h"
#include "ui/AttachedInstrument.h"
#include "ui/CautionDialog.h"
#include "ui/MainWindow.h"
#include "ui/Messages.h"
#include "ui/WelcomeDialog.h"

#include <QStringList>

void MainWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (firstShowDone)
        return;
    firstShowDone = true;
    // Runs once the window is on screen; its dialogs then stand in front of it.
    QTimer::singleShot(0, this, &MainWindow::runStartUpWork);
}

void MainWindow::runStartUpWork() {
    // An operation of a program that ended midway is recorded, and said once, before any other.
    QStringList interrupted;
    for (const std::string& line : recordInterruptedOperations(settings))
        interrupted << QString::fromStdString(line);
    if (!interrupted.isEmpty())
        showWarning(this, interrupted.join("\n\n"));
    bool portStored = true;
    reportPortFailure([this, &portStored] { portStored = link->connection().openStoredPort(); });
    if (!portStored) {
        WelcomeDialog(this).exec();
        runPortDialog(true);
    }
    attached->setConnected(false);
    link->startPolling(settings.minimumSpacing());
    CautionDialog(this).exec();
}
