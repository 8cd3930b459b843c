#pragma once

#include "config/ProgramSettings.h"
#include "record/DepartmentDelivery.h"
#include "ui/EventLoopDriver.h"

#include <QLabel>
#include <memory>

// A quiet line saying whether the department's record is reachable, why not, and how many rows
// wait for it, and the one that delivers them from the window's event loop. The line takes the
// width the window gives it and never widens it: a text too long for it is cut short with an
// ellipsis, and the whole text is its tip and what a screen reader hears. Hidden, and doing
// nothing, when zenset.sys names no department's record.
class DepartmentStatus : public QLabel {
    Q_OBJECT
public:
    DepartmentStatus(QWidget* parent, const ProgramSettings& settings);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showReach();

    std::unique_ptr<DepartmentDelivery> delivery;
    EventLoopDriver* driver = nullptr;
    // Why the record was last found unreachable or refusing.
    QString reason;
};
