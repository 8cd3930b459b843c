#include "ui/AttachedInstrument.h"

#include "config/ModuleCatalogue.h"
#include "config/ProgramSettings.h"
#include "ui/DeviceInfoGroup.h"
#include "ui/InstrumentLink.h"
#include "ui/SetupDocument.h"

AttachedInstrument::AttachedInstrument(QObject* parent, SetupDocument& document,
                                       DeviceInfoGroup& panel, const InstrumentLink& link,
                                       const ProgramSettings& settings)
    : QObject(parent)
    , document(document)
    , panel(panel)
    , link(link)
    , settings(settings) {}

void AttachedInstrument::showPollOutcome(const IdentificationPoll::Outcome& outcome) {
    const DeviceIdentity& identity = outcome.identity;
    switch (outcome.event) {
    case IdentificationPoll::Event::InstrumentFound:
        document.instrumentSerial = identity.serialText;
        takeInstrument(identity);
        setConnected(true);
        break;
    case IdentificationPoll::Event::IdentityRefreshed: {
        // The cable went to another instrument, or the port changed, without the 11 silent
        // seconds that would have lost the first one.
        const bool another = panel.isAnotherInstrument(identity.serialText);
        document.instrumentSerial = identity.serialText;
        if (another)
            takeInstrument(identity);
        else
            panel.setFirmwareText(identity.firmwareText());
        break;
    }
    case IdentificationPoll::Event::InstrumentLost:
        setConnected(false);
        panel.showNotConnected();
        break;
    case IdentificationPoll::Event::None:
        break;
    }
}

void AttachedInstrument::takeInstrument(const DeviceIdentity& identity) {
    // A module type the catalogue does not know leaves the module, its list and its leads as they
    // were: nothing is written that the instrument did not report or the technician did not
    // choose from the catalogue, and no choice is lost to a code nobody can use.
    const std::optional<ModuleCatalogue::Module> module =
        ModuleCatalogue(settings.dataFolder()).lookup(identity.moduleType);
    // Leads are cleared only when they belong to another module, not when no module was
    // current.
    const int current = document.info().moduleType;
    if (module && current != 0 && module->code != current)
        document.clearLeads();
    panel.showInstrument(identity, module);
}

void AttachedInstrument::setConnected(bool on) {
    emit commandsEnabled(on);
    if (on)
        return;
    selectModuleType(0);
    panel.setFirmwareText({});
}

bool AttachedInstrument::selectModuleType(int code) {
    std::optional<ModuleCatalogue::Module> module;
    if (code != 0) {
        module = ModuleCatalogue(settings.dataFolder()).lookup(code);
        if (!module)
            return false;
    }
    panel.setModule(module);
    return true;
}

void AttachedInstrument::catalogueChanged() {
    const ModuleCatalogue catalogue(settings.dataFolder());
    const DeviceInfo& info = document.info();
    const std::optional<ModuleCatalogue::Module> current = catalogue.lookup(info.moduleType);
    // A connected instrument's module is taken up again when none is current, or the current one
    // has left the catalogue: as on connecting, none when the catalogue does not know it.
    if (const std::optional<DeviceIdentity>& reported = link.reportedIdentity();
        reported && !current) {
        if (!selectModuleType(reported->moduleType))
            selectModuleType(0);
        return;
    }
    // A lead count changed in the catalogue holds for the current module from now on.
    if (current && current->leadCount != info.leadCount)
        selectModuleType(current->code);
}

#include "moc_AttachedInstrument.cpp"
