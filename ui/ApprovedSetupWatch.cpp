#include "ui/ApprovedSetupWatch.h"

#include "config/ProgramSettings.h"
#include "record/SetupDigest.h"
#include "setup/Failure.h"
#include "setup/KeyValueText.h"
#include "setup/SetupFile.h"
#include "ui/Messages.h"
#include "ui/SetupDocument.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <thread>
#include <utility>

namespace {

// The record's answers, asked with blocking calls off the window's thread; none when the record
// cannot be asked now (its status line says why).
std::optional<ApprovedSetupWatch::Found> lookUp(const std::string& record,
                                                const std::string& serial) {
    try {
        ApprovedSetupWatch::Found found{serial, {}, {}, {}};
        const std::vector<InstrumentHistory> instruments = departmentInstruments(record);
        const std::vector<GroupChange> changes = departmentGroupChanges(record);
        found.group = groupOf(serial, instruments, changes);
        if (!found.group)
            return found;
        found.approved = currentApproval(record, *found.group);
        for (InstrumentConformance& instrument :
             conformance(instruments, changes, departmentApprovals(record)))
            if (instrument.serial == serial)
                found.status = std::move(instrument);
        return found;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

} // namespace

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
}

void ApprovedSetupWatch::instrumentConnected(const std::string& serial) {
    if (serial == asked)
        return;
    asked = serial;
    take({serial, {}, {}, {}});
    if (!record || serial.empty())
        return;
    QPointer<ApprovedSetupWatch> watch(this);
    std::thread([record = *record, serial, watch] {
        std::optional<Found> found = lookUp(record, serial);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [watch, found = std::move(found)]() mutable {
                if (watch && found && found->serial == watch->asked) {
                    watch->take(std::move(*found));
                    emit watch->answered();
                }
            },
            Qt::QueuedConnection);
    }).detach();
}

void ApprovedSetupWatch::askAgain() {
    instrumentConnected(std::exchange(asked, {}));
}

void ApprovedSetupWatch::take(Found answer) {
    found = std::move(answer);
    loadAction_->setEnabled(found->approved.has_value());
    if (!found->group) {
        label_->hide();
        return;
    }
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
    if (document.changed() && !confirmDroppingEdits(&window, EditsDroppedBy::Loading))
        return;
    // What was approved comes from no setup file of this computer.
    document.load(
        setupToWrite(KeyValueText(found->approved->setupText), found->approved->approval.setupFile)
            .setup,
        {});
}

#include "moc_ApprovedSetupWatch.cpp"
