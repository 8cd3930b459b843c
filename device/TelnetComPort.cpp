/*
 * Speaks the client side of Telnet with the COM-PORT option: the constructor queues its offers,
 * received() splits the server's stream into data and negotiation, and send() escapes data into
 * the same outgoing queue. Bytes stay in outgoing until drop(count) removes them from the front;
 * runs mark which spans are commands, so commandsWaiting counts the command bytes still queued.
 * Once the server agrees to COM-PORT, the settings go out a single time, and the server's answers
 * become events, fetched with takeEvents().
 */
#include "device/TelnetComPort.h"

#include "device/TelnetBytes.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::uint8_t kComPortOption = 44;
// The client's settings; the server answers each with its code plus 100.
constexpr std::uint8_t kSetBaudRate = 1;
constexpr std::uint8_t kSetDataSize = 2;
constexpr std::uint8_t kSetParity = 3;
constexpr std::uint8_t kSetStopSize = 4;
constexpr std::uint8_t kServerAnswer = 100;
constexpr std::uint8_t kEightDataBits = 8;
constexpr std::uint8_t kNoParity = 1;
constexpr std::uint8_t kOneStopBit = 1;

// Doubles each 0xFF so that it reads as data and not as IAC: 01 FF 02 goes out as 01 FF FF 02.
void appendEscaped(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        out.push_back(byte);
        if (byte == kTelnetIac)
            out.push_back(kTelnetIac);
    }
}

std::vector<std::uint8_t> escaped(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    appendEscaped(out, bytes);
    return out;
}

} // namespace

TelnetComPort::TelnetComPort(std::uint32_t baudRate)
    : baudRate(baudRate) {
    // Each offered option starts Asked on both ends, except the server's end of COM-PORT, so the
    // server's first reply is taken as its answer and not answered back.
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        queueCommand(kTelnetWill, kOptions[i]);
        local[i] = State::Asked;
        // The server's end of the COM-PORT-OPTION means nothing to a client.
        if (i != kComPortIndex) {
            queueCommand(kTelnetDo, kOptions[i]);
            remote[i] = State::Asked;
        }
    }
}

void TelnetComPort::received(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& data) {
    for (const std::uint8_t byte : bytes) {
        switch (parse) {
        case Parse::Data:
            if (byte == kTelnetIac)
                parse = Parse::Command;
            else
                data.push_back(byte);
            break;
        // After an IAC inside a subnegotiation: IAC IAC stores one 0xFF in the value, and IAC SE
        // ends the value.
        case Parse::SubCommand:
            if (byte == kTelnetIac) {
                parse = Parse::SubData;
                if (subLength < sub.size())
                    sub[subLength++] = byte;
                else
                    subOverlong = true;
                break;
            }
            if (byte == kTelnetSe) {
                subnegotiation();
                parse = Parse::Data;
                break;
            }
            // A command inside a subnegotiation ends it unread; the command counts.
            [[fallthrough]];
        // IAC IAC yields a data byte of 255; WILL through DONT wait for their option byte, and SB
        // waits for the subnegotiation's option; any other command is dropped.
        case Parse::Command:
            parse = Parse::Data;
            if (byte == kTelnetIac) {
                data.push_back(byte);
            } else if (byte >= kTelnetWill && byte <= kTelnetDont) {
                verb = byte;
                parse = Parse::Option;
            } else if (byte == kTelnetSb) {
                parse = Parse::SubOption;
            }
            break;
        case Parse::Option:
            command(verb, byte);
            parse = Parse::Data;
            break;
        case Parse::SubOption:
            subOption = byte;
            subLength = 0;
            subOverlong = false;
            parse = Parse::SubData;
            break;
        // A value longer than sub can hold is marked overlong and later ignored whole, not cut
        // short.
        case Parse::SubData:
            if (byte == kTelnetIac)
                parse = Parse::SubCommand;
            else if (subLength < sub.size())
                sub[subLength++] = byte;
            else
                subOverlong = true;
            break;
        }
    }
}

void TelnetComPort::send(std::span<const std::uint8_t> data) {
    queue(escaped(data), false);
}

// Clamped to what is queued. Runs shrink from the front by the same count: with runs of 3 command
// bytes then 5 data bytes, drop(4) leaves 4 data bytes and takes 3 off commandsWaiting.
void TelnetComPort::drop(std::size_t count) {
    count = std::min(count, outgoing.size());
    outgoing.erase(outgoing.begin(), outgoing.begin() + static_cast<std::ptrdiff_t>(count));
    while (count > 0) {
        Run& run = runs.front();
        const std::size_t gone = std::min(count, run.length);
        run.length -= gone;
        count -= gone;
        if (run.command)
            commandsWaiting -= gone;
        if (run.length == 0)
            runs.pop_front();
    }
}

std::vector<TelnetComPort::Event> TelnetComPort::takeEvents() {
    return std::exchange(events, {});
}

void TelnetComPort::command(std::uint8_t verb, std::uint8_t option) {
    // While kLongestWaitingAnswers or more command bytes are still queued, the server's
    // negotiation is ignored and not answered, so its requests cannot grow outgoing without limit.
    if (commandsWaiting >= kLongestWaitingAnswers)
        return;
    if (verb == kTelnetDo || verb == kTelnetDont)
        negotiate(local, option, verb == kTelnetDo, kTelnetWill, kTelnetWont, refusedLocal);
    else
        negotiate(remote, option, verb == kTelnetWill, kTelnetDo, kTelnetDont, refusedRemote);
}

void TelnetComPort::negotiate(std::array<State, 3>& states, std::uint8_t option, bool on,
                              std::uint8_t agree, std::uint8_t refuse,
                              std::array<bool, 256>& refused) {
    const auto found = std::ranges::find(kOptions, option);
    const auto index = static_cast<std::size_t>(found - kOptions.begin());
    const bool ours = found != kOptions.end() && (&states == &local || index != kComPortIndex);
    if (!ours) {
        // Each foreign option is refused at most once per TelnetComPort, even if asked again; a
        // request to turn it off needs no answer.
        if (on && !refused[option]) {
            refused[option] = true;
            queueCommand(refuse, option);
        }
        return;
    }
    // Only a change of state is answered, and an answer to our own request is none: no two ends
    // can keep each other answering.
    State& state = states[index];
    // After the constructor's WILL, the server's DO finds Asked and sets On with nothing sent; an
    // unasked DO finds Off and is answered with WILL.
    if (on) {
        if (state == State::On)
            return;
        if (state == State::Off)
            queueCommand(agree, option);
        state = State::On;
        // portSet sends the settings only the first time COM-PORT is agreed, even if it is later
        // turned off and on again.
        if (&states == &local && index == kComPortIndex && !portSet) {
            portSet = true;
            setPort();
        }
    } else {
        if (state == State::On)
            queueCommand(refuse, option);
        // A DONT for COM-PORT while it is Asked or On raises OptionRefused; one arriving while it
        // is already Off is not reported again.
        if (&states == &local && index == kComPortIndex && state != State::Off)
            events.push_back({Event::Kind::OptionRefused});
        state = State::Off;
    }
}

void TelnetComPort::subnegotiation() {
    // Skips a value cut short, one for another option, or an empty one; sub[0] holds the command
    // code and the rest holds its value.
    if (subOverlong || subOption != kComPortOption || subLength == 0)
        return;
    const std::span<const std::uint8_t> value = std::span(sub).subspan(1, subLength - 1);
    switch (sub[0]) {
    case kServerAnswer + kSetBaudRate:
        if (value.size() == 4) {
            // Four bytes, most significant first: 00 01 C2 00 reads as 115200.
            answers.baudRate = std::uint32_t{value[0]} << 24 | std::uint32_t{value[1]} << 16 |
                               std::uint32_t{value[2]} << 8 | value[3];
            answered(Setting::BaudRate, *answers.baudRate);
        }
        break;
    case kServerAnswer + kSetDataSize:
    case kServerAnswer + kSetParity:
    case kServerAnswer + kSetStopSize: {
        if (value.size() != 1)
            break;
        // The codes 102, 103 and 104 give 0, 1 and 2, picking dataSize, parity or stopSize; which
        // + 1 is the index answered() looks up in its asked list.
        const auto which = static_cast<std::size_t>(sub[0] - kServerAnswer - kSetDataSize);
        std::optional<std::uint8_t>* answer[] = {&answers.dataSize, &answers.parity,
                                                 &answers.stopSize};
        *answer[which] = value[0];
        answered(static_cast<Setting>(which + 1), value[0]);
        break;
    }
    default:
        // Line and modem state reports, flow control and the server's signature: not needed.
        break;
    }
}

void TelnetComPort::setPort() {
    // Most significant byte first, as answers are read: 9600 goes out as 00 00 25 80.
    const std::uint8_t baud[] = {
        static_cast<std::uint8_t>(baudRate >> 24), static_cast<std::uint8_t>(baudRate >> 16),
        static_cast<std::uint8_t>(baudRate >> 8), static_cast<std::uint8_t>(baudRate)};
    queueSetting(kSetBaudRate, baud);
    queueSetting(kSetDataSize, std::span(&kEightDataBits, 1));
    queueSetting(kSetParity, std::span(&kNoParity, 1));
    queueSetting(kSetStopSize, std::span(&kOneStopBit, 1));
}

void TelnetComPort::answered(Setting setting, std::uint32_t value) {
    // Only an answer to this client's own setting counts.
    if (!portSet)
        return;
    const std::uint32_t asked[] = {baudRate, kEightDataBits, kNoParity, kOneStopBit};
    const std::uint32_t wanted = asked[static_cast<std::size_t>(setting)];
    // A server answering 7 data bits to the asked 8 yields SettingDiffers, carrying both values.
    events.push_back({wanted == value ? Event::Kind::SettingConfirmed : Event::Kind::SettingDiffers,
                      setting, wanted, value});
}

void TelnetComPort::queueCommand(std::uint8_t verb, std::uint8_t option) {
    const std::uint8_t bytes[] = {kTelnetIac, verb, option};
    queue(bytes, true);
}

void TelnetComPort::queueSetting(std::uint8_t setting, std::span<const std::uint8_t> value) {
    std::vector<std::uint8_t> bytes{kTelnetIac, kTelnetSb, kComPortOption, setting};
    appendEscaped(bytes, value);
    bytes.insert(bytes.end(), {kTelnetIac, kTelnetSe});
    queue(bytes, true);
}

void TelnetComPort::queue(std::span<const std::uint8_t> bytes, bool command) {
    if (bytes.empty())
        return;
    outgoing.insert(outgoing.end(), bytes.begin(), bytes.end());
    // Adjacent bytes of the same kind share one run, so runs alternate between command and data.
    if (!runs.empty() && runs.back().command == command)
        runs.back().length += bytes.size();
    else
        runs.push_back({bytes.size(), command});
    if (command)
        commandsWaiting += bytes.size();
}
