#pragma once

#include "ui/LeadTableModel.h"

#include <QGroupBox>
#include <array>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

// "Lead Information": a view of the leads of the current module (LeadTableModel), a page of 32
// leads at a time, one tab per page. Each row edits the model as the technician types or clicks;
// the rows show whatever the model holds.
class LeadGrid : public QGroupBox {
    Q_OBJECT

public:
    static constexpr int kRowsPerPage = 32;
    static constexpr int kRowsPerColumn = 16;

    LeadGrid(QWidget* parent, LeadTableModel& leads);

private:
    struct Row {
        QLabel* label;
        QCheckBox* skip;
        QLineEdit* name;
    };

    void buildRows(QGridLayout* layout);
    // The tabs for the model's leads, showing the first page.
    void rebuildTabs();
    // What the model holds now, on the page shown.
    void showModel();
    void labelRows(int page);
    void showRows();
    // Marks ALL or NONE when every lead of the module is skipped or none is.
    void showAllNone();
    Row& rowAt(int row) { return rows.at(static_cast<std::size_t>(row - 1)); }
    // The model's row a row of the page shows.
    QModelIndex indexOf(int row, int column) const;

    LeadTableModel& model;
    QTabBar* tabs;
    QPushButton* allButton;
    QPushButton* noneButton;
    QLabel* leftHeading;
    QLabel* rightHeading;
    std::array<Row, kRowsPerPage> rows{};
    int shownLeads = -1;
};
