/*
 * Builds the program's modal message boxes and the texts that go into them. Each box is titled
 * with the program file's base name and given an object name, so each kind of box can be found by
 * that name. The file error and port failure texts are translated from standard patterns and then
 * filled in with the file path or the port listing.
 */
#include "ui/Messages.h"

#include "device/SerialPortDiscovery.h"
#include "setup/FileError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QString messageText(const char* text) {
    // Texts here are looked up under the Messages translation context.
    return QCoreApplication::translate("Messages", text);
}

QString programName() {
    // completeBaseName drops only the last suffix: a program file named a.b.exe titles its boxes
    // a.b.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace

void showWarning(QWidget* parent, const QString& text, const QString& detail,
                 const QString& explanation) {
    QMessageBox box(QMessageBox::Warning, programName(), text, QMessageBox::Ok, parent);
    box.setObjectName("warningBox");
    // An empty explanation shows no informative text, and an empty detail shows no Show Details
    // button.
    box.setInformativeText(explanation);
    box.setDetailedText(detail);
    box.exec();
}

void showInformation(QWidget* parent, const QString& text, const QString& informativeText) {
    QMessageBox box(QMessageBox::Information, programName(), text, QMessageBox::Ok, parent);
    box.setObjectName("informationBox");
    box.setInformativeText(informativeText);
    box.exec();
}

bool confirmDroppingEdits(QWidget* parent, EditsDroppedBy droppedBy) {
    QMessageBox box(QMessageBox::Warning, programName(),
                    messageText("The setup has changed since it was last loaded or saved."),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName("dropEditsBox");
    // Only the question below the text depends on what would drop the edits.
    box.setInformativeText(droppedBy == EditsDroppedBy::Closing
                               ? messageText("Close and lose the changes?")
                               : messageText("Load and lose the changes?"));
    // A stray Enter keeps the changes.
    box.setDefaultButton(QMessageBox::No);
    // Any way of closing other than Yes returns false.
    return box.exec() == QMessageBox::Yes;
}

QString fileErrorText(const FileError& error) {
    // The pattern is chosen by the error's cause, and its placeholder becomes the path, decoded
    // from the system's file-name encoding.
    return QCoreApplication::translate("FileError", FileError::standardTextPattern(error.cause()))
        .arg(QFile::decodeName(error.path().c_str()));
}

void showFileError(QWidget* parent, const FileError& error) {
    showWarning(parent, fileErrorText(error));
}

QString portFailureDetail(const std::string& failureDetail,
                          const std::vector<DiscoveredPort>& ports) {
    const QString detail = QString::fromLocal8Bit(failureDetail);
    QString list = ports.empty() ? messageText("No serial ports were found on this computer.")
                                 : messageText("Serial ports on this computer:");
    for (const DiscoveredPort& port : ports)
        list += "\n    " + QString::fromLocal8Bit(portLabel(port));
    // For example, a detail "Access denied" with two ports gives that detail, a blank line, the
    // heading, then each port on an indented line of its own; an empty detail leaves only the
    // list.
    return detail + (detail.isEmpty() ? "" : "\n\n") + list;
}
