/*
 * Sends the rows waiting in the department's queue to the department's record once per run, either
 * when a command first asks for the record or when the program ends. A reason already thrown is
 * kept in the said set, so finish does not print it again.
 */
#include "cli/Department.h"

#include "record/DepartmentConnection.h"
#include "record/DepartmentDelivery.h"
#include "record/DepartmentQueue.h"
#include "setup/Failure.h"
#include "setup/PollLoop.h"

namespace {

// Bounds the poll in deliver, and is the wait named when the server stays silent.
constexpr auto kDeliveryTime = std::chrono::seconds(2);

} // namespace

DepartmentRun::DepartmentRun(const ProgramSettings& settings, std::ostream& err)
    : settings(settings)
    , err(err) {}

std::string DepartmentRun::recordToAsk() {
    const auto record = settings.departmentRecord();
    if (!record)
        throw Failure("zenset.sys in " + settings.dataFolder() +
                      " names no department's record: add RECORD= with a libpq connection "
                      "string or service=NAME");
    if (auto fault = recordSettingFault(*record)) {
        said.insert(*fault);
        throw Failure(std::move(*fault));
    }
    // If the record did not answer but left no news, the record is still returned.
    if (!deliver(*record) && news) {
        said.insert(*news);
        throw Failure(*news);
    }
    return *record;
}

void DepartmentRun::finish() {
    // Skipped when recordToAsk already delivered.
    if (const auto record = settings.departmentRecord(); record && !delivered)
        deliver(*record);
    if (news)
        sayOnce(*news);
    if (waiting > 0)
        err << "mirafen-cli: " << waiting << (waiting == 1 ? " row waits" : " rows wait") << " in "
            << departmentQueuePath(settings) << " for the department's record\n";
}

bool DepartmentRun::deliver(const std::string& record) {
    delivered = true;
    DepartmentDelivery delivery(record, departmentQueuePath(settings));
    try {
        // An empty or unreadable queue counts as answered, so recordToAsk goes on.
        if (delivery.lookAtQueue() == 0)
            return true;
    } catch (const Failure& failure) {
        sayOnce("the department's queue cannot be read: " + std::string(failure.what()));
        return true;
    }
    Pollable* const sources[]{&delivery};
    // Polls until the delivery is at rest or two seconds pass.
    pollUntil(
        sources, [&delivery] { return delivery.atRest(); }, Pollable::Clock::now() + kDeliveryTime);
    news = delivery.takeNews();
    // A server that answered nothing in this time is named; one busy with a long queue is not.
    if (!news && !delivery.answered())
        news = delivery.unanswered(kDeliveryTime);
    waiting = delivery.waitingRows();
    return delivery.answered();
}

void DepartmentRun::sayOnce(const std::string& text) {
    // insert returns false for text already said, so each message prints at most once.
    if (said.insert(text).second)
        err << "mirafen-cli: " << text << '\n';
}
