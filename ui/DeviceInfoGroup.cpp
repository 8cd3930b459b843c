/*
 * Shows and edits the device information held in a SetupDocument: the module type, the serial
 * number and the firmware revision. Each edit writes the document at once by copying info(),
 * changing one field and calling setInfo, and the widgets are then set from the document. The
 * module list is filled from a catalogue listing and gives way, in the same place, to a notice
 * when the catalogue is empty. Choosing a module only emits moduleChosen with its code.
 */
#include "ui/DeviceInfoGroup.h"

#include "device/SerialNumber.h"
#include "operations/InstrumentInfo.h"
#include "ui/EditCommit.h"
#include "ui/Messages.h"
#include "ui/NamedComboBox.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

QPushButton* pushButton(QWidget* parent, const QString& text, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

QLabel* captionFor(QWidget* buddy, const QString& text) {
    auto* caption = new QLabel(text, buddy->parentWidget());
    caption->setBuddy(buddy);
    return caption;
}

} // namespace

DeviceInfoGroup::DeviceInfoGroup(QWidget* parent, SetupDocument& document)
    : QGroupBox(tr("Device Information"), parent)
    , document(document)
    , moduleList(new NamedComboBox(this))
    , serialEdit(new QLineEdit(this))
    , firmwareLabel(new QLabel(this)) {
    setObjectName("deviceGroup");
    moduleList->setObjectName("moduleList");
    moduleList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    moduleList->setMinimumContentsLength(24);
    serialEdit->setObjectName("serialEdit");
    // The filter lets normalizeSerialNumber run when the edit loses focus in a way
    // isCommittingFocusOut accepts.
    serialEdit->installEventFilter(this);
    firmwareLabel->setObjectName("firmwareText");
    auto* increment = pushButton(this, tr("S/N +1"), "snPlusOneButton");
    auto* connectionSetup = pushButton(this, tr("&Connection Setup"), "connectionSetupButton");

    moduleList->setAccessibleName(tr("Module type"));
    serialEdit->setAccessibleName(tr("Serial number"));
    firmwareLabel->setAccessibleName(tr("Firmware revision"));
    increment->setAccessibleName(tr("Add 1 to the serial number"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(captionFor(moduleList, tr("Module Type :")), 0, 0);
    // The list and the notice take turns in one place, which keeps the window's size; the list
    // stays beside its caption, which names it to a screen reader.
    catalogueNotice = buildCatalogueNotice();
    for (QWidget* turn : {static_cast<QWidget*>(moduleList), catalogueNotice}) {
        QSizePolicy policy = turn->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        turn->setSizePolicy(policy);
        // Both go in row 0, columns 1 and 2; because each keeps its size when hidden, swapping
        // them never resizes the group.
        layout->addWidget(turn, 0, 1, 1, 2);
    }
    catalogueNotice->hide();
    layout->addWidget(captionFor(serialEdit, tr("Serial Number :")), 1, 0);
    layout->addWidget(serialEdit, 1, 1);
    layout->addWidget(increment, 1, 2);
    layout->addWidget(captionFor(firmwareLabel, tr("Firmware Rev :")), 2, 0);
    layout->addWidget(firmwareLabel, 2, 1);
    layout->addWidget(connectionSetup, 2, 2);

    connect(moduleList, &QComboBox::activated, this, &DeviceInfoGroup::moduleActivated);
    connect(increment, &QPushButton::clicked, this, &DeviceInfoGroup::incrementSerialNumber);
    // What is typed is the document's at once: a command reached by its shortcut, with the
    // focus still in the edit, writes it.
    connect(serialEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        DeviceInfo info = this->document.info();
        // toLatin1 turns any character outside Latin-1 into "?". setText from showSerialText also
        // passes through here and writes the same text back.
        info.serialText = text.toLatin1().toStdString();
        this->document.setInfo(info);
    });
    connect(connectionSetup, &QPushButton::clicked, this, &DeviceInfoGroup::connectionSetupClicked);
    // The document's serial number starts as the translated "Not Connected" text until an
    // instrument is shown.
    showNotConnected();
}

QWidget* DeviceInfoGroup::buildCatalogueNotice() {
    auto* notice = new QWidget(this);
    notice->setObjectName("catalogueNotice");
    catalogueNoticeText = new QLabel(notice);
    catalogueNoticeText->setObjectName("catalogueNoticeText");
    exampleButton = pushButton(notice, tr("Copy Example Catalogue"), "exampleCatalogueButton");
    exampleButton->setAccessibleDescription(
        tr("Copies the example module catalogue into the data folder; the instrument's maker "
           "supplies the catalogue of its modules"));
    connect(exampleButton, &QPushButton::clicked, this, &DeviceInfoGroup::exampleCatalogueChosen);
    auto* layout = new QHBoxLayout(notice);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(catalogueNoticeText, 1);
    layout->addWidget(exampleButton);
    return notice;
}

void DeviceInfoGroup::fillModuleList(const ModuleCatalogue::Listing& listing, bool exampleOffered) {
    const std::vector<ModuleCatalogue::Module>& modules = listing.modules;
    // The warning comes only when the left-out lines differ from the last ones, so filling the
    // list again from the same listing says nothing.
    if (listing.leftOut != namedLeftOut) {
        namedLeftOut = listing.leftOut;
        QStringList lines;
        for (const std::string& line : namedLeftOut)
            lines << QString::fromLocal8Bit(line);
        // Said from the window's loop, once the window that fills the list is up.
        if (!lines.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, lines] { showWarning(this, lines.join('\n')); }, Qt::QueuedConnection);
    }
    // The list is rebuilt only when the modules changed, which otherwise keeps the current entry.
    // After a rebuild the document's module code picks the entry, and an unknown code leaves none
    // selected.
    if (modules != listedModules) {
        listedModules = modules;
        moduleList->clear();
        for (const ModuleCatalogue::Module& module : modules)
            addModule(module);
        const auto current =
            std::ranges::find(modules, document.info().moduleType, &ModuleCatalogue::Module::code);
        selectModuleEntry(current != modules.end() ? std::optional(*current) : std::nullopt);
    }
    // An empty list leaves nothing to choose and no leads to edit.
    moduleList->setVisible(!modules.empty());
    catalogueNotice->setVisible(modules.empty());
    catalogueNoticeText->setText(exampleOffered ? tr("No module catalogue.")
                                                : tr("No module catalogue: see Help"));
    exampleButton->setVisible(exampleOffered);
}

void DeviceInfoGroup::addModule(const ModuleCatalogue::Module& module) {
    const QString text = QString::fromLatin1(module.listText);
    int position = 0;
    // Insertion sort, case-insensitive, that places a text after its equals: with "abc" and "Abd"
    // listed, "ABC" goes in at position 1.
    while (position < moduleList->count() &&
           QString::compare(moduleList->itemText(position), text, Qt::CaseInsensitive) <= 0)
        ++position;
    // The module code is kept as item data and read back in moduleActivated.
    moduleList->insertItem(position, text, module.code);
}

void DeviceInfoGroup::setModule(const std::optional<ModuleCatalogue::Module>& module) {
    DeviceInfo info = document.info();
    // With no module, the code and the lead count are both 0.
    info.moduleType = module ? module->code : 0;
    info.leadCount = module ? static_cast<std::uint8_t>(module->leadCount) : 0;
    document.setInfo(info);
    selectModuleEntry(module);
}

void DeviceInfoGroup::selectModuleEntry(const std::optional<ModuleCatalogue::Module>& module) {
    moduleList->setCurrentIndex(
        module ? moduleList->findText(QString::fromLatin1(module->listText), Qt::MatchFixedString)
               : -1);
}

void DeviceInfoGroup::showInstrument(const DeviceIdentity& identity,
                                     const std::optional<ModuleCatalogue::Module>& module) {
    DeviceInfo info = document.info();
    // With a catalogue module, instrumentInfo rebuilds the whole info. Without one, only the
    // serial and firmware are taken from the instrument, and the module stays as it was.
    if (module) {
        info = instrumentInfo(identity, *module);
        selectModuleEntry(module);
    } else {
        info.serialText = identity.serialText;
        info.firmwareText = identity.firmwareText();
    }
    document.setInfo(info);
    showSerialText();
    setFirmwareText(info.firmwareText);
}

bool DeviceInfoGroup::isAnotherInstrument(const std::string& serialText) const {
    // True only when serialText is not the instrument's and the document still holds the
    // instrument's serial unedited. With instrument "A1" and document "A1", "A2" gives true; with
    // the document edited to "X", it gives false.
    return serialText != document.instrumentSerial &&
           document.info().serialText == document.instrumentSerial;
}

void DeviceInfoGroup::moduleActivated(int index) {
    // index is -1 when no entry was activated; the emitted value is the module code.
    if (index >= 0)
        emit moduleChosen(moduleList->itemData(index).toInt());
}

void DeviceInfoGroup::showSerialText() {
    serialEdit->setText(QString::fromLatin1(document.info().serialText));
}

void DeviceInfoGroup::setSerialText(const std::string& text) {
    DeviceInfo info = document.info();
    info.serialText = text;
    document.setInfo(info);
    showSerialText();
}

void DeviceInfoGroup::showNotConnected() {
    setSerialText(tr("Not Connected").toLatin1().toStdString());
}

void DeviceInfoGroup::setFirmwareText(const std::string& text) {
    DeviceInfo info = document.info();
    info.firmwareText = text;
    document.setInfo(info);
    firmwareLabel->setText(QString::fromLatin1(text));
    // A screen reader says the name of a label, not its text.
    firmwareLabel->setAccessibleDescription(firmwareLabel->text());
}

bool DeviceInfoGroup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == serialEdit && isCommittingFocusOut(event))
        normalizeSerialNumber();
    // The event always goes on to QGroupBox's filter, so normalizing never swallows the focus-out.
    return QGroupBox::eventFilter(watched, event);
}

void DeviceInfoGroup::normalizeSerialNumber() {
    setSerialText(normalizedSerialText(document.info().serialText));
}

void DeviceInfoGroup::incrementSerialNumber() {
    const std::string& serialText = document.info().serialText;
    // nextSerialText gives none when there is no next serial number; the document then stays as it
    // is, and a warning names the serial number.
    if (const std::optional<std::string> next = nextSerialText(serialText))
        setSerialText(*next);
    else
        showWarning(this,
                    tr(SerialNumbersRunOut::kTextPattern).arg(QString::fromLatin1(serialText)));
}

#include "moc_DeviceInfoGroup.cpp"
