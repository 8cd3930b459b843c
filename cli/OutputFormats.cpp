/*
 * Shapes output for terminals and JSON. Text is padded to columns, and locale text or the
 * instrument's ISO-8859-1 text is made printable, with control characters and undecodable bytes
 * shown as "?". A small JSON builder escapes member names but takes values as finished JSON text,
 * so nested objects and arrays are built inside out. block lays multi-line objects and arrays out
 * at two spaces per level, while the line forms put everything on one line.
 */
#include "cli/OutputFormats.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <iconv.h>
#include <langinfo.h>

// Pads with spaces and never truncates: ("ab", 4) gives "ab  ", and ("abcdef", 4) stays "abcdef".
std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

namespace {

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Covers C0 controls, DEL and the C1 range of ISO-8859-1.
    return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
}

} // namespace

std::string terminalSafe(std::string_view text) {
    std::string safe;
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t character = 0;
        // Decodes by the current locale's LC_CTYPE. state carries shift state between characters
        // for stateful encodings.
        const std::size_t length = std::mbrtowc(&character, text.data(), text.size(), &state);
        // A NUL, or bytes that are no character of the encoding (sizes -1 and -2).
        if (length == 0 || length > text.size()) {
            safe += '?';
            text.remove_prefix(1);
            // The state is reset after a bad byte so that decoding restarts cleanly at the next
            // byte. Each skipped byte gives its own "?".
            state = {};
            continue;
        }
        // A control character becomes one "?" whatever its byte length. Any other character is
        // copied as its original bytes, not re-encoded.
        safe += std::iswcntrl(static_cast<wint_t>(character)) ? std::string_view("?")
                                                              : text.substr(0, length);
        text.remove_prefix(length);
    }
    return safe;
}

std::string terminalText(std::string_view latin1) {
    std::string safe(latin1);
    // Controls are replaced before conversion, so C1 bytes cannot become terminal control codes
    // after conversion.
    std::ranges::replace_if(safe, isControl, '?');
    const std::string encoding = nl_langinfo(CODESET);
    // //TRANSLIT asks iconv to approximate characters the locale's encoding lacks instead of
    // failing on them.
    const iconv_t converter = iconv_open((encoding + "//TRANSLIT").c_str(), "ISO-8859-1");
    // Without a converter, the control-cleaned bytes are returned unconverted.
    if (converter == reinterpret_cast<iconv_t>(-1))
        return safe;
    // A character takes at most four bytes, or a few letters transliterated.
    std::string shown(4 * safe.size(), '\0');
    char* in = safe.data();
    std::size_t inLeft = safe.size();
    char* out = shown.data();
    std::size_t outLeft = shown.size();
    // Success means iconv consumed all the input, so inLeft is 0 and the loop ends. On EILSEQ a
    // "?" is written and one input byte skipped. Any other error stops the loop and keeps what was
    // converted so far.
    while (inLeft > 0 && outLeft > 0) {
        if (iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
            continue;
        if (errno != EILSEQ)
            break;
        *out++ = '?';
        --outLeft;
        ++in;
        --inLeft;
    }
    iconv_close(converter);
    // Trims the buffer to the bytes actually written.
    shown.resize(shown.size() - outLeft);
    return shown;
}

namespace {

std::string indent(int level) {
    return std::string(2 * static_cast<std::size_t>(level), ' ');
}

std::string controlEscape(unsigned char c) {
    switch (c) {
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        std::array<char, 8> text{};
        std::snprintf(text.data(), text.size(), "\\u%04x", c);
        return text.data();
    }
}

// Items between open and close, one a line.
std::string block(char open, const std::vector<std::string>& items, char close, int level) {
    // No items gives "{}" or "[]" on one line.
    if (items.empty())
        return {open, close};
    std::string text(1, open);
    // At level 0 with items a and b this gives "[\n  a,\n  b\n]".
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "\n" : ",\n") + indent(level + 1) + items[i];
    return text + "\n" + indent(level) + close;
}

} // namespace

// Reads bytes as ISO-8859-1: 0x7F passes unchanged, and bytes from 0x80 become two UTF-8 bytes,
// for example 0xE9 gives 0xC3 0xA9.
std::string jsonString(std::string_view text) {
    std::string json = "\"";
    for (const char character : text) {
        const auto c = static_cast<unsigned char>(character);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += character;
        } else if (c < 0x20) {
            json += controlEscape(c);
        } else if (c < 0x80) {
            json += character;
        } else {
            json += static_cast<char>(0xC0 | (c >> 6));
            json += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return json + "\"";
}

JsonObject& JsonObject::add(std::string_view name, std::string value) {
    // Only the name is escaped. The value must already be JSON text, such as a jsonString result,
    // digits or "null". Members keep the order of the calls.
    members.emplace_back(jsonString(name), std::move(value));
    return *this;
}

std::string JsonObject::text(int level) const {
    std::vector<std::string> items;
    for (const auto& [name, value] : members)
        items.push_back(name + ": " + value);
    return block('{', items, '}', level);
}

// text.size() > 1 holds once a member is written, so ", " goes only between members: {"a": 1, "b":
// 2}.
std::string JsonObject::line() const {
    std::string text = "{";
    for (const auto& [name, value] : members)
        text += (text.size() > 1 ? ", " : "") + name + ": " + value;
    return text + "}";
}

std::string jsonArray(const std::vector<std::string>& items, int level) {
    return block('[', items, ']', level);
}

std::string jsonArrayLine(const std::vector<std::string>& items) {
    std::string text = "[";
    for (const std::string& item : items)
        text += (text.size() > 1 ? ", " : "") + item;
    return text + "]";
}

// The record's UTF-8 text as a JSON string, added to json: jsonString escapes the few ASCII
// characters that need it, the rest passes as it is.
void appendJsonUtf8(std::string& json, std::string_view text) {
    json += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            // The escaped byte comes back in quotes, which are cut off. A newline gives "\"\\n\"",
            // of which only \n is kept.
            const std::string escaped = jsonString(std::string_view(&c, 1));
            json.append(escaped, 1, escaped.size() - 2);
        } else {
            json += c;
        }
    }
    json += '"';
}

// Bytes from 0x80 pass as they are, so UTF-8 sequences are not encoded a second time as jsonString
// would do.
std::string jsonUtf8(std::string_view text) {
    std::string json;
    appendJsonUtf8(json, text);
    return json;
}
