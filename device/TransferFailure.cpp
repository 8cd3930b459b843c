/*
 * Turns a TransferFailure, or what a save got acknowledged, into the English a technician reads.
 * failedRequestText names the request, its register and the cause. instrumentStateText adds what a
 * failed save left in the instrument, and nothing for a load. transferFailureText joins the two
 * with "; ". endedSaveText words a save that the program's end cut off, from its acknowledged
 * stages alone.
 */
#include "device/TransferFailure.h"

#include "device/RegisterText.h"

#include <string_view>

namespace {

std::string causeText(TransferFailure::Cause cause) {
    switch (cause) {
    case TransferFailure::Cause::NoAnswer:
        return "no answer";
    case TransferFailure::Cause::WrongAnswer:
        return "wrong answer";
    case TransferFailure::Cause::LineHungUp:
        return "the line hung up";
    case TransferFailure::Cause::LineClosed:
        return "the port was closed";
    }
    // A Cause value outside the four enumerators yields empty text.
    return {};
}

std::string leadRangeText(int leads) {
    // One lead gives "lead 1"; 48 gives "leads 1 to 48".
    return leads == 1 ? "lead 1" : "leads 1 to " + std::to_string(leads);
}

// "leads 1 to 48 of the new setup"; empty for none of it.
std::string heldText(const SaveAcknowledged& acknowledged) {
    // Checked from the last stage of a save back to the first, so any acknowledged setting is
    // worded as all leads held, e.g. settings 3 of 10 gives "all the new leads and 3 of the 10 new
    // settings".
    if (acknowledged.settings > 0)
        return "all the new leads and " + std::to_string(acknowledged.settings) + " of the " +
               std::to_string(acknowledged.settingCount) + " new settings";
    if (acknowledged.leads > 0)
        return leadRangeText(acknowledged.leads) + " of the new setup";
    if (acknowledged.identity)
        return "the new identity but none of the new leads";
    return {};
}

} // namespace

std::string failedRequestText(const TransferFailure& failure) {
    // request counts from 0, so failure.request 2 of 16 prints as "request 3 of 16".
    return "request " + std::to_string(failure.request + 1) + " of " +
           std::to_string(failure.requestCount) + ": " + (failure.writing ? "write" : "read") +
           " register " + registerText(failure.reg) + ", " + causeText(failure.cause);
}

std::string instrumentStateText(const TransferFailure& failure) {
    // A load changes nothing in the instrument, so it gets no state text.
    if (!failure.writing)
        return {};
    const std::string held = heldText(failure.acknowledged);
    return (held.empty() ? "the instrument acknowledged none of the new setup"
                         : "the instrument now holds " + held) +
           "; write it again";
}

std::string endedSaveText(const SaveAcknowledged& acknowledged) {
    constexpr std::string_view kEnded = " before the program ended";
    // The request under way may have been taken without its answer: only the identity's matters.
    if (!acknowledged.identity)
        return "the instrument acknowledged none of the new setup" + std::string(kEnded) +
               ", but may hold the new identity; write it again";
    // Every setting acknowledged means the whole save went in, so no rewrite is asked; with
    // settingCount 0 an acknowledged identity alone also reads as all.
    if (acknowledged.settings == acknowledged.settingCount)
        return "the instrument acknowledged all of the new setup" + std::string(kEnded);
    return "the instrument acknowledged " + heldText(acknowledged) + std::string(kEnded) +
           "; write it again";
}

std::string transferFailureText(const TransferFailure& failure) {
    const std::string state = instrumentStateText(failure);
    // An empty state, as for a load, leaves the request text without a trailing "; ".
    return failedRequestText(failure) + (state.empty() ? "" : "; " + state);
}
