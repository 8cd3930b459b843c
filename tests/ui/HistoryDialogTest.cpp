/*
 * Drives the transfer history dialog through the main window's context menu and checks what its
 * table shows. Each test first writes history.csv in the data folder, either row by row through
 * appendTransferRow or as whole CSV text. It then registers a handler with modals.answer that runs
 * while the dialog titled Transfer History is open; the handler reads the table, the filter, the
 * label or the accessibility interface into locals and closes the dialog. The handler must be
 * registered before startWindow and pickFromContextMenu(Qt::Key_H) open the dialog, and the
 * captured values are checked only after it has closed.
 */
#include "record/CsvLine.h"
#include "record/TransferHistory.h"
#include "support/WindowTest.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <fstream>

namespace {

class HistoryDialogTest : public WindowTest {
protected:
    // Appends one successful write row with the given time and serial numbers; every other field
    // is fixed, so rows differ only in time and serials. The path is built from dataFolder on each
    // call, so the row lands in the same history.csv that the dialog reads.
    void appendRow(const std::string& time, const std::string& before, const std::string& after) {
        TransferRow row;
        row.time = time;
        row.program = "mirafen-cli";
        row.action = "write";
        row.serialBefore = before;
        row.serialAfter = after;
        row.result = "ok";
        appendTransferRow((dataFolder / "history.csv").string(), row);
    }

    // The serial numbers after of the rows shown, top to bottom.
    static QStringList shownSerials(const QTableView& table) {
        QStringList serials;
        for (int row = 0; row < table.model()->rowCount(); ++row)
            serials << table.model()->index(row, 5).data().toString();
        return serials;
    }
};

// The window's context menu opens the record: newest first, filtered by the serial number
// before or after, the lines that hold no row said under the table.
TEST_F(HistoryDialogTest, TheContextMenuShowsTheRecordNewestFirstFilteredBySerial) {
    appendRow("2026-12-10T09:00:00+01:00", "00000041", "00000042");
    appendRow("2026-12-10T09:05:00+01:00", "00000077", "00000077");
    {
        // Opened in binary append mode between the second and third rows, so the CRLF is written
        // exactly as given. This two-field line is no transfer and must be counted as a bad line
        // rather than shown.
        std::ofstream damage(dataFolder / "history.csv", std::ios::app | std::ios::binary);
        damage << "hand,edited\r\n";
    }
    appendRow("2026-12-10T09:10:00+01:00", "00000042", "00000043");
    QStringList unfiltered;
    QStringList filtered;
    QString badLines;
    QString spokenName;
    int spokenRows = -1;
    // The handler runs while the modal is open, so everything it reads is copied into locals
    // captured by reference and asserted after the window returns.
    modals.answer("Transfer History", [&](QWidget& dialog) {
        auto* table = dialog.findChild<QTableView*>("historyTable");
        unfiltered = shownSerials(*table);
        // Typing 42 keeps the rows whose serial before or after contains it: the third row (before
        // 00000042) and the first row (after 00000042). The 00000077 row is dropped because
        // neither of its serials holds 42.
        QTest::keyClicks(dialog.findChild<QLineEdit*>("serialFilter"), "42");
        filtered = shownSerials(*table);
        // What a screen reader is told of the table: its name and the rows the filter shows.
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(table);
        spokenName = spoken->text(QAccessible::Name);
        // Read after filtering, so the accessible row count must be the two rows still shown, not
        // the three in the file.
        spokenRows = spoken->tableInterface()->rowCount();
        badLines = dialog.findChild<QLabel*>("badLinesText")->text();
        static_cast<QDialog&>(dialog).reject();
    });
    startWindow();
    pickFromContextMenu(Qt::Key_H);

    ASSERT_TRUE(modals.titles.contains("Transfer History"));
    // Newest first: the 09:10 row (after 00000043) leads and the 09:00 row (after 00000042) ends
    // the list. The damaged line adds no row.
    EXPECT_EQ(unfiltered, (QStringList{"00000043", "00000077", "00000042"}));
    EXPECT_EQ(filtered, (QStringList{"00000043", "00000042"}));
    EXPECT_EQ(spokenName, "Transfers");
    EXPECT_EQ(spokenRows, 2);
    EXPECT_EQ(badLines, QString("Lines of %1 that hold no transfer and are not shown: 4")
                            .arg(QString::fromStdString((dataFolder / "history.csv").string())));
}

// A row of a failed save is about 330 characters: what became of it shows without scrolling, and a
// text cut short shows whole in its tip.
TEST_F(HistoryDialogTest, TheResultShowsWithoutScrollingAndALongDetailInItsTip) {
    TransferRow row;
    row.time = "2026-12-10T09:00:00+01:00";
    row.program = "mirafen";
    row.action = "write";
    row.device = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    row.serialBefore = row.serialAfter = "00001200";
    row.setupFile = "/home/technician/Orvell/Configuration Files/ward4-night-shift.prp";
    // A 64-character digest; together with the long device and setup paths it makes the row far
    // wider than the view, so not every column can fit.
    row.setupSha256 = std::string(64, 'a');
    row.result = "failed";
    row.detail = "request 3 of 10: write register 0x81, no answer; the instrument now holds lead 1 "
                 "of the new setup; write it again";
    appendTransferRow((dataFolder / "history.csv").string(), row);
    QStringList hiddenColumns;
    QString detailTip;
    modals.answer("Transfer History", [&](QWidget& dialog) {
        auto* table = dialog.findChild<QTableView*>("historyTable");
        const QHeaderView* header = table->horizontalHeader();
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            const QString heading = table->model()->headerData(column, Qt::Horizontal).toString();
            // A column counts as whole only if its left edge is at or right of the viewport's
            // start and its right edge lies within the viewport's width; a column scrolled off to
            // the left or cut at the right fails.
            const bool whole =
                header->sectionViewportPosition(column) >= 0 &&
                header->sectionViewportPosition(column) + header->sectionSize(column) <=
                    table->viewport()->width();
            // Only these five columns must be fully visible; the other columns may run past the
            // viewport.
            if (QStringList{"Time", "Action", "Result", "Serial Before", "Serial After"}.contains(
                    heading) &&
                !whole)
                hiddenColumns << heading;
            if (heading == "Detail")
                detailTip = table->model()->index(0, column).data(Qt::ToolTipRole).toString();
        }
        static_cast<QDialog&>(dialog).reject();
    });
    startWindow();
    pickFromContextMenu(Qt::Key_H);

    ASSERT_TRUE(modals.titles.contains("Transfer History"));
    EXPECT_TRUE(hiddenColumns.isEmpty()) << hiddenColumns.join(", ").toStdString();
    EXPECT_EQ(detailTip.toStdString(), row.detail);
}

// A record of many blocks opens with its newest rows and no more than a few blocks of them; the
// rest arrives as the technician scrolls down, oldest last, and a filter reads it afresh.
TEST_F(HistoryDialogTest, ALargeRecordOpensWithItsNewestRowsAndFetchesMoreOnScrolling) {
    constexpr int kRows = 30'000; // about three blocks
    // The whole file is built in memory, header first with CRLF line ends, and written once.
    std::string content = transferHistoryHeader() + "\r\n";
    for (int row = 0; row < kRows; ++row) {
        // Only the time, fields 4 and 5 and field 11 are filled; field 11 is 40 characters that
        // give each line some length.
        std::array<std::string, kTransferColumns.size()> fields;
        fields[0] = "2026-12-10T09:00:00+01:00";
        // Both serials are the row index padded to eight digits, e.g. row 7 gives 00000007 and the
        // last row 00029999. Rows are written oldest first, so the newest is the last line of the
        // file.
        fields[4] = fields[5] = QString("%1").arg(row, 8, 10, QChar('0')).toStdString();
        fields[11] = std::string(40, 'd');
        content += csvLine(fields) + "\r\n";
    }
    writeFile(dataFolder / "history.csv", content);
    int opened = 0;
    int scrolled = 0;
    QString newest;
    QStringList filtered;
    modals.answer("Transfer History", [&](QWidget& dialog) {
        auto* table = dialog.findChild<QTableView*>("historyTable");
        opened = table->model()->rowCount();
        newest = table->model()->index(0, 5).data().toString();
        // Each pass scrolls to the bottom and processes events so the view can ask for the next
        // block. The loop ends when the model has nothing more to fetch or a pass adds no rows,
        // which keeps a stalled fetch from looping forever.
        while (table->model()->canFetchMore({})) {
            table->scrollToBottom();
            QApplication::processEvents();
            if (table->model()->rowCount() == scrolled)
                break; // scrolling fetched nothing
            scrolled = table->model()->rowCount();
        }
        // 0002999 matches 00029990 to 00029999 and also 00002999. The last of these sits near the
        // oldest end of the file, so the filter must read the whole file, not just the fetched
        // rows.
        QTest::keyClicks(dialog.findChild<QLineEdit*>("serialFilter"), "0002999");
        filtered = shownSerials(*table);
        static_cast<QDialog&>(dialog).reject();
    });
    startWindow();
    pickFromContextMenu(Qt::Key_H);

    EXPECT_GT(opened, 0);
    // Fewer than half of the 30000 rows at opening shows that the record is loaded in blocks
    // rather than all at once.
    EXPECT_LT(opened, kRows / 2);
    EXPECT_EQ(newest, "00029999");
    EXPECT_EQ(scrolled, kRows);
    QStringList holding;
    for (int serial = 29999; serial >= 29990; --serial)
        holding << QString("000%1").arg(serial);
    EXPECT_EQ(filtered, holding + QStringList{"00002999"});
}

} // namespace
