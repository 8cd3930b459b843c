/*
 * Runs the instrument operations offered to the window. Each command builds an OperationRequest
 * from the document, the link and the settings, then runs it in an OperationRunner while the poll
 * is held still. The transfer dialog is shown only when the operation has not already finished,
 * and the outcome is applied afterwards. The identity reported after the operation updates the
 * link and the document's instrument serial, and failures are shown as warnings. Saving, loading
 * and comparing then act only on a completed outcome.
 */
#include "ui/InstrumentCommands.h"

#include "config/ModuleCatalogue.h"
#include "config/ProgramSettings.h"
#include "operations/TransferRecord.h"
#include "record/TransferHistory.h"
#include "ui/CompareDialog.h"
#include "ui/InstrumentLink.h"
#include "ui/Messages.h"
#include "ui/SetupDocument.h"
#include "ui/TransferDialog.h"

#include <QWidget>

InstrumentCommands::InstrumentCommands(QWidget& window, SetupDocument& document,
                                       InstrumentLink& link, const ProgramSettings& settings)
    : QObject(&window)
    , window(window)
    , document(document)
    , link(link)
    , settings(settings) {}

OperationOutcome InstrumentCommands::run(const OperationKind& kind) {
    const DeviceInfo& info = document.info();
    OperationRequest request;
    request.kind = &kind;
    request.program = "mirafen";
    request.devicePath = link.line().port().devicePath();
    // The poll knows the instrument; the window's module, when one is current, and serial
    // number are what goes in.
    request.identity = link.reportedIdentity();
    // The catalogue is read from the data folder on each run. Module type 0 means no module is
    // current, so request.module stays unset.
    const ModuleCatalogue catalogue(settings.dataFolder());
    if (info.moduleType != 0)
        request.module = catalogue.lookup(info.moduleType);
    request.serialText = info.serialText;
    request.verify = kind.canBeVerified && settings.verifiesSaves();
    request.setup = document.record();
    request.setupFile = document.fileName();

    // Held for the rest of run, through the runner's whole operation and its dialog.
    const InstrumentLink::PollHold pollStill(link);
    OperationRunner runner(
        link.session(), std::move(request), catalogue,
        [this](const TransferRow& row) { appendTransferRow(settings, row); },
        begunOperationsFolder(settings));
    // Started and woken first: an operation that finishes without waiting needs no dialog, and
    // exec otherwise drives it through the dialog's event loop.
    runner.start(link.driver().now());
    link.driver().wake();
    if (!runner.finished())
        TransferDialog(&window, runner).exec();
    const OperationOutcome& outcome = runner.outcome();
    // Taken whatever the result, so the link and document follow the instrument now attached even
    // after a failure.
    if (outcome.identityAfter) {
        link.instrumentHolds(*outcome.identityAfter);
        document.instrumentSerial = outcome.identityAfter->serialText;
    }
    if (outcome.failure)
        showWarning(&window, tr(outcome.failure->text.c_str()),
                    QString::fromLocal8Bit(outcome.failure->detail),
                    QString::fromLocal8Bit(outcome.failure->explanation));
    if (outcome.recordFailure)
        showWarning(&window, tr("This transfer could not be added to the transfer history."),
                    QString::fromLocal8Bit(*outcome.recordFailure));
    return outcome;
}

void InstrumentCommands::sayLeadsLeftOut(const OperationOutcome& outcome, std::string_view action) {
    if (outcome.leadsLeftOut)
        showWarning(&window,
                    QString::fromLocal8Bit(leadsLeftOutText(action, *outcome.leadsLeftOut)));
}

void InstrumentCommands::saveToDevice() {
    // The document counts as saved only when the write completed.
    if (run(Operations::write).result == OperationOutcome::Result::Completed)
        document.saved();
}

void InstrumentCommands::loadFromDevice() {
    // Unsaved edits are dropped only with the technician's consent.
    if (document.changed() && !confirmDroppingEdits(&window, EditsDroppedBy::Loading))
        return;
    const OperationOutcome outcome = run(Operations::read);
    // A load that does not complete leaves the setup as it was before it began; what the
    // instrument held comes from no setup file.
    if (outcome.result == OperationOutcome::Result::Completed) {
        // The empty file name marks a setup that came from the instrument, not from a file.
        document.load(outcome.setup, {});
        sayLeadsLeftOut(outcome, kActionRead);
    }
}

void InstrumentCommands::compareWithDevice() {
    const OperationOutcome outcome = run(Operations::compare);
    if (outcome.result != OperationOutcome::Result::Completed)
        return;
    // Dereferenced unchecked: a completed compare is taken to carry the identity read before it.
    const DeviceIdentity& identity = *outcome.identityBefore;
    const QString instrument =
        tr("Instrument %1, module %2 (%3), firmware %4")
            .arg(QString::fromLatin1(identity.serialText))
            .arg(outcome.device.moduleType)
            .arg(outcome.module ? QString::fromLatin1(outcome.module->listText)
                                : tr("not in the module catalogue"))
            .arg(QString::fromStdString(identity.firmwareText()));
    sayLeadsLeftOut(outcome, kActionCompare);
    CompareDialog(&window,
                  comparedFields(document.record(), outcome.setup, outcome.device.leadCount),
                  instrument)
        .exec();
}

#include "moc_InstrumentCommands.cpp"
