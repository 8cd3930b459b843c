/*
 * Reads and writes the lead columns straight from the document's record, keeping no copy of its
 * own. A single lead's change becomes dataChanged over that lead's two cells, while a change of
 * the lead list, the module or the whole setup resets the model. Model row r is record index r +
 * 1, so record index 0 is never read.
 */
#include "ui/LeadTableModel.h"

#include "ui/SetupDocument.h"

LeadTableModel::LeadTableModel(QObject* parent, SetupDocument& document)
    : QAbstractTableModel(parent)
    , document(document) {
    // An empty reset only tells views to read everything again; the document already holds the new
    // state.
    const auto reset = [this] {
        beginResetModel();
        endResetModel();
    };
    connect(&document, &SetupDocument::leadChanged, this, &LeadTableModel::leadChanged);
    connect(&document, &SetupDocument::leadsChanged, this, reset);
    connect(&document, &SetupDocument::moduleChanged, this, reset);
    connect(&document, &SetupDocument::replaced, this, reset);
}

int LeadTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : document.info().leadCount;
}

int LeadTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LeadTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int lead = index.row() + 1;
    const SetupRecord& record = document.record();
    if (index.column() == Skip && role == Qt::CheckStateRole)
        return record.leadSkip[lead] ? Qt::Checked : Qt::Unchecked;
    if (index.column() == Name && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const std::string_view name = unpaddedLeadName(record.leadName[lead]);
        return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }
    return {};
}

bool LeadTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const int lead = index.row() + 1;
    if (index.column() == Skip && role == Qt::CheckStateRole) {
        document.setLeadSkip(lead, value.value<Qt::CheckState>() == Qt::Checked);
        return true;
    }
    if (index.column() == Name && role == Qt::EditRole) {
        // The name is cut to kLeadNameWidth characters and turned into Latin-1 before it reaches
        // the document.
        document.setLeadName(lead, value.toString().left(kLeadNameWidth).toLatin1().toStdString());
        return true;
    }
    return false;
}

Qt::ItemFlags LeadTableModel::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    if (index.column() == Skip)
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    // A skipped lead's name is not edited.
    const bool skipped = document.record().leadSkip[index.row() + 1];
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable |
           (skipped ? Qt::NoItemFlags : Qt::ItemIsEditable);
}

QVariant LeadTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return tr("Lead:%1").arg(section + 1, 3);
    return section == Skip ? tr("Skip") : tr("Name:");
}

bool LeadTableModel::allSkipped() const {
    const int leads = rowCount();
    for (int lead = 1; lead <= leads; ++lead)
        if (!document.record().leadSkip[lead])
            return false;
    // With no leads the loop does nothing and both this and noneSkipped return false, so neither
    // ALL nor NONE is marked.
    return leads > 0;
}

bool LeadTableModel::noneSkipped() const {
    const int leads = rowCount();
    for (int lead = 1; lead <= leads; ++lead)
        if (document.record().leadSkip[lead])
            return false;
    return leads > 0;
}

void LeadTableModel::leadChanged(int lead) {
    // A lead beyond the current count has no row, so nothing is signalled for it.
    if (lead > rowCount())
        return;
    emit dataChanged(index(lead - 1, Skip), index(lead - 1, Name));
}

#include "moc_LeadTableModel.cpp"
