/*
 * Builds the transfer history window: a serial filter, an optional choice of record, the table,
 * and a line reporting trouble. The table shows whichever HistoryModel is current. showRecord sets
 * that model, reapplies the filter, puts the columns in kShownOrder and refreshes the trouble
 * line, which each model's troubleFound refreshes again later. The local record is filtered on
 * every keystroke, while the department waits for typingPause so that typing does not send a
 * question per character.
 */
#include "ui/HistoryDialog.h"

#include "record/TransferHistory.h"
#include "ui/HistoryModel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The order in which the table shows the columns: what became of each transfer first, so that
// it shows without scrolling, then the instrument, the file, who and where, and the digest.
constexpr std::array kShownOrder{
    &TransferRow::time,         &TransferRow::action,      &TransferRow::result,
    &TransferRow::serialBefore, &TransferRow::serialAfter, &TransferRow::detail,
    &TransferRow::module,       &TransferRow::firmware,    &TransferRow::setupFile,
    &TransferRow::device,       &TransferRow::program,     &TransferRow::user,
    &TransferRow::host,         &TransferRow::setupSha256,
};
// Only the counts are checked: a column added to the record but not to this order, or the reverse,
// fails to compile.
static_assert(kShownOrder.size() == kTransferColumns.size());

// A column is at most this many average characters wide; a longer text shows whole in its tip.
constexpr int kWidestColumnCharacters = 32;

// The model's column of field is its place in kTransferColumns; a field not listed there gives
// kTransferColumns.size().
int columnOf(std::string TransferRow::*field) {
    return static_cast<int>(std::ranges::find(kTransferColumns, field, &TransferColumn::field) -
                            kTransferColumns.begin());
}

// Only the most pressing trouble is shown: an unreadable record first, then a pending question to
// the department, then bad lines by number. An empty result hides the line.
QString badLinesText(const HistoryModel& model, const QString& path) {
    if (!model.unreadable().isEmpty())
        return model.unreadable();
    if (model.asking())
        return HistoryDialog::tr("Asking the department's record...");
    if (model.badLines().empty())
        return {};
    QStringList lines;
    for (const auto& [line, reason] : model.badLines())
        lines << QString::number(line);
    return HistoryDialog::tr("Lines of %1 that hold no transfer and are not shown: %2")
        .arg(path, lines.join(", "));
}

// The tooltip carries each bad line's reason, one per line, since the visible text lists only the
// numbers.
QString badLinesDetail(const HistoryModel& model) {
    QStringList reasons;
    for (const auto& [line, reason] : model.badLines())
        reasons << HistoryDialog::tr("line %1 %2").arg(line).arg(QString::fromStdString(reason));
    return reasons.join('\n');
}

} // namespace

HistoryDialog::HistoryDialog(QWidget* parent, const ProgramSettings& settings,
                             EventLoopDriver::Clock clock)
    : QDialog(parent)
    , historyPath(QFile::decodeName(transferHistoryPath(settings).c_str()))
    , local(new HistoryModel(this, transferHistoryPath(settings)))
    , table(new QTableView(this))
    , filter(new QLineEdit(this))
    , badLines(new QLabel(this)) {
    setWindowTitle(tr("Transfer History"));
    table->setObjectName("historyTable");
    // A screen reader names the table; its rows are the ones the filter lets through.
    table->setAccessibleName(tr("Transfers"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setMaximumSectionSize(fontMetrics().averageCharWidth() *
                                                     kWidestColumnCharacters);

    filter->setObjectName("serialFilter");
    auto* filterLabel = new QLabel(tr("&Serial Number:"), this);
    filterLabel->setBuddy(filter);
    typingPause.setSingleShot(true);
    typingPause.setInterval(kTypingPause);
    // Fires with whatever the field holds by then, so only the last text typed is sent to the
    // department.
    connect(&typingPause, &QTimer::timeout, this,
            [this] { model->filterBySerial(filter->text()); });
    // This computer's record is read at once; the department's is asked once typing pauses.
    connect(filter, &QLineEdit::textChanged, this, [this](const QString& serial) {
        // With no department record, model is local here, never equal to the null department, so
        // filtering is always immediate.
        if (model == department)
            typingPause.start();
        else
            model->filterBySerial(serial);
    });
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter);
    filterRow->addStretch(1);
    // The second model and the record choice exist only when the settings name a department
    // record; otherwise department stays null.
    if (const auto record = settings.departmentRecord()) {
        department = new HistoryModel(this, HistoryModel::Department{*record, std::move(clock)});
        // The department's first page comes after the table was shown: its columns fit it then.
        connect(department, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first) {
                    if (first == 0)
                        table->resizeColumnsToContents();
                });
        auto* choice = new QComboBox(this);
        choice->setObjectName("recordChoice");
        choice->addItems({tr("This Computer"), tr("Department")});
        auto* choiceLabel = new QLabel(tr("&Record:"), this);
        choiceLabel->setBuddy(choice);
        connect(choice, &QComboBox::currentIndexChanged, this,
                [this](int index) { showRecord(index == 0 ? local : department); });
        filterRow->addWidget(choiceLabel);
        filterRow->addWidget(choice);
    }

    badLines->setObjectName("badLinesText");
    badLines->setWordWrap(true);
    showRecord(local);
    // department is null without a department record, so only existing models are connected.
    for (HistoryModel* each : {local, department})
        if (each != nullptr)
            connect(each, &HistoryModel::troubleFound, this, &HistoryDialog::showTrouble);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(table);
    layout->addWidget(badLines);
    layout->addWidget(buttons);
    resize(960, 480);
}

void HistoryDialog::showRecord(HistoryModel* shown) {
    // A pause started while typing for the previous model would otherwise filter the new one a
    // second time.
    typingPause.stop();
    model = shown;
    table->setModel(model);
    // For the department this sends a question at once with the current filter text.
    model->filterBySerial(filter->text());
    QHeaderView* header = table->horizontalHeader();
    // Moves each column, left to right, to its place in kShownOrder, so that places already filled
    // are not disturbed. For example, Time is model column 0 and already first, while Action is
    // model column 2 and moves from visual place 2 to place 1.
    for (int column = 0; column < static_cast<int>(kShownOrder.size()); ++column)
        header->moveSection(
            header->visualIndex(columnOf(kShownOrder[static_cast<std::size_t>(column)])), column);
    table->resizeColumnsToContents();
    showTrouble();
}

void HistoryDialog::showTrouble() {
    badLines->setText(badLinesText(*model, historyPath));
    badLines->setToolTip(badLinesDetail(*model));
    // Hidden when empty, so no blank gap sits under the table.
    badLines->setVisible(!badLines->text().isEmpty());
}

#include "moc_HistoryDialog.cpp"
