#include "cli/Department.h"

#include "record/DepartmentDelivery.h"
#include "record/DepartmentQueue.h"
#include "setup/Failure.h"
#include "setup/PollLoop.h"

namespace {

constexpr auto kDeliveryTime = std::chrono::seconds(2);

} // namespace

void deliverQueuedRows(const ProgramSettings& settings, std::ostream& err) {
    const auto record = settings.departmentRecord();
    if (!record)
        return;
    const std::string queue = departmentQueuePath(settings);
    try {
        if (queuedRowCount(queue) == 0)
            return;
    } catch (const Failure& failure) {
        err << "mirafen-cli: the department's queue cannot be read: " << failure.what() << '\n';
        return;
    }
    DepartmentDelivery delivery(*record, queue);
    Pollable* const sources[]{&delivery};
    pollUntil(
        sources, [&delivery] { return delivery.atRest(); }, Pollable::Clock::now() + kDeliveryTime);
    if (const auto news = delivery.takeNews())
        err << "mirafen-cli: the department's record: " << *news << '\n';
    if (const std::size_t waiting = delivery.waitingRows(); waiting > 0)
        err << "mirafen-cli: " << waiting << (waiting == 1 ? " row waits" : " rows wait") << " in "
            << queue << " for the department's record\n";
}
