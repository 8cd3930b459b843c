/*
 * Builds a fixed set of 32 row controls once and reuses them for every page: the tab bar picks the
 * page, indexOf maps a page row to a model row, and showRows copies the model into the visible
 * rows. Edits go the other way through setData, and the model's dataChanged or modelReset brings
 * showModel back, which rebuilds the tabs only when the lead count changed. Every row control
 * keeps its room when hidden, so the fixed-size window keeps its shape.
 */
#include "ui/LeadGrid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Hidden controls keep their place, so the fixed-size window does not change with the leads.
template <typename Widget> Widget* keepingPlace(Widget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    return widget;
}

// Gives each row's controls a distinct object name: named("leadSkip", 3) is leadSkip3.
QString named(const char* stem, int row) {
    return QString::fromLatin1(stem) + QString::number(row);
}

QPushButton* skipButton(QWidget* parent, const QString& text, const char* name) {
    auto* button = keepingPlace(new QPushButton(text, parent));
    button->setObjectName(name);
    // Checkable so that showAllNone can mark ALL or NONE by the leads' state.
    button->setCheckable(true);
    // Not auto-default, so having the focus does not make it the button that Enter presses.
    button->setAutoDefault(false);
    button->hide();
    return button;
}

} // namespace

LeadGrid::LeadGrid(QWidget* parent, LeadTableModel& leads)
    : QGroupBox(tr("Lead Information"), parent)
    , model(leads)
    , tabs(new QTabBar(this))
    , allButton(skipButton(this, tr("ALL"), "allButton"))
    , noneButton(skipButton(this, tr("NONE"), "noneButton"))
    , leftHeading(keepingPlace(new QLabel(tr("Name:"), this)))
    , rightHeading(keepingPlace(new QLabel(tr("Name:"), this))) {
    setObjectName("leadGroup");
    tabs->setObjectName("leadTabs");
    tabs->setAccessibleName(tr("Lead pages"));
    // Tabs take the width of their text instead of stretching over the bar.
    tabs->setExpanding(false);
    allButton->setAccessibleName(tr("Skip all leads"));
    noneButton->setAccessibleName(tr("Skip no leads"));
    leftHeading->setObjectName("leftNameHeading");
    rightHeading->setObjectName("rightNameHeading");
    leftHeading->hide();
    rightHeading->hide();

    auto* top = new QHBoxLayout;
    auto* hint = new QLabel(tr("Checked Leads will be Skipped."), this);
    hint->setAlignment(Qt::AlignCenter);
    top->addWidget(hint, 1);
    top->addWidget(allButton);
    top->addWidget(noneButton);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->addWidget(leftHeading, 0, 2);
    grid->addWidget(rightHeading, 0, 6);
    // Column 3 is the empty gap between the left rows' columns 0 to 2 and the right rows' columns
    // 4 to 6.
    grid->setColumnMinimumWidth(3, 16);
    buildRows(grid);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tabs);
    layout->addLayout(grid);
    layout->addStretch(1);

    // The same controls show the new page: the labels are renumbered first, then showRows fills
    // them from the model.
    connect(tabs, &QTabBar::currentChanged, this, [this](int page) {
        labelRows(page);
        showRows();
        repaint();
    });
    // ALL and NONE act on every lead of the module.
    for (auto [button, skipped] : {std::pair{allButton, true}, std::pair{noneButton, false}})
        connect(button, &QPushButton::clicked, this, [this, skipped] {
            // Each lead is set through the model one by one, as a click on its box would set it.
            for (int lead = 0; lead < model.rowCount(); ++lead)
                model.setData(model.index(lead, LeadTableModel::Skip),
                              skipped ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            // The click toggled the button's own checked state; this sets it back to what the
            // leads now hold.
            showAllNone();
        });
    connect(&leads, &QAbstractItemModel::dataChanged, this, &LeadGrid::showModel);
    connect(&leads, &QAbstractItemModel::modelReset, this, &LeadGrid::showModel);
    labelRows(0);
    showModel();
}

void LeadGrid::buildRows(QGridLayout* layout) {
    // Wide enough for kLeadNameWidth + 2 W glyphs, so a name of the full length fits.
    const int nameWidth = fontMetrics().horizontalAdvance(QString(kLeadNameWidth + 2, 'W'));
    for (int row = 1; row <= kRowsPerPage; ++row) {
        Row& controls = rowAt(row);
        controls.label = keepingPlace(new QLabel(this));
        controls.label->setObjectName(named("leadLabel", row));
        controls.skip = keepingPlace(new QCheckBox(this));
        controls.skip->setObjectName(named("leadSkip", row));
        controls.name = keepingPlace(new QLineEdit(this));
        controls.name->setObjectName(named("leadEdit", row));
        controls.name->setMaxLength(kLeadNameWidth);
        controls.name->setFixedWidth(nameWidth);
        controls.label->setBuddy(controls.name);

        // Rows 1 to 16 fill grid rows 1 to 16 at columns 0 to 2, rows 17 to 32 the same grid rows
        // at columns 4 to 6; row 20 gives gridRow 1 + 19 % 16 = 4 and firstColumn 4. Grid row 0
        // holds the headings.
        const int gridRow = 1 + (row - 1) % kRowsPerColumn;
        const int firstColumn = row <= kRowsPerColumn ? 0 : 4;
        layout->addWidget(controls.label, gridRow, firstColumn);
        layout->addWidget(controls.skip, gridRow, firstColumn + 1);
        layout->addWidget(controls.name, gridRow, firstColumn + 2);
        for (QWidget* widget :
             {static_cast<QWidget*>(controls.label), static_cast<QWidget*>(controls.skip),
              static_cast<QWidget*>(controls.name)})
            widget->hide();

        // The box's state, however it changed: a click, the space bar, or a screen reader's
        // toggle, which gives no click.
        connect(controls.skip, &QCheckBox::toggled, this, [this, row](bool checked) {
            model.setData(indexOf(row, LeadTableModel::Skip), checked ? Qt::Checked : Qt::Unchecked,
                          Qt::CheckStateRole);
        });
        // Only what the technician types is taken: a longer name from a file, cut to the edit's
        // length, stays whole until it is typed over.
        connect(controls.name, &QLineEdit::textEdited, this, [this, row](const QString& text) {
            model.setData(indexOf(row, LeadTableModel::Name), text);
        });
    }
}

QModelIndex LeadGrid::indexOf(int row, int column) const {
    // Row 1 of page p is model row 32 × p: row 5 on page 2 is model row 68, lead 69. With no tab
    // current the index is -1 and page 0 is used.
    return model.index(kRowsPerPage * std::max(tabs->currentIndex(), 0) + row - 1, column);
}

void LeadGrid::showModel() {
    // shownLeads starts at -1, so the first call always builds the tabs; later ones rebuild only
    // when the count changes, so an edit keeps the page shown.
    if (model.rowCount() != shownLeads)
        rebuildTabs();
    showRows();
    showAllNone();
}

void LeadGrid::showAllNone() {
    const bool hasLeads = model.rowCount() != 0;
    allButton->setVisible(hasLeads);
    noneButton->setVisible(hasLeads);
    allButton->setChecked(model.allSkipped());
    noneButton->setChecked(!model.allSkipped() && model.noneSkipped());
}

void LeadGrid::labelRows(int page) {
    for (int row = 1; row <= kRowsPerPage; ++row) {
        const int lead = kRowsPerPage * page + row;
        Row& controls = rowAt(row);
        // Field width 3 pads with spaces, so lead 5 reads "Lead:  5" and lead 40 "Lead: 40".
        controls.label->setText(tr("Lead:%1").arg(lead, 3));
        // What a screen reader says: the label's text reads badly and the skip box has none.
        controls.skip->setAccessibleName(tr("Lead %1 skip").arg(lead));
        controls.name->setAccessibleName(tr("Lead %1 name").arg(lead));
    }
}

void LeadGrid::showRows() {
    const int page = tabs->currentIndex();
    const int leadCount = model.rowCount();
    const int base = kRowsPerPage * page;
    for (int row = 1; row <= kRowsPerPage; ++row) {
        // A row shows only when a page is current and its lead exists: with 40 leads, page 1 shows
        // rows 1 to 8, leads 33 to 40.
        const bool shown = page >= 0 && base + row <= leadCount;
        Row& controls = rowAt(row);
        controls.label->setVisible(shown);
        controls.skip->setVisible(shown);
        controls.name->setVisible(shown);
        if (!shown)
            continue;
        const QModelIndex name = indexOf(row, LeadTableModel::Name);
        const QString text = name.data().toString();
        // Setting the text the edit already holds would move the cursor of a name being typed.
        if (controls.name->text() != text.left(kLeadNameWidth))
            controls.name->setText(text);
        const bool skipped =
            indexOf(row, LeadTableModel::Skip).data(Qt::CheckStateRole).value<Qt::CheckState>() ==
            Qt::Checked;
        // Blocked so that setting the box from the model sends no toggled, which would write the
        // model back.
        const QSignalBlocker quiet(controls.skip);
        controls.skip->setChecked(skipped);
        // A skipped lead's name stays visible but cannot be typed, as the model's flags also say.
        controls.name->setReadOnly(skipped);
    }
    leftHeading->setVisible(leadCount != 0);
    // The right heading shows only when the page has leads past row 16: with 40 leads, page 1
    // holds 8 and hides it.
    rightHeading->setVisible(page >= 0 && leadCount - base > kRowsPerColumn);
}

void LeadGrid::rebuildTabs() {
    shownLeads = model.rowCount();
    // Blocked so that removing and adding tabs sends no currentChanged; labelRows(0) below does
    // that work once.
    const QSignalBlocker quiet(tabs);
    while (tabs->count() > 0)
        tabs->removeTab(tabs->count() - 1);
    for (int first = 1; first <= shownLeads; first += kRowsPerPage) {
        // The last tab may be short: 40 leads give tabs "1 - 32" and "33 - 40".
        const int last = std::min<int>(first + kRowsPerPage - 1, shownLeads);
        const int tab = tabs->addTab(tr("%1 - %2").arg(first).arg(last));
        // A screen reader says the tab's name, and the bar's is that of the tab shown.
        tabs->setAccessibleTabName(tab, tr("Leads %1 to %2").arg(first).arg(last));
    }
    // -1 when there are no leads, which showRows takes as no page and indexOf as page 0.
    tabs->setCurrentIndex(tabs->count() > 0 ? 0 : -1);
    labelRows(0);
}

#include "moc_LeadGrid.cpp"
