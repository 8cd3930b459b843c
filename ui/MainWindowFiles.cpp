/*
 * Carries the window's setup-file commands. The load and save commands choose a path in a file
 * dialog and hand it to loadSetupFile or saveSetupFile, which do the work and then mark the
 * document. reportFileError turns the two exceptions these throw into warnings. A failed load or
 * save therefore leaves the document as it was.
 */
#include "setup/FileError.h"
#include "setup/NotASetupFile.h"
#include "setup/SetupFile.h"
#include "ui/MainWindow.h"
#include "ui/Messages.h"
#include "ui/SetupFileDialog.h"

#include <QFile>
#include <QFileInfo>

QString MainWindow::setupFileFolder() const {
    const QString dataFolder = QFile::decodeName(settings.dataFolder().c_str());
    const QString configurationFiles = dataFolder + "/Configuration Files";
    // Uses the Configuration Files subfolder of the data folder when that exists as a folder;
    // otherwise the file dialog opens in the data folder itself.
    return QFileInfo(configurationFiles).isDir() ? configurationFiles : dataFolder;
}

void MainWindow::reportFileError(const std::function<void()>& fileWork) {
    try {
        fileWork();
    } catch (const FileError& error) {
        showFileError(this, error);
    } catch (const NotASetupFile& refused) {
        showWarning(this,
                    tr(NotASetupFile::kTextPattern).arg(QFile::decodeName(refused.path().c_str())));
    }
}

void MainWindow::loadFromFile() {
    // The edits are confirmed before any file is chosen, and a No ends the command without a
    // dialog.
    if (!mayDropSetup(EditsDroppedBy::Loading))
        return;
    if (const auto path = SetupFileDialog::choose(this, QFileDialog::AcceptOpen, setupFileFolder()))
        openSetupFile(*path);
}

void MainWindow::openSetupFile(const std::string& path) {
    reportFileError([this, &path] { loadSetupFile(path); });
}

void MainWindow::saveToFile() {
    if (const auto path = SetupFileDialog::choose(this, QFileDialog::AcceptSave, setupFileFolder()))
        reportFileError([this, &path] { saveSetupFile(*path); });
}

void MainWindow::saveSetupFile(const std::string& path) {
    writeSetupFile(document.record(), path);
    // Marked saved only after the write returns, so a write that throws leaves setupChanged and
    // the file name as they were.
    document.saved(path);
}

void MainWindow::loadSetupFile(const std::string& path) {
    // Starts from a copy of the current record and reads into it; the document is replaced only
    // after the read returns, so a throwing read leaves it untouched.
    SetupRecord loaded = document.record();
    readSetupFile(loaded, path);
    // Shown as the window shows an option, and so saved.
    loaded.normalizeCodes();
    document.load(loaded, path);
}
