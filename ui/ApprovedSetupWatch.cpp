/*
 * Keeps the department record's answer about the connected instrument and shows it.
 * instrumentConnected starts an ApprovedSetupQuestion; askNext sends its statements one at a time
 * through DepartmentPages, and the driver's called signal brings each reply to takeAnswer, which
 * hands it to the question and asks again. take puts the final InstrumentApproval into found, the
 * label and the load action, which mayWrite and loadApprovedSetup read later. Without a department
 * record no DepartmentPages or driver is made and question is never set.
 */
#include "ui/ApprovedSetupWatch.h"

#include "config/ProgramSettings.h"
#include "record/DepartmentPages.h"
#include "record/SetupDigest.h"
#include "setup/KeyValueText.h"
#include "setup/SetupFile.h"
#include "ui/EventLoopDriver.h"
#include "ui/Messages.h"
#include "ui/SetupDocument.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>
#include <utility>

// The label and action have the window as parent, so they are deleted with it.
ApprovedSetupWatch::ApprovedSetupWatch(QWidget& window, SetupDocument& document,
                                       const ProgramSettings& settings)
    : QObject(&window)
    , window(window)
    , document(document)
    , record(settings.departmentRecord())
    , label_(new QLabel(&window))
    , loadAction_(new QAction(tr("Load Approved &Setup"), &window)) {
    label_->setObjectName("approvedSetupLabel");
    label_->hide();
    loadAction_->setObjectName("loadApprovedAction");
    loadAction_->setEnabled(false);
    // Without the department's record the window stays as it was.
    loadAction_->setVisible(record.has_value());
    connect(loadAction_, &QAction::triggered, this, &ApprovedSetupWatch::loadApprovedSetup);
    // department and driver stay null; they are used only while question is set, which needs a
    // record.
    if (!record)
        return;
    department = std::make_unique<DepartmentPages>(*record);
    driver = new EventLoopDriver(*department, this);
    driver->setObjectName("approvedSetupDriver");
    connect(driver, &EventLoopDriver::called, this, &ApprovedSetupWatch::takeAnswer);
}

ApprovedSetupWatch::~ApprovedSetupWatch() = default;

void ApprovedSetupWatch::instrumentConnected(const std::string& serial) {
    // The same serial reported again starts no new question.
    if (serial == asked)
        return;
    asked = serial;
    // The serial alone is shown at first: with no group the label is hidden and loading is off
    // until an answer arrives.
    take({serial, {}, {}, {}});
    // Any question still in flight is dropped before a new one starts.
    question.reset();
    if (!record || serial.empty())
        return;
    question = std::make_unique<ApprovedSetupQuestion>(serial);
    askNext();
}

void ApprovedSetupWatch::askNext() {
    if (const DepartmentQuery* next = question->next()) {
        // The driver wakes so the event loop picks up the reply and emits called.
        department->ask(driver->now(), *next);
        driver->wake();
        return;
    }
    take(question->found());
    question.reset();
    emit answered();
}

void ApprovedSetupWatch::takeAnswer() {
    if (!question)
        return;
    // On failure the line keeps the serial-only state from instrumentConnected.
    if (department->takeFailure()) {
        question.reset(); // the line stays as it is
        return;
    }
    const DepartmentAnswer answer = department->takeAnswer();
    // No full answer yet; the next called signal tries again.
    if (!answer)
        return;
    // A question that refuses the answer ends without changing what is shown.
    if (!question->take(answer.get())) {
        question.reset();
        return;
    }
    askNext();
}

void ApprovedSetupWatch::askAgain() {
    // Emptying asked first lets the same serial pass the repeat check.
    instrumentConnected(std::exchange(asked, {}));
}

void ApprovedSetupWatch::take(InstrumentApproval answer) {
    found = std::move(answer);
    loadAction_->setEnabled(found->approved.has_value());
    if (!found->group) {
        label_->hide();
        return;
    }
    // For group A with approved version 3 and a status, this reads "Group A, approved version 3: "
    // then the status name.
    QString text = tr("Group %1").arg(QString::fromStdString(*found->group));
    if (!found->approved)
        text += tr(": no approved setup");
    else if (found->status)
        text += tr(", approved version %1: %2")
                    .arg(found->approved->approval.version)
                    .arg(QString::fromUtf8(statusName(found->status->status).data()));
    label_->setText(text);
    label_->show();
}

bool ApprovedSetupWatch::mayWrite() {
    // Writing goes on unasked when nothing is approved or the setup's digest matches the approved
    // one.
    if (!found || !found->approved ||
        setupDigest(document.record()) == found->approved->approval.setupSha256)
        return true;
    return QMessageBox::question(
               &window, tr("Save To"),
               tr("The setup about to be written is not the approved setup of %1 (version %2). "
                  "Save it to the instrument anyway?")
                   .arg(QString::fromStdString(*found->group))
                   .arg(found->approved->approval.version)) == QMessageBox::Yes;
}

void ApprovedSetupWatch::loadApprovedSetup() {
    if (!found || !found->approved)
        return;
    // Unsaved edits are dropped only if the user agrees.
    if (document.changed() && !confirmDroppingEdits(&window, EditsDroppedBy::Loading))
        return;
    // What was approved comes from no setup file of this computer.
    document.load(
        setupToWrite(KeyValueText(found->approved->setupText), found->approved->approval.setupFile)
            .setup,
        {});
}

#include "moc_ApprovedSetupWatch.cpp"
