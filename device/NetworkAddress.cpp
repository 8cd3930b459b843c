/*
 * Parses port names into network addresses and writes them back. A name that starts with a known
 * scheme prefix is split at its last colon into host and port, an IPv6 host is unwrapped, and both
 * parts are checked. A name with any other URL-like scheme is rejected; everything else is left to
 * be a device path.
 */
#include "device/NetworkAddress.h"

#include "device/PortError.h"

#include <algorithm>
#include <array>
#include <string_view>

const char* const kPortKinds =
    "a serial device's path, rfc2217://HOST:PORT, tcp://HOST:PORT, rfc2217+tls://HOST:PORT or "
    "tcp+tls://HOST:PORT";

namespace {

struct Scheme {
    std::string_view prefix;
    NetworkAddress::Protocol protocol;
    bool tls;
};

constexpr std::array<Scheme, 4> kSchemes{{
    {"rfc2217://", NetworkAddress::Protocol::Rfc2217, false},
    {"tcp://", NetworkAddress::Protocol::Tcp, false},
    {"rfc2217+tls://", NetworkAddress::Protocol::Rfc2217, true},
    {"tcp+tls://", NetworkAddress::Protocol::Tcp, true},
}};

bool isPortNumber(std::string_view text) {
    // Five digits at most keeps stoi within int. "00080" passes as 80, while "0" and "70000" fail
    // the range.
    if (text.empty() || text.size() > 5 ||
        !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int number = std::stoi(std::string(text));
    return number >= 1 && number <= 65535;
}

// "rfc2271://..." or "telnet://...": a name that means a URL, which no device path starts with.
bool hasScheme(std::string_view name) {
    const std::size_t end = name.find("://");
    return end != std::string_view::npos && end > 0 &&
           std::ranges::all_of(name.substr(0, end), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '+' || c == '-' || c == '.';
           });
}

const Scheme& schemeOf(const NetworkAddress& address) {
    // kSchemes holds every protocol and tls pair, so the find always hits.
    return *std::ranges::find_if(kSchemes, [&address](const Scheme& s) {
        return s.protocol == address.protocol && s.tls == address.tls;
    });
}

} // namespace

std::optional<NetworkAddress> NetworkAddress::of(const std::string& name) {
    const auto scheme = std::ranges::find_if(
        kSchemes, [&name](const Scheme& s) { return name.starts_with(s.prefix); });
    if (scheme == kSchemes.end()) {
        if (hasScheme(name))
            throw PortError(name, name + ": unknown kind of port (a port is named by " +
                                      kPortKinds + ")");
        return std::nullopt;
    }
    const std::string_view rest = std::string_view(name).substr(scheme->prefix.size());
    // rfind keeps an IPv6 host's own colons in the host: "[fe80::1]:4001" splits into "[fe80::1]"
    // and "4001".
    const std::size_t colon = rest.rfind(':');
    std::string_view host = colon == std::string_view::npos ? rest : rest.substr(0, colon);
    const std::string_view port =
        colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // size > 2 demands something inside the brackets. An unbracketed host with a colon, slash or
    // bracket is emptied, so it fails below.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    else if (host.find_first_of("[]:/") != std::string_view::npos)
        host = {};
    if (host.empty() || !isPortNumber(port))
        throw PortError(name, name + ": not a network port (HOST:PORT, an IPv6 address in "
                                     "brackets, a port number from 1 to 65535)");
    return NetworkAddress{scheme->protocol, scheme->tls, std::string(host), std::string(port)};
}

std::string NetworkAddress::hostAndPort() const {
    // The host is stored without brackets; a colon in it means IPv6, so "::1" and "4001" give
    // "[::1]:4001".
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + port;
}

std::string NetworkAddress::name() const {
    return std::string(schemeOf(*this).prefix) + hostAndPort();
}

std::string NetworkAddress::nameAs(Protocol other) const {
    NetworkAddress renamed = *this;
    renamed.protocol = other;
    return renamed.name();
}
