#pragma once

#include <QAbstractTableModel>

class SetupDocument;

// The leads of the current module as a table over the document: a row per lead (row 0 is lead
// 1), the skip flag in column Skip (a check state) and the name in column Name (without the
// blanks an instrument pads it with, so that it can be typed over). setData writes the document,
// and the model follows every change of the document's leads or module.
class LeadTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Skip, Name, ColumnCount };

    LeadTableModel(QObject* parent, SetupDocument& document);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Whether every lead is skipped, or none; false for both without leads.
    bool allSkipped() const;
    bool noneSkipped() const;

private:
    void leadChanged(int lead);

    SetupDocument& document;
};
