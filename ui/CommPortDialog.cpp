/*
 * Builds and runs the modal dialog that binds COM numbers 1 to 16 to devices and looks for the
 * instrument. The constructor lays out the radio group, the device rows, the network rows and the
 * search row. refreshPorts then fills the port list at once and again on every timer tick. Every
 * way of giving the checked COM number a device ends in bindCheckedPort, which writes the
 * `changed` map that deviceOfPort reads ahead of services.deviceOf, and showCheckedDevice then
 * redraws the text. A search starts in findInstrument, asks the held port and an InstrumentFinder
 * side by side, and ends in searchEnded once both are done; done() tears down any search still
 * running.
 */
#include "ui/CommPortDialog.h"

#include "config/ComPorts.h"
#include "device/LineStream.h"
#include "device/NetworkAddress.h"
#include "device/PortError.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <utility>

namespace {

// One radio button: its COM number, which is also its id in the button group, and its untranslated
// caption, where & marks the shortcut letter; COMM 11 to 16 have none.
struct PortChoice {
    std::uint8_t port;
    const char* text;
};

constexpr std::array<PortChoice, kComPortCount> kPortChoices{{
    {1, QT_TRANSLATE_NOOP("CommPortDialog", "COMM &1")},
    {2, QT_TRANSLATE_NOOP("CommPortDialog", "COMM &2")},
    {3, QT_TRANSLATE_NOOP("CommPortDialog", "COMM &3")},
    {4, QT_TRANSLATE_NOOP("CommPortDialog", "COMM &4")},
    {5, QT_TRANSLATE_NOOP("CommPortDialog", "COMM &5")},
    {6, QT_TRANSLATE_NOOP("CommPortDialog", "COMM &6")},
    {7, QT_TRANSLATE_NOOP("CommPortDialog", "COMM &7")},
    {8, QT_TRANSLATE_NOOP("CommPortDialog", "COMM &8")},
    {9, QT_TRANSLATE_NOOP("CommPortDialog", "COMM &9")},
    {10, QT_TRANSLATE_NOOP("CommPortDialog", "COMM 1&0")},
    {11, QT_TRANSLATE_NOOP("CommPortDialog", "COMM 11")},
    {12, QT_TRANSLATE_NOOP("CommPortDialog", "COMM 12")},
    {13, QT_TRANSLATE_NOOP("CommPortDialog", "COMM 13")},
    {14, QT_TRANSLATE_NOOP("CommPortDialog", "COMM 14")},
    {15, QT_TRANSLATE_NOOP("CommPortDialog", "COMM 15")},
    {16, QT_TRANSLATE_NOOP("CommPortDialog", "COMM 16")},
}};
// Radios fill columns of eight: choice i goes to row i % 8, column i / 8, so COMM 10 (i = 9) lands
// in row 1 of the second column.
constexpr int kRowsPerColumn = 8;
// A serial device server's first port, as many number them.
constexpr int kFirstServerPort = 4001;

struct ProtocolChoice {
    NetworkAddress::Protocol protocol;
    const char* text;
};

// The order here is the order of the protocol combo box's items, so useNetworkPort can index this
// array by the combo's current index.
constexpr std::array<ProtocolChoice, 2> kProtocolChoices{{
    {NetworkAddress::Protocol::Rfc2217, QT_TRANSLATE_NOOP("CommPortDialog", "RFC 2217")},
    {NetworkAddress::Protocol::Tcp, QT_TRANSLATE_NOOP("CommPortDialog", "Raw TCP")},
}};

// Whether a port of that name sets its line, as its kind of line says; none for a name that is
// no port's.
std::optional<bool> setsLine(const std::string& name) {
    // Building a line stream is the test: a PortError from makeLineStream means the name parses as
    // no kind of port.
    try {
        return makeLineStream(name)->setsLine();
    } catch (const PortError&) {
        return std::nullopt;
    }
}

QString lineSettingText(bool sets) {
    return sets ? CommPortDialog::tr("Mirafen sets the line to 9600 8N1.")
                : CommPortDialog::tr("The server's own line settings stand: set 9600 8N1 on the "
                                     "server.");
}

// The network port a name gives; none for a device path or a name that is not whole.
std::optional<NetworkAddress> networkAddressOf(const std::string& name) {
    // NetworkAddress::of throws PortError for a name it cannot take, which becomes none here, so
    // the result doubles as a test for a network name.
    try {
        return NetworkAddress::of(name);
    } catch (const PortError&) {
        return std::nullopt;
    }
}

} // namespace

CommPortDialog::CommPortDialog(QWidget* parent, std::uint8_t currentPort, Services services)
    : QDialog(parent)
    , services(std::move(services))
    , ports(new QButtonGroup(this)) {
    setWindowTitle(tr("Comm Port Setting"));
    setModal(true);

    auto* box = new QGroupBox(tr("Comm Port"), this);
    auto* grid = new QGridLayout(box);
    for (std::size_t i = 0; i < kPortChoices.size(); ++i) {
        const PortChoice& choice = kPortChoices[i];
        auto* radio = new QRadioButton(tr(choice.text), box);
        radio->setObjectName(QString("commPort%1").arg(choice.port));
        // The id given to addButton is the COM number, so checkedId() and id() yield COM numbers
        // directly throughout the dialog.
        ports->addButton(radio, choice.port);
        grid->addWidget(radio, static_cast<int>(i) % kRowsPerColumn,
                        static_cast<int>(i) / kRowsPerColumn);
    }
    // Checks the radio whose id is the COM number comNumberOf gives for currentPort. This happens
    // before the toggle signal is connected and before the device labels exist, so the first
    // redraw is left to refreshPorts.
    ports->button(comNumberOf(currentPort))->setChecked(true);
    // idToggled fires both for the radio losing its check and for the one gaining it; reacting
    // only to checked redraws once per switch.
    connect(ports, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            showCheckedDevice();
    });

    auto* devices = new QGroupBox(tr("Device"), this);
    auto* deviceRows = new QVBoxLayout(devices);
    deviceRows->addLayout(buildDeviceRows());
    deviceRows->addLayout(buildNetworkRows());

    auto* ok = new QPushButton(tr("&OK"), this);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CommPortDialog::accept);

    auto* choices = new QHBoxLayout;
    choices->addWidget(box);
    choices->addWidget(devices, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(buildSearchRow());
    layout->addWidget(ok, 0, Qt::AlignHCenter);

    // Fills the list at once rather than after the first second; the timer then reads the ports
    // again every kRefreshMs.
    refreshPorts();
    connect(&refreshTimer, &QTimer::timeout, this, &CommPortDialog::refreshPorts);
    refreshTimer.start(kRefreshMs);
}

QLayout* CommPortDialog::buildDeviceRows() {
    checkedDevice = new QLabel(this);
    checkedDevice->setObjectName("checkedDevice");
    checkedDevice->setWordWrap(true);
    checkedDevice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    checkedLine = new QLabel(this);
    checkedLine->setObjectName("checkedLine");
    checkedLine->setWordWrap(true);

    portList = new QListWidget(this);
    portList->setObjectName("discoveredPorts");
    portList->setAccessibleName(tr("Serial ports on this computer"));
    portList->setMinimumWidth(360);
    // Both signals lead to portPicked; where a click also activates the item, the path is bound
    // twice, which writes the same map entry again.
    connect(portList, &QListWidget::itemActivated, this, &CommPortDialog::portPicked);
    connect(portList, &QListWidget::itemClicked, this, &CommPortDialog::portPicked);

    pathEdit = new QLineEdit(this);
    pathEdit->setObjectName("devicePathEdit");
    pathEdit->setPlaceholderText(tr("/dev/ttyUSB0"));
    auto* use = new QPushButton(tr("&Use"), this);
    use->setObjectName("useDeviceButton");
    // Not an auto-default button, so Enter in the dialog keeps going to OK.
    use->setAutoDefault(false);
    const auto useTypedPath = [this] {
        const QString path = pathEdit->text().trimmed();
        if (!path.isEmpty())
            bindCheckedPort(QFile::encodeName(path).toStdString());
    };
    connect(use, &QPushButton::clicked, this, useTypedPath);
    // Enter also closes the dialog through its default button, with the typed path taken.
    connect(pathEdit, &QLineEdit::returnPressed, this, useTypedPath);

    auto* typed = new QHBoxLayout;
    auto* typedCaption = new QLabel(tr("Other device:"), this);
    typedCaption->setBuddy(pathEdit);
    // Else a screen reader names the field after the group around it, "Device".
    pathEdit->setAccessibleName(tr("Other device"));
    typed->addWidget(typedCaption);
    typed->addWidget(pathEdit, 1);
    typed->addWidget(use);

    auto* rows = new QVBoxLayout;
    rows->addWidget(checkedDevice);
    rows->addWidget(checkedLine);
    rows->addWidget(new QLabel(tr("Ports (click one to use it):"), this));
    rows->addWidget(portList);
    rows->addLayout(typed);
    return rows;
}

QLayout* CommPortDialog::buildNetworkRows() {
    networkProtocol = new QComboBox(this);
    networkProtocol->setObjectName("networkProtocol");
    for (const ProtocolChoice& choice : kProtocolChoices) {
        // A made-up address of this protocol without TLS, used only to ask that kind of line
        // whether it sets the line, for the item's tooltip.
        const NetworkAddress example{choice.protocol, false, "host", "1"};
        networkProtocol->addItem(tr(choice.text));
        networkProtocol->setItemData(networkProtocol->count() - 1,
                                     lineSettingText(*setsLine(example.name())), Qt::ToolTipRole);
    }
    networkTls = new QCheckBox(tr("&TLS, certificates both ways"), this);
    networkTls->setObjectName("networkTls");
    networkTls->setToolTip(tr("rfc2217+tls:// or tcp+tls://: the server's certificate is checked "
                              "against TLSCA in zenset.sys, and this computer shows TLSCERT"));
    networkHost = new QLineEdit(this);
    networkHost->setObjectName("networkHostEdit");
    networkHost->setPlaceholderText(tr("bench3"));
    networkPort = new QSpinBox(this);
    networkPort->setObjectName("networkPortSpin");
    // Port 0 is left out: TCP ports run from 1 to 65535.
    networkPort->setRange(1, 65535);
    networkPort->setValue(kFirstServerPort);
    auto* use = new QPushButton(tr("Use &Network Port"), this);
    use->setObjectName("useNetworkButton");
    use->setAutoDefault(false);
    connect(use, &QPushButton::clicked, this, &CommPortDialog::useNetworkPort);
    // Enter in the host field does what the button does.
    connect(networkHost, &QLineEdit::returnPressed, this, &CommPortDialog::useNetworkPort);

    // The protocol on a line of its own, so that the host has room for a whole name.
    auto* protocolRow = new QHBoxLayout;
    auto* protocolLabel = new QLabel(tr("Network port:"), this);
    protocolLabel->setBuddy(networkProtocol);
    protocolRow->addWidget(protocolLabel);
    protocolRow->addWidget(networkProtocol, 1);
    protocolRow->addWidget(networkTls);
    auto* entry = new QHBoxLayout;
    auto* hostLabel = new QLabel(tr("Host:"), this);
    hostLabel->setBuddy(networkHost);
    auto* portLabel = new QLabel(tr("TCP port:"), this);
    portLabel->setBuddy(networkPort);
    entry->addWidget(hostLabel);
    entry->addWidget(networkHost, 1);
    entry->addWidget(portLabel);
    entry->addWidget(networkPort);
    entry->addWidget(use);
    auto* note = new QLabel(tr("Without TLS a serial device server's port has no password and its "
                               "traffic is not encrypted: choose TLS where the server offers it, "
                               "else use one on a trusted network or through a tunnel."),
                            this);
    note->setObjectName("networkNote");
    note->setWordWrap(true);

    auto* rows = new QVBoxLayout;
    rows->addLayout(protocolRow);
    rows->addLayout(entry);
    rows->addWidget(note);
    return rows;
}

void CommPortDialog::useNetworkPort() {
    // Only the host is checked for emptiness; the spin box always holds a port in range.
    std::string host = networkHost->text().trimmed().toStdString();
    if (host.empty())
        return;
    // An IPv6 address may come in its brackets or without.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    NetworkAddress address{
        kProtocolChoices[static_cast<std::size_t>(networkProtocol->currentIndex())].protocol,
        networkTls->isChecked(), host, std::to_string(networkPort->value())};
    const std::string name = address.name();
    // The built name is parsed back, and only a name that parses is bound; otherwise the reason
    // goes to the search result line and no binding changes.
    if (networkAddressOf(name))
        bindCheckedPort(name);
    else
        searchResult->setText(
            tr("%1 is no host name or address.").arg(QString::fromStdString(host)));
}

QLayout* CommPortDialog::buildSearchRow() {
    findButton = new QPushButton(tr("Find the &Instrument"), this);
    findButton->setObjectName("findInstrumentButton");
    findButton->setAutoDefault(false);
    connect(findButton, &QPushButton::clicked, this, &CommPortDialog::findInstrument);
    searchResult = new QLabel(this);
    searchResult->setObjectName("searchResult");
    searchResult->setWordWrap(true);

    auto* row = new QHBoxLayout;
    row->addWidget(findButton);
    row->addWidget(searchResult, 1);
    return row;
}

void CommPortDialog::done(int result) {
    // However the window closes, the search lets go of every port it opened before the choice
    // is applied, so that the chosen port can be opened.
    searchDrivers.clear();
    // The finder goes after its drivers, which were built on its lines.
    finder.reset();
    // std::exchange clears the flag as it reads it, so stopAsking runs at most once and an answer
    // queued before the close is dropped by heldPortAnswered.
    if (std::exchange(askingHeldPort, false))
        services.heldPort.stopAsking();
    QDialog::done(result);
}

void CommPortDialog::findInstrument() {
    // The port this program holds is asked through its own line, which keeps it: the poll goes
    // on there, and the instrument is most likely there.
    const CommPortDialog::HeldPort& held = services.heldPort;
    // With no device function there is no held port. askingHeldPort also needs both ask and
    // stopAsking, so a port that cannot be told to stop is never asked.
    heldDevice = held.device ? held.device() : std::string();
    // Clears a find from an earlier search, which would otherwise win over this one in
    // showSearchResult.
    foundOnHeldPort.reset();
    askingHeldPort = !heldDevice.empty() && held.ask && held.stopAsking;
    if (askingHeldPort)
        held.ask(
            std::chrono::duration_cast<std::chrono::milliseconds>(InstrumentFinder::kAnswerTime),
            [this](const std::optional<DeviceIdentity>& identity) {
                // Taken from the dialog's loop: the line's own call is under way.
                QMetaObject::invokeMethod(
                    this, [this, identity] { heldPortAnswered(identity); }, Qt::QueuedConnection);
            });
    std::vector<std::string> paths;
    // Adds a path unless it is the held device or one already listed, by equal text or by
    // isSameDevice, so the held port is asked only through its own line and no device is listed
    // twice.
    const auto add = [this, &paths](const std::string& path) {
        const auto same = [&path](const std::string& known) {
            return known == path || isSameDevice(known, path);
        };
        if (!same(heldDevice) && std::ranges::none_of(paths, same))
            paths.push_back(path);
    };
    // Discovered serial ports come first, then the network ports and named devices, in the order
    // the list shows them.
    for (const DiscoveredPort& port : shownPorts)
        add(port.devicePath);
    for (const std::string& namedPort : shownNamedPorts)
        add(namedPort);
    finder = std::make_unique<InstrumentFinder>(paths, InstrumentFinder::Clock::now(),
                                                services.lineSettings);
    // The button stays off until searchEnded, so only one search runs at a time.
    findButton->setEnabled(false);
    searchResult->setText(tr("Looking for the instrument..."));
    for (SessionLine* line : finder->lines()) {
        // One driver per finder line, owned by searchDrivers rather than by a Qt parent, so
        // clearing the vector in done() or searchEnded destroys them.
        searchDrivers.push_back(std::make_unique<EventLoopDriver>(*line, nullptr));
        searchDrivers.back()->wake();
    }
    // The end is taken from the dialog's loop: the search's own call is still under way.
    finder->onEnded([this] {
        QMetaObject::invokeMethod(this, &CommPortDialog::searchEnded, Qt::QueuedConnection);
    });
}

void CommPortDialog::heldPortAnswered(const std::optional<DeviceIdentity>& identity) {
    // An answer that comes after done(), or after the held port was already settled, is ignored.
    if (!askingHeldPort)
        return;
    askingHeldPort = false;
    if (identity)
        foundOnHeldPort = InstrumentFinder::Found{heldDevice, *identity};
    // If the finder has not yet finished, searchEnded returns and waits for it.
    searchEnded();
}

void CommPortDialog::searchEnded() {
    // Both ends call here, the finder's and the held port's, and only the later one gets past this
    // test. After done() the finder is gone, and a queued call does nothing.
    if (!finder || !finder->finished() || askingHeldPort)
        return;
    // The result is shown before the finder is reset, since showSearchResult reads its find and
    // its passed-over reasons.
    showSearchResult();
    searchDrivers.clear();
    finder.reset();
    findButton->setEnabled(true);
}

void CommPortDialog::showSearchResult() {
    // An answer on the held port wins over a find by the search.
    const std::optional<InstrumentFinder::Found>& found =
        foundOnHeldPort ? foundOnHeldPort : finder->found();
    if (!found) {
        QString text = tr("No instrument answered.");
        // Each path the finder did not ask adds a line with its reason: with two ports skipped,
        // the text has three lines.
        for (const std::string& reason : finder->passedOver())
            text += "\n" + tr("Not asked: %1").arg(QString::fromLocal8Bit(reason));
        searchResult->setText(text);
        return;
    }
    // Finding the COM number may move the checked radio or bind the found path to it, which shows
    // in the device rows too.
    const int comNumber = checkComNumberOf(found->devicePath);
    // One arg() for all three: a chained arg() would read a "%1" in the instrument's serial
    // number, or in the device path, as a place for the next value.
    searchResult->setText(tr("Zentiq %1 found on %2, COMM %3.")
                              .arg(QString::fromLatin1(found->identity.serialText),
                                   QString::fromLocal8Bit(found->devicePath),
                                   QString::number(comNumber)));
}

int CommPortDialog::checkComNumberOf(const std::string& path) {
    // Walks the radios in the group's order and checks the first whose device equals path or is
    // the same device; setChecked fires idToggled, which redraws.
    for (QAbstractButton* radio : ports->buttons()) {
        const std::string device = deviceOfPort(ports->id(radio));
        if (device == path || isSameDevice(device, path)) {
            radio->setChecked(true);
            return ports->id(radio);
        }
    }
    const DiscoveredPort* port = findPort(shownPorts, path);
    // When no COM number stands for the device, the checked one gets it: in its stored form when
    // the path is a discovered port, or else as found.
    bindCheckedPort(port != nullptr ? storedPortPath(*port) : path);
    return ports->checkedId();
}

std::uint8_t CommPortDialog::chosenPort() const {
    // The id is the COM number. The constructor checked one radio, and in an exclusive group a
    // check only moves, so one stays checked.
    return static_cast<std::uint8_t>(ports->checkedId());
}

std::string CommPortDialog::deviceOfPort(int comNumber) const {
    const auto found = changed.find(comNumber);
    // A COM number changed here shows its new device; the others show what services.deviceOf
    // gives.
    return found != changed.end() ? found->second : services.deviceOf(comNumber);
}

void CommPortDialog::bindCheckedPort(const std::string& path) {
    // Overwrites any earlier choice for the same COM number; only the last one reaches
    // changedDevices().
    changed[ports->checkedId()] = path;
    showCheckedDevice();
}

void CommPortDialog::portPicked(QListWidgetItem* item) {
    const auto index = static_cast<std::size_t>(portList->row(item));
    // Rows are the serial ports, then the named ports, as refreshPorts adds them: with 3 serial
    // ports, row 4 is shownNamedPorts[1]. The row saying no ports were found lies past both ranges
    // and binds nothing.
    if (index < shownPorts.size())
        bindCheckedPort(storedPortPath(shownPorts[index]));
    else if (index - shownPorts.size() < shownNamedPorts.size())
        bindCheckedPort(shownNamedPorts[index - shownPorts.size()]);
}

void CommPortDialog::refreshPorts() {
    std::vector<DiscoveredPort> found =
        services.listPorts ? services.listPorts() : std::vector<DiscoveredPort>{};
    std::vector<std::string> named = namedPortsOfComNumbers(found);
    // An unchanged list is left alone, which keeps the row the user has in view. The count test
    // makes the first call fill the list even when both are empty, by adding the no-ports row.
    if (found == shownPorts && named == shownNamedPorts && portList->count() > 0)
        return;
    shownPorts = std::move(found);
    shownNamedPorts = std::move(named);
    portList->clear();
    for (const DiscoveredPort& port : shownPorts)
        portList->addItem(QString::fromLocal8Bit(portLabel(port)));
    for (const std::string& name : shownNamedPorts)
        portList->addItem((networkAddressOf(name) ? tr("%1 (network)")
                           : std::filesystem::exists(name) ? tr("%1")
                                                             : tr("%1 (not present)"))
                              .arg(QString::fromLocal8Bit(name)));
    if (shownPorts.empty() && shownNamedPorts.empty())
        portList->addItem(tr("No serial ports were found."));
    // Named ports and their labels may have changed, so the device rows are redrawn with them.
    showCheckedDevice();
}

std::vector<std::string>
CommPortDialog::namedPortsOfComNumbers(const std::vector<DiscoveredPort>& found) const {
    std::vector<std::string> names;
    const auto add = [&found, &names](const std::string& device) {
        // Skips names that are among the serial ports found and names already added.
        if (findPort(found, device) == nullptr && std::ranges::find(names, device) == names.end())
            names.push_back(device);
    };
    for (int comNumber = 1; comNumber <= kComPortCount; ++comNumber) {
        // A COM number standing for a network port lists that port. Otherwise its stored device is
        // listed, when storedDeviceOf is set and zenset.sys gives one, even if this dialog bound
        // another device to it.
        if (const std::string device = deviceOfPort(comNumber); networkAddressOf(device))
            add(device);
        else if (const auto stored = services.storedDeviceOf ? services.storedDeviceOf(comNumber)
                                                             : std::nullopt)
            add(*stored);
    }
    return names;
}

void CommPortDialog::showCheckedDevice() {
    for (QAbstractButton* radio : ports->buttons())
        radio->setToolTip(QString::fromLocal8Bit(deviceOfPort(ports->id(radio))));
    const int comNumber = ports->checkedId();
    const std::string path = deviceOfPort(comNumber);
    QString text =
        tr("COMM %1 stands for %2").arg(QString::number(comNumber), QString::fromLocal8Bit(path));
    if (const DiscoveredPort* port = findPort(shownPorts, path))
        text += QString::fromLocal8Bit(" (" + portLabel(*port) + ")");
    // Two numbers for one device: the port the other stands for is this one, whichever is
    // chosen.
    QStringList others;
    // Example: with COM 2 checked and COM 5 on the same device, the text ends "Warning: COMM 5
    // stands for this device too."
    for (int other = 1; other <= kComPortCount; ++other) {
        const std::string device = deviceOfPort(other);
        if (other != comNumber && (device == path || isSameDevice(device, path)))
            others << tr("COMM %1").arg(other);
    }
    if (!others.isEmpty())
        text += "\n" + tr("Warning: %1 stands for this device too.").arg(others.join(", "));
    checkedDevice->setText(text);
    // A path that no kind of line accepts is named as no port's, in place of the line-setting
    // text.
    const std::optional<bool> sets = setsLine(path);
    checkedLine->setText(sets ? lineSettingText(*sets)
                              : tr("This is no port's name: %1").arg(QString::fromLocal8Bit(path)));
}

#include "moc_CommPortDialog.cpp"
