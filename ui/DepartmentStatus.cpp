/*
 * Shows the delivery of the department's record as one status line. The constructor builds a
 * DepartmentDelivery and an EventLoopDriver for it only when the settings name a record. Each time
 * the driver calls, showReach rebuilds the line from the delivery's reach, its waiting rows and
 * the latest reason.
 */
#include "ui/DepartmentStatus.h"

#include "record/DepartmentQueue.h"

#include <QAccessible>
#include <QPainter>
#include <QStyle>

DepartmentStatus::DepartmentStatus(QWidget* parent, const ProgramSettings& settings)
    : QLabel(parent) {
    setObjectName("departmentStatus");
    // A server's reason is shown as it is, never as markup.
    setTextFormat(Qt::PlainText);
    // The layout gives the line what is left of its row; its text asks for no width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const auto record = settings.departmentRecord();
    // Without a record the label stays hidden and delivery and driver stay null, so showReach is
    // never connected.
    setVisible(record.has_value());
    if (!record)
        return;
    delivery = std::make_unique<DepartmentDelivery>(*record, departmentQueuePath(settings));
    // The driver is parented to this label, so Qt deletes it with the label.
    driver = new EventLoopDriver(*delivery, this);
    connect(driver, &EventLoopDriver::called, this, &DepartmentStatus::showReach);
    driver->wake();
}

void DepartmentStatus::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Draws the text cut with an ellipsis to the contents width, in the label's alignment mirrored
    // for right-to-left layouts, in place of QLabel's own painting.
    const QRect room = contentsRect();
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(),
                          fontMetrics().elidedText(text(), Qt::ElideRight, room.width()),
                          foregroundRole());
}

void DepartmentStatus::showReach() {
    // The reason changes only when the delivery has news, so a line for an unreachable or refusing
    // record keeps the last reason given.
    if (auto news = delivery->takeNews())
        reason = QString::fromStdString(*news);
    const int waiting = static_cast<int>(delivery->waitingRows());
    QString line;
    switch (delivery->reach()) {
    case DepartmentDelivery::Reach::unknown:
        line = tr("Department's record: connecting");
        break;
    case DepartmentDelivery::Reach::reachable:
        // Reaching the record clears the old reason.
        reason.clear();
        line = waiting == 0 ? tr("Department's record: up to date")
                            : tr("Department's record: %n row(s) being sent", "", waiting);
        break;
    case DepartmentDelivery::Reach::unreachable:
        line = tr("Department's record not reachable: %1; %n row(s) wait", "", waiting).arg(reason);
        break;
    case DepartmentDelivery::Reach::refused:
        line = tr("Department's record refused: %1; %n row(s) wait", "", waiting).arg(reason);
        break;
    }
    // The same text means no redraw and no accessibility event.
    if (line == text())
        return;
    setText(line);
    setToolTip(line);
    // A screen reader hears the line change, whole.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

#include "moc_DepartmentStatus.cpp"
