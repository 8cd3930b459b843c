/*
 * Builds the fixed-size main dialog and wires its parts together: the lead grid and option groups
 * edit the document, the link's poll feeds the attached-instrument panel and the approved-setup
 * watch, and instrument, file and setup-sheet commands run from buttons and the window's
 * context-menu actions. The construction order matters: the data folder is established before any
 * catalogue is read, and buildLayout creates devicePanel, approvedSetup and instrumentCommands
 * before AttachedInstrument and buildActions use them. Closing goes through mayDropSetup, and
 * while the application is held the window only hides.
 */
#include "ui/MainWindow.h"

#include "config/ExampleCatalogue.h"
#include "config/ModuleCatalogue.h"
#include "device/PortError.h"
#include "record/TransferHistory.h"
#include "setup/FileError.h"
#include "ui/AboutDialog.h"
#include "ui/ApprovedSetupWatch.h"
#include "ui/AttachedInstrument.h"
#include "ui/CatalogueWatch.h"
#include "ui/DepartmentStatus.h"
#include "ui/DeviceInfoGroup.h"
#include "ui/Help.h"
#include "ui/HistoryDialog.h"
#include "ui/InstrumentCommands.h"
#include "ui/LeadGrid.h"
#include "ui/LeadTableModel.h"
#include "ui/Messages.h"
#include "ui/OptionGroups.h"
#include "ui/SetupSheetActions.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The texts of the instrument's and the file's buttons are alike; a screen reader says what
// each does.
QPushButton* pushButton(const QString& text, const char* name, const QString& spokenName = {}) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAccessibleName(spokenName);
    return button;
}

QGroupBox* buttonGroup(QWidget* parent, const QString& title, QPushButton* first,
                       QPushButton* second) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(first);
    layout->addWidget(second);
    return box;
}

QHBoxLayout* sideBySide(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets)
        row->addWidget(widget);
    return row;
}

} // namespace

MainWindow::MainWindow(QWidget* parent, CommPortDialog::PortLister listPorts,
                       EventLoopDriver::Clock clock, FrameTrace trace)
    : QDialog(parent)
    , listPorts(listPorts ? std::move(listPorts) : [] { return discoverSerialPorts(); })
    , link(new InstrumentLink(settings, trace, std::move(clock), this)) {
    setWindowTitle(tr("Mirafen for Zentiq "));
    setAccessibleName(tr("Mirafen for Zentiq"));
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    // The module list comes from a catalogue that may lie in the data folder.
    settings.establishDataFolder();
    sheetActions = new SetupSheetActions(*this, document, *link, settings);
    setLayout(buildLayout());
    // Needs devicePanel, which buildLayout has just created.
    attached = new AttachedInstrument(this, document, *devicePanel, *link, settings);
    // Comes after AttachedInstrument, whose commandsEnabled it connects, and after buildLayout,
    // whose approvedSetup, instrumentCommands and buttons it uses.
    buildActions();
    connect(devicePanel, &DeviceInfoGroup::moduleChosen, attached,
            &AttachedInstrument::selectModuleType);
    // Fills the module list now; the watch below refills it whenever one of the catalogue's places
    // changes.
    showModuleCatalogue();
    auto* catalogueWatch =
        new CatalogueWatch(this, ModuleCatalogue(settings.dataFolder()).places());
    connect(catalogueWatch, &CatalogueWatch::changed, this, &MainWindow::showModuleCatalogue);
    connect(link, &InstrumentLink::polled, attached, &AttachedInstrument::showPollOutcome);
    // The watch is given the serial of the instrument found, or an empty one when it is lost; an
    // outcome with no event changes nothing.
    connect(link, &InstrumentLink::polled, approvedSetup,
            [this](const IdentificationPoll::Outcome& outcome) {
                using Event = IdentificationPoll::Event;
                if (outcome.event == Event::InstrumentFound ||
                    outcome.event == Event::IdentityRefreshed)
                    approvedSetup->instrumentConnected(outcome.identity.serialText);
                else if (outcome.event == Event::InstrumentLost)
                    approvedSetup->instrumentConnected({});
            });
    // Said from the window's own loop: the failure comes within the line's event.
    link->connection().onLaterFailure([this](const PortError& error) {
        // The error is captured by value for the queued call.
        QMetaObject::invokeMethod(
            this, [this, error] { showPortFailure(error); }, Qt::QueuedConnection);
    });
    new QShortcut(QKeySequence(Qt::Key_F1), this, [this] { showHelp(this); });
}

MainWindow::~MainWindow() {
    // Hiding moves the focus out of the window, and an edit left shows the setup's value on
    // the way; the base class would hide only after the document is gone.
    hide();
}

QLayout* MainWindow::buildLayout() {
    // The model is parented to the window, which owns it along with the grid.
    auto* grid = new LeadGrid(this, *new LeadTableModel(this, document));
    auto* options = new OptionGroups(this, document);
    devicePanel = new DeviceInfoGroup(this, document);
    connect(devicePanel, &DeviceInfoGroup::connectionSetupClicked, this,
            [this] { runPortDialog(false); });
    connect(devicePanel, &DeviceInfoGroup::exampleCatalogueChosen, this,
            &MainWindow::copyExampleCatalogue);

    auto* right = new QVBoxLayout;
    right->addLayout(sideBySide({options->frequencyGroup(), options->shutOffGroup()}));
    right->addLayout(sideBySide({options->limitsGroup(), options->failuresGroup()}));
    right->addWidget(devicePanel);
    approvedSetup = new ApprovedSetupWatch(*this, document, settings);
    right->addWidget(approvedSetup->label());
    right->addLayout(
        sideBySide({options->startupGroup(), buildInstrumentGroup(), buildFileGroup()}));
    right->addStretch(1);
    right->addLayout(buildBottomRow());

    auto* layout = new QHBoxLayout;
    layout->addWidget(grid);
    layout->addLayout(right);
    // The window takes its layout's size and cannot be resized; the grid's hidden controls keep
    // their room, so it stays the same.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return layout;
}

void MainWindow::buildActions() {
    const auto add = [this](const QString& text, const char* name) {
        auto* action = new QAction(text, this);
        action->setObjectName(name);
        // The window's actions are its context menu, and their shortcuts work wherever the
        // focus is in it.
        addAction(action);
        return action;
    };
    QAction* compare = add(tr("&Compare with Instrument..."), "compareAction");
    // Off until AttachedInstrument enables the instrument's commands.
    compare->setEnabled(false);
    connect(compare, &QAction::triggered, instrumentCommands,
            &InstrumentCommands::compareWithDevice);
    connect(add(tr("Transfer &History..."), "historyAction"), &QAction::triggered, this,
            &MainWindow::showHistory);
    QAction* verify = add(tr("&Verify After Saving"), "verifyAfterSavingAction");
    verify->setCheckable(true);
    // Starts from the saved setting; setVerifiesSaves takes each change.
    verify->setChecked(settings.verifiesSaves());
    connect(verify, &QAction::toggled, this, &MainWindow::setVerifiesSaves);
    QAction* print = add(tr("&Print Setup Sheet..."), "printAction");
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, sheetActions, &SetupSheetActions::showPreview);
    connect(add(tr("&Export Setup Sheet as PDF..."), "exportAction"), &QAction::triggered,
            sheetActions, &SetupSheetActions::exportSheet);
    addAction(approvedSetup->loadAction());
    connect(add(tr("&About Mirafen..."), "aboutAction"), &QAction::triggered, this,
            &MainWindow::showAbout);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // Load, Save and Compare are enabled and disabled together.
    connect(attached, &AttachedInstrument::commandsEnabled, this, [this, compare](bool on) {
        deviceLoadButton->setEnabled(on);
        deviceSaveButton->setEnabled(on);
        compare->setEnabled(on);
    });
}

QWidget* MainWindow::buildInstrumentGroup() {
    deviceLoadButton = pushButton(tr("&Load From"), "deviceLoadButton", tr("Load From Instrument"));
    deviceSaveButton = pushButton(tr("&Save To"), "deviceSaveButton", tr("Save To Instrument"));
    instrumentCommands = new InstrumentCommands(*this, document, *link, settings);
    connect(deviceLoadButton, &QPushButton::clicked, instrumentCommands,
            &InstrumentCommands::loadFromDevice);
    connect(deviceSaveButton, &QPushButton::clicked, this, [this] {
        // A save goes ahead only when the approved-setup watch allows writing, and askAgain runs
        // after every save that was started, whatever its outcome.
        if (!approvedSetup->mayWrite())
            return;
        instrumentCommands->saveToDevice();
        approvedSetup->askAgain();
    });
    return buttonGroup(this, tr("Zentiq"), deviceLoadButton, deviceSaveButton);
}

QWidget* MainWindow::buildFileGroup() {
    // The mnemonics are on F and T here and on L and S for the instrument's buttons, so each key
    // reaches one button.
    auto* load = pushButton(tr("Load &From"), "fileLoadButton", tr("Load From File"));
    auto* save = pushButton(tr("Save &To"), "fileSaveButton", tr("Save To File"));
    connect(load, &QPushButton::clicked, this, &MainWindow::loadFromFile);
    connect(save, &QPushButton::clicked, this, &MainWindow::saveToFile);
    return buttonGroup(this, tr("File"), load, save);
}

QLayout* MainWindow::buildBottomRow() {
    auto* about = pushButton(tr("&About"), "aboutButton");
    auto* close = pushButton(tr("&Close"), "closeButton");
    // Close is the default button, so Enter outside an edit closes the window through accept.
    close->setDefault(true);
    connect(about, &QPushButton::clicked, this, &MainWindow::showAbout);
    connect(close, &QPushButton::clicked, this, &MainWindow::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(about);
    // The line on the department's record takes the room between the buttons; without it, the
    // stretch does.
    row->addWidget(new DepartmentStatus(this, settings), 1);
    row->addStretch();
    row->addWidget(close);
    return row;
}

void MainWindow::showModuleCatalogue() {
    const ModuleCatalogue catalogue(settings.dataFolder());
    devicePanel->fillModuleList(catalogue.listing(), findExampleCatalogue().has_value());
    // attached hears of the change after the list holds the new catalogue.
    attached->catalogueChanged();
}

void MainWindow::copyExampleCatalogue() {
    const std::optional<std::string> example = findExampleCatalogue();
    // Without an example catalogue nothing is copied and nothing is said.
    if (!example)
        return;
    try {
        // The leading :: calls the free function, not this member of the same name; it returns the
        // path written.
        const std::string copy = ::copyExampleCatalogue(*example, settings.dataFolder());
        showModuleCatalogue();
        showInformation(this,
                        tr("The example module catalogue was copied to %1.")
                            .arg(QFile::decodeName(copy.c_str())),
                        tr("Its module types are only an example: put the catalogue from the "
                           "instrument's maker in its place."));
    } catch (const FileError& error) {
        // A failed copy leaves the module list as it was and shows the file error.
        showFileError(this, error);
    }
}

void MainWindow::showAbout() {
    AboutDialog(this).exec();
}

void MainWindow::showHistory() {
    HistoryDialog(this, settings).exec();
}

void MainWindow::accept() {
    // hideWhileHeld comes first: while the program is held, closing only hides the window, the
    // setup stays, and nothing is asked.
    if (!hideWhileHeld() && mayDropSetup(EditsDroppedBy::Closing))
        QDialog::accept();
}

void MainWindow::reject() {
    if (!hideWhileHeld() && mayDropSetup(EditsDroppedBy::Closing))
        QDialog::reject();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Enter in an edit reaches the window only when the edit has no use for it; it commits
    // the edit instead of pressing Close.
    // The edit already holds what was typed in the setup; it shows it as the setup took it, as
    // it does when it loses the focus.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (QWidget* edit = qobject_cast<QLineEdit*>(focusWidget()); enter && edit != nullptr) {
        edit->clearFocus();
        edit->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool MainWindow::mayDropSetup(EditsDroppedBy droppedBy) {
    // An unchanged setup closes without asking; otherwise the technician's answer decides.
    return !setupChanged() || confirmDroppingEdits(this, droppedBy);
}

bool MainWindow::hideWhileHeld() {
    // When the application quits on its last window, closing goes ahead as usual.
    if (QGuiApplication::quitOnLastWindowClosed())
        return false;
    // The dialog's own hiding would end its modal run, which has to go on while the program is
    // held.
    QWidget::setVisible(false);
    return true;
}

bool MainWindow::selectModuleType(int code) {
    // Hands the code to AttachedInstrument and returns its answer.
    return attached->selectModuleType(code);
}

#include "moc_MainWindow.cpp"
