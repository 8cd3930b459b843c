/*
 * Serves transfer rows to a table view in pieces through canFetchMore and fetchMore. A local model
 * holds a snapshot of the history file and a HistoryBackwards reader that walks it from the end,
 * collecting up to kRowsAFetch wanted rows per fetch. A department model asks DepartmentPages for
 * a page, and the answer arrives through the driver's called signal into takeAnswer.
 * filterBySerial discards the rows and starts again from the newest. Trouble is kept apart from
 * the rows and announced by troubleFound.
 */
#include "ui/HistoryModel.h"

#include "record/DepartmentPages.h"
#include "setup/Failure.h"

#include <array>

namespace {

// The headings of the record's columns, in its order.
constexpr std::array<const char*, kTransferColumns.size()> kHeadings{
    QT_TRANSLATE_NOOP("HistoryModel", "Time"),
    QT_TRANSLATE_NOOP("HistoryModel", "Program"),
    QT_TRANSLATE_NOOP("HistoryModel", "Action"),
    QT_TRANSLATE_NOOP("HistoryModel", "Device"),
    QT_TRANSLATE_NOOP("HistoryModel", "Serial Before"),
    QT_TRANSLATE_NOOP("HistoryModel", "Serial After"),
    QT_TRANSLATE_NOOP("HistoryModel", "Module"),
    QT_TRANSLATE_NOOP("HistoryModel", "Firmware"),
    QT_TRANSLATE_NOOP("HistoryModel", "Setup File"),
    QT_TRANSLATE_NOOP("HistoryModel", "Setup SHA-256"),
    QT_TRANSLATE_NOOP("HistoryModel", "Result"),
    QT_TRANSLATE_NOOP("HistoryModel", "Detail"),
    QT_TRANSLATE_NOOP("HistoryModel", "User"),
    QT_TRANSLATE_NOOP("HistoryModel", "Host"),
};

// Rows a fetch adds: a few screens, read from as many blocks as it takes to find them.
constexpr std::size_t kRowsAFetch = 500;

} // namespace

HistoryModel::HistoryModel(QObject* parent, const std::string& historyPath)
    : QAbstractTableModel(parent) {
    // On failure reader stays null and unreadable_ is set, so canFetchMore answers false and no
    // rows are shown.
    try {
        snapshot.emplace(historyPath);
        reader = std::make_unique<HistoryBackwards>(*snapshot);
    } catch (const Failure& failure) {
        unreadable_ = tr("The transfer history could not be read: %1")
                          .arg(QString::fromLocal8Bit(failure.what()));
    }
}

HistoryModel::HistoryModel(QObject* parent, const Department& department)
    : QAbstractTableModel(parent)
    , department(std::make_unique<DepartmentPages>(department.connection))
    , departmentDriver(new EventLoopDriver(*this->department, this, department.clock)) {
    departmentDriver->setObjectName("departmentDriver");
    connect(departmentDriver, &EventLoopDriver::called, this, &HistoryModel::takeAnswer);
}

HistoryModel::~HistoryModel() = default;

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kTransferColumns.size());
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // Both roles return the full text, so a value cut off by the dialog's maximum column width
    // still shows whole in its tip.
    const TransferRow& row = rows[static_cast<std::size_t>(index.row())];
    return QString::fromStdString(row.*
                                  kTransferColumns[static_cast<std::size_t>(index.column())].field);
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return tr(kHeadings[static_cast<std::size_t>(section)]);
}

bool HistoryModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.isValid() || !unreadable_.isEmpty())
        return false;
    // The department can fetch more while the last page named a next one and no question is
    // pending. A local file can fetch more while blocks remain before its start. Any unreadable
    // source stops both.
    return department ? !departmentRead && !department->asking() : reader && !reader->atStart();
}

bool HistoryModel::asking() const {
    return department && department->asking();
}

void HistoryModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    if (department) {
        askDepartment();
        return;
    }
    std::vector<TransferRow> found;
    bool newTrouble = false;
    try {
        fetchFromFile(found, newTrouble);
    } catch (const Failure& failure) {
        reader.reset();
        unreadable_ = tr("The transfer history could not be read: %1")
                          .arg(QString::fromLocal8Bit(failure.what()));
        newTrouble = true;
    }
    addRows(std::move(found));
    if (newTrouble)
        emit troubleFound();
}

void HistoryModel::askDepartment() {
    // nextPage is empty on the first question, after a reset; the filter text is sent along with
    // the question.
    department->ask(departmentDriver->now(), nextPage, serialFilter.toStdString(), kRowsAFetch);
    departmentDriver->wake();
    // Emitted because asking() has just become true, so the dialog can show that the department is
    // being asked.
    emit troubleFound();
}

void HistoryModel::addRows(std::vector<TransferRow> found) {
    // Skipped when empty, since an insertion whose last row comes before its first is not a valid
    // range.
    if (found.empty())
        return;
    const int first = static_cast<int>(rows.size());
    beginInsertRows({}, first, first + static_cast<int>(found.size()) - 1);
    rows.insert(rows.end(), std::make_move_iterator(found.begin()),
                std::make_move_iterator(found.end()));
    endInsertRows();
}

void HistoryModel::fetchFromFile(std::vector<TransferRow>& found, bool& newTrouble) {
    // Whole blocks are read, so a fetch can pass kRowsAFetch: 480 rows found plus a block holding
    // 50 wanted rows gives 530.
    while (found.size() < kRowsAFetch && !reader->atStart())
        reader->readBlock(
            [&](HistoryLine& line) {
                if (isWanted(line.row()))
                    found.push_back(line.row());
            },
            [&](const BadHistoryLine& bad) {
                // emplace fails for a line number already recorded, so rereading the file after a
                // new filter raises no trouble for lines already known; the || keeps an earlier
                // true.
                newTrouble = badLines_.emplace(bad.line, bad.reason).second || newTrouble;
            });
}

void HistoryModel::takeAnswer() {
    if (auto page = department->takePage()) {
        nextPage = std::move(page->next);
        // A page naming no next one means the whole record has been read.
        departmentRead = !nextPage;
        addRows(std::move(page->rows));
        emit troubleFound();
    } else if (const auto failure = department->takeFailure()) {
        unreadable_ =
            tr("The department's rows are not shown: %1").arg(QString::fromStdString(*failure));
        emit troubleFound();
    }
}

void HistoryModel::filterBySerial(const QString& serial) {
    beginResetModel();
    serialFilter = serial.trimmed();
    rows.clear();
    // The same snapshot is reread, so filtering sees the file as it stood when the model was made;
    // a record already unreadable keeps no reader.
    if (snapshot && unreadable_.isEmpty())
        reader = std::make_unique<HistoryBackwards>(*snapshot);
    nextPage.reset();
    departmentRead = false;
    endResetModel();
    if (department) {
        // The server is asked again, whatever it answered before.
        unreadable_.clear();
        askDepartment();
    } else
        fetchMore({});
}

bool HistoryModel::isWanted(const TransferRow& row) const {
    return serialFilter.isEmpty() ||
           QString::fromStdString(row.serialBefore).contains(serialFilter, Qt::CaseInsensitive) ||
           QString::fromStdString(row.serialAfter).contains(serialFilter, Qt::CaseInsensitive);
}

#include "moc_HistoryModel.cpp"
