/*
 * Builds the register request lists that read or write an instrument's setup image, stores read
 * replies into a SetupRecord, and works out how much of a save was acknowledged. The write list
 * runs identity, leads 1..n, then the settings in kSettingRegisters order, and acknowledgedOfSave
 * depends on that order. Both lists cap leads at SetupRecord::kMaxLeads, and storeReadReply uses
 * the same cap so that only the leads a transfer carries are stored.
 */
#include "device/DeviceImage.h"

#include "setup/DecimalText.h"

#include <algorithm>
#include <string_view>

namespace {

// Lead registers end at 0xFF, so a larger module still travels as 128 leads.
int transferredLeads(std::uint8_t leadCount) {
    return std::min<int>(leadCount, SetupRecord::kMaxLeads);
}

RequestEntry request(std::uint8_t command, std::span<const std::uint8_t> content) {
    RequestEntry entry;
    entry.command = command;
    // Content longer than the frame's data array is cut to its size.
    entry.length = static_cast<std::uint8_t>(std::min(content.size(), entry.data.size()));
    std::copy_n(content.begin(), entry.length, entry.data.begin());
    return entry;
}

RequestEntry readRequest(std::uint8_t reg) {
    // A read request carries the register number as its single data byte.
    return request(kReadCommand, std::array<std::uint8_t, 1>{reg});
}

} // namespace

std::vector<RequestEntry> buildReadList(std::uint8_t leadCount) {
    const int leads = transferredLeads(leadCount);
    std::vector<RequestEntry> list;
    list.reserve(static_cast<std::size_t>(leads) + kSettingRegisters.size());
    // Leads are numbered from 1, matching the record's lead arrays as indexed here.
    for (int lead = 1; lead <= leads; ++lead)
        list.push_back(readRequest(leadRegister(lead)));
    for (const SettingRegister& reg : kSettingRegisters)
        list.push_back(readRequest(reg.number));
    return list;
}

std::vector<RequestEntry> buildWriteList(const SetupRecord& record, const DeviceInfo& info) {
    const int leads = transferredLeads(info.leadCount);
    std::vector<RequestEntry> list;
    list.reserve(1 + static_cast<std::size_t>(leads) + kSettingRegisters.size());
    list.push_back(request(kIdentityRegister, encodeIdentity(writtenIdentity(info))));
    for (int lead = 1; lead <= leads; ++lead)
        list.push_back(request(leadRegister(lead),
                               encodeLead({record.leadSkip[lead], record.leadName[lead]})));
    for (const SettingRegister& reg : kSettingRegisters)
        list.push_back(request(reg.number, encodeSetting(reg, record)));
    return list;
}

SaveAcknowledged acknowledgedOfSave(std::size_t answered, std::size_t requestCount) {
    const int settingCount = static_cast<int>(kSettingRegisters.size());
    // With seven setting registers and 3 leads, requestCount is 11 and leadCount is 3. answered=2
    // gives the identity and 1 lead. answered=6 gives all 3 leads and 2 settings. A count above
    // requestCount is capped.
    const int leadCount = std::max(static_cast<int>(requestCount) - 1 - settingCount, 0);
    const int past = static_cast<int>(std::min(answered, requestCount));
    return {.identity = past > 0,
            .leads = std::clamp(past - 1, 0, leadCount),
            .settings = std::clamp(past - 1 - leadCount, 0, settingCount),
            .settingCount = settingCount};
}

bool storeReadReply(SetupRecord& record, std::uint8_t leadCount, std::uint8_t reg,
                    std::span<const std::uint8_t> content) {
    // A lead register beyond the transferred count is not decoded as a lead; it falls through to
    // the setting lookup below.
    if (const std::optional<int> lead = leadOfRegister(reg);
        lead && *lead <= transferredLeads(leadCount)) {
        const std::optional<LeadContent> stored = decodeLead(content);
        if (!stored)
            return false;
        record.leadSkip[*lead] = stored->skip;
        record.leadName[*lead] = stored->name;
        return true;
    }
    const std::optional<SettingRegister> setting = settingRegister(reg);
    // The result is false when the register is not a setting register or when its content does not
    // decode.
    return setting && decodeSetting(*setting, content, record);
}

DeviceIdentity writtenIdentity(const DeviceInfo& info) {
    const std::string_view firmware = info.firmwareText;
    // For "2.15" the major is 2 and the minor 15, and for "3" both are 3. Only the low 8 bits are
    // written, so a major of 300 is stored as 44.
    const std::int32_t major = parseDecimal(firmware);
    const auto point = firmware.find('.');
    const std::int32_t minor =
        point == std::string_view::npos ? major : parseDecimal(firmware.substr(point + 1));
    return {info.serialText, info.moduleType, static_cast<std::uint8_t>(major & 0xFF),
            static_cast<std::uint8_t>(minor & 0xFF)};
}
