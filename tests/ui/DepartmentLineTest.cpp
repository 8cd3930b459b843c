#include "support/WindowTest.h"

#include <QAccessible>
#include <QLabel>

namespace {

using DepartmentLineTest = WindowTest;

// However long the reason, the line keeps to the room the window gives it (cut short with an
// ellipsis) and the window keeps its width, so that the buttons beside it stay on the screen.
// The whole reason is the line's tip and what a screen reader hears.
TEST_F(DepartmentLineTest, ALongReasonNeverWidensTheWindowAndIsToldWhole) {
    const std::string nowhere = "/nonexistent/" + std::string(60, 'x') + "/sockets";
    writeFile(dataFolder / "zenset.sys", "COMMDEVICE1=" + port.slavePath() +
                                             "\r\nCOMMPORT=1\r\nRECORD=host=" + nowhere +
                                             " dbname=x\r\n");
    startWindow();
    const int width = window->width();
    auto* line = find<QLabel>("departmentStatus");
    ASSERT_TRUE(waitUntil([line] {
        return line->text().startsWith("Department's record not reachable: ");
    })) << line->text().toStdString();
    EXPECT_TRUE(line->text().contains(QString::fromStdString(nowhere)))
        << line->text().toStdString();
    EXPECT_TRUE(line->text().endsWith("; 0 row(s) wait")) << line->text().toStdString();
    QCoreApplication::processEvents();

    EXPECT_EQ(window->width(), width);
    EXPECT_LE(window->minimumSizeHint().width(), width);
    EXPECT_GT(line->fontMetrics().horizontalAdvance(line->text()), line->width())
        << "the reason fits: nothing shows that it is cut short";
    EXPECT_EQ(line->toolTip(), line->text());
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(line);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Name), line->text());
}

} // namespace
