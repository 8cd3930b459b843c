/*
 * Builds the OperationFailure for each way an operation fails: a port that would not open, a
 * transfer that gave up, no identity in time, or a plain message. Each fills the designed text,
 * the window's detail, the command line's single line and the explanation sentence; the last two
 * come from the TransferFailure texts where there is one.
 */
#include "operations/OperationFailure.h"

#include "operations/OperationTexts.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace {

// "5", "0.5"
std::string secondsText(std::chrono::milliseconds wait) {
    std::array<char, 32> text{};
    // %g drops trailing zeros: 5000 ms gives "5", and 500 ms gives "0.5".
    std::snprintf(text.data(), text.size(), "%g", static_cast<double>(wait.count()) / 1000);
    return text.data();
}

// "The instrument now holds ...; write it again." from "the instrument now holds ...; write it
// again"; empty stays empty.
std::string sentence(std::string text) {
    if (text.empty())
        return text;
    // toupper takes an unsigned char value; a negative char would be outside its range.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    // A period is added only when the text lacks one.
    return text.ends_with('.') ? text : text + ".";
}

} // namespace

OperationFailure portFailure(const PortError& error) {
    return {kPortNotAvailableText, error.accessHint(),
            std::string(kPortNotAvailableText) + " " + error.what(), sentence(error.reason())};
}

OperationFailure transferFailure(const TransferFailure& failure) {
    return {kTransferErrorText, failedRequestText(failure),
            std::string(kTransferErrorText) + " (" + transferFailureText(failure) + ")",
            sentence(instrumentStateText(failure))};
}

OperationFailure noAnswerFailure(const std::string& devicePath, std::chrono::milliseconds wait,
                                 bool hungUp) {
    return plainFailure(
        hungUp
            ? "The line of " + devicePath + " hung up: the instrument or its adapter is gone."
            : "No instrument answered on " + devicePath + " within " + secondsText(wait) + " s.");
}

OperationFailure plainFailure(const std::string& line) {
    // No detail and no explanation; the designed text and the printed line are the same.
    return {line, {}, line, {}};
}
