#pragma once

#include "device/InstrumentFinder.h"
#include "device/SerialPortDiscovery.h"
#include "ui/EventLoopDriver.h"

#include <QDialog>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

// "Comm Port Setting": picks COM 1 to 16 and shows what device each stands for, with the serial
// ports this computer has, the network ports COM numbers stand for and every other device
// zenset.sys names (as `mirafen-cli ports` lists them), from which the checked
// COM n can be given another device, or a serial device server's port entered by host and port.
// Every way of closing it counts as a choice: the caller stores changedDevices() and applies
// chosenPort() after exec() whatever it returned.
class CommPortDialog : public QDialog {
    Q_OBJECT
public:
    using DeviceNamer = std::function<std::string(int comNumber)>;
    using PortLister = std::function<std::vector<DiscoveredPort>()>;

    // Answers a question put to the program's own port: the identity, none when none came.
    using IdentityAnswer = std::function<void(const std::optional<DeviceIdentity>& identity)>;

    // The program's own port. The search asks it through the program's own line, which stays
    // open and goes on polling until the dialog has closed.
    struct HeldPort {
        // Its device, empty for none.
        std::function<std::string()> device;
        // Asks the instrument there for its identity for at most wait.
        std::function<void(std::chrono::milliseconds wait, IdentityAnswer answered)> ask;
        // Asks no more: answered will not run.
        std::function<void()> stopAsking;
    };

    // What the dialog needs of the program.
    struct Services {
        DeviceNamer deviceOf;
        PortLister listPorts;
        HeldPort heldPort;
        // The device zenset.sys gives COM n (COMMDEVICE<n>); none when it gives none.
        std::function<std::optional<std::string>(int comNumber)> storedDeviceOf{};
        // How the search opens the ports (the files of TLS ports).
        LineSettings lineSettings{};
    };

    // How often the list of ports is read again, so an adapter plugged in shows by itself.
    static constexpr int kRefreshMs = 1000;

    CommPortDialog(QWidget* parent, std::uint8_t currentPort, Services services);

    std::uint8_t chosenPort() const;
    // The COM numbers given another device here, with the paths to store for them.
    const std::map<int, std::string>& changedDevices() const { return changed; }

    // Gives the checked COM n the device at path.
    void bindCheckedPort(const std::string& path);

    // Ends a search still running, then closes.
    void done(int result) override;

private:
    QLayout* buildDeviceRows();
    QLayout* buildNetworkRows();
    // Gives the checked COM n the network port entered, when it is whole.
    void useNetworkPort();
    QLayout* buildSearchRow();
    void findInstrument();
    void heldPortAnswered(const std::optional<DeviceIdentity>& identity);
    // Ends the search once the program's own port and every other has answered or had its time.
    void searchEnded();
    void showSearchResult();
    // Checks the first COM n that stands for the device at path, or gives it to the checked one.
    int checkComNumberOf(const std::string& path);
    void refreshPorts();
    // The network ports the COM numbers stand for and the devices zenset.sys names that are not
    // among the serial ports found, each once.
    std::vector<std::string> namedPortsOfComNumbers(const std::vector<DiscoveredPort>& found) const;
    void showCheckedDevice();
    void portPicked(QListWidgetItem* item);
    std::string deviceOfPort(int comNumber) const;

    Services services;
    QButtonGroup* ports;
    QPushButton* findButton = nullptr;
    QLabel* searchResult = nullptr;
    std::unique_ptr<InstrumentFinder> finder;
    std::string heldDevice;
    bool askingHeldPort = false;
    std::optional<InstrumentFinder::Found> foundOnHeldPort;
    // Drive the finder's lines; they go before it.
    std::vector<std::unique_ptr<EventLoopDriver>> searchDrivers;
    QLabel* checkedDevice = nullptr;
    // What the checked device's kind of line does with the line's settings.
    QLabel* checkedLine = nullptr;
    QListWidget* portList = nullptr;
    QLineEdit* pathEdit = nullptr;
    QTimer refreshTimer;
    QComboBox* networkProtocol = nullptr;
    QCheckBox* networkTls = nullptr;
    QLineEdit* networkHost = nullptr;
    QSpinBox* networkPort = nullptr;
    std::vector<DiscoveredPort> shownPorts;
    // namedPortsOfComNumbers(), listed after the serial ports.
    std::vector<std::string> shownNamedPorts;
    std::map<int, std::string> changed;
};
