/*
 * Opens a libpq connection without ever blocking. It does the host-name look-ups itself, through
 * HostLookup objects, and then hands libpq numeric addresses. The constructor parses the
 * connection string into keyword and value pairs, decides which hosts need a look-up, and calls
 * proceed. proceed moves from lookingUp to connecting once every look-up has ended, and after that
 * drives PQconnectPoll. connect rewrites host, hostaddr and port so that each address found is one
 * entry of libpq's lists. fail keeps the message, closes any half-made connection and leaves the
 * stage at failed.
 */
#include "record/DepartmentConnector.h"

#include "record/DepartmentConnection.h"

#include <algorithm>
#include <cstdlib>
#include <libpq-fe.h>
#include <netdb.h>
#include <ranges>

namespace {

// The entries of a libpq list ("a,b,c").
std::vector<std::string> listEntries(const std::string& list) {
    std::vector<std::string> entries;
    // libpq separates several hosts or ports with commas; a trailing comma, as in "a,", yields an
    // empty last entry.
    for (const auto entry : std::views::split(list, ','))
        entries.emplace_back(entry.begin(), entry.end());
    return entries;
}

std::string joined(const std::vector<std::string>& entries) {
    std::string list;
    for (std::size_t i = 0; i < entries.size(); ++i)
        list += (i == 0 ? "" : ",") + entries[i];
    return list;
}

// A host libpq reaches through a Unix socket in that folder, or none given.
bool isSocketFolder(const std::string& host) {
    // Names starting with '/' or '@' are taken by libpq as socket folders, and an empty name
    // leaves libpq to choose its default. Such hosts get no look-up, and they keep their name with
    // an empty address.
    return host.empty() || host.front() == '/' || host.front() == '@';
}

std::string numericAddress(const HostLookup::Address& address) {
    char text[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address.address), address.length, text,
                    sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

std::string valueOf(const std::vector<std::pair<std::string, std::string>>& options,
                    std::string_view keyword) {
    const auto found =
        std::ranges::find(options, keyword, &std::pair<std::string, std::string>::first);
    return found == options.end() ? std::string() : found->second;
}

void setValue(std::vector<std::pair<std::string, std::string>>& options, std::string_view keyword,
              std::string value) {
    const auto found =
        std::ranges::find(options, keyword, &std::pair<std::string, std::string>::first);
    if (found != options.end())
        found->second = std::move(value);
    else
        options.emplace_back(keyword, std::move(value));
}

std::string environment(const char* name) {
    // An unset variable and one set to an empty string both give an empty result.
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : value;
}

} // namespace

DepartmentConnector::DepartmentConnector(const std::string& connection)
    : conn(nullptr, PQfinish) {
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(connection.c_str(), &error);
    if (parsed == nullptr) {
        fail(error != nullptr ? error : "out of memory");
        PQfreemem(error);
        return;
    }
    // PQconninfoParse reports every keyword it knows about; only those the string actually set,
    // with a non-empty value, are kept.
    for (const PQconninfoOption* option = parsed; option->keyword != nullptr; ++option)
        if (option->val != nullptr && *option->val != '\0')
            options.emplace_back(option->keyword, option->val);
    PQconninfoFree(parsed);

    // What libpq would take from the environment for a connection string that names no host.
    std::string host = valueOf(options, "host");
    // Addresses count as given when the string has hostaddr, or when it names no host and
    // PGHOSTADDR is set; in either case no look-up is done.
    const bool addressesGiven = !valueOf(options, "hostaddr").empty() ||
                                (host.empty() && !environment("PGHOSTADDR").empty());
    // PGHOST is read only when neither host nor service is given, because a service file may
    // supply the host, and that one is libpq's to look up. The value is then written into the
    // options explicitly.
    if (host.empty() && valueOf(options, "service").empty()) {
        host = environment("PGHOST");
        if (!host.empty())
            setValue(options, "host", host);
    }
    if (!addressesGiven && !host.empty()) {
        const std::vector<std::string> ports = listEntries(valueOf(options, "port"));
        const std::vector<std::string> names = listEntries(host);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Each host gets a port of its own only when there are several hosts and exactly one
            // port per host. For example, host=a,b with port=5432,5433 gives a the port 5432 and b
            // the port 5433. With a single port, every entry stays empty and the port option is
            // left as written.
            Host entry{names[i], ports.size() == names.size() && names.size() > 1 ? ports[i] : "",
                       nullptr};
            if (!isSocketFolder(entry.name))
                entry.lookup = std::make_unique<HostLookup>(entry.name, "0");
            hosts.push_back(std::move(entry));
        }
        // When every host is a socket folder, nothing needs looking up, so the list is cleared and
        // connect leaves the host options as they were parsed.
        if (std::ranges::none_of(hosts, [](const Host& entry) { return entry.lookup != nullptr; }))
            hosts.clear();
    }
    // With no look-ups pending, all_of over the hosts holds at once, so the connection is already
    // started here; a failed parse returned above with the stage at failed.
    proceed();
}

DepartmentConnector::~DepartmentConnector() = default;

int DepartmentConnector::descriptor() const {
    switch (stage) {
    case Stage::lookingUp: {
        // A finished look-up stays readable: once all have ended, the last one says so.
        int last = -1;
        for (const Host& host : hosts)
            if (host.lookup) {
                last = host.lookup->descriptor();
                if (!host.lookup->finished())
                    break;
            }
        return last;
    }
    case Stage::connecting:
        return PQsocket(conn.get());
    default:
        return -1;
    }
}

bool DepartmentConnector::wantsToRead() const {
    // During the look-ups it waits only to read; while connecting, it waits to read or to write as
    // libpq's last poll asked.
    return stage == Stage::lookingUp || (stage == Stage::connecting && !pollsToWrite);
}

bool DepartmentConnector::wantsToWrite() const {
    return stage == Stage::connecting && pollsToWrite;
}

void DepartmentConnector::proceed() {
    // A call that moves the stage to connecting does not poll yet. The first PQconnectPoll comes
    // on the next call, once the socket is ready to write, as pollsToWrite was set to ask.
    if (stage == Stage::lookingUp && std::ranges::all_of(hosts, [](const Host& host) {
            return !host.lookup || host.lookup->finished();
        }))
        connect();
    else if (stage == Stage::connecting)
        pollConnection();
}

LibpqConnection DepartmentConnector::take() {
    // After this call the connector holds no connection, but its stage stays at connected.
    return std::move(conn);
}

void DepartmentConnector::connect() {
    // hosts is empty when addresses were given, when no host is named, or when only socket folders
    // are named; the parsed options then go to libpq unchanged.
    if (!hosts.empty()) {
        // Each address found becomes a host of its own, so that libpq tries them in turn as it
        // would the addresses it had looked up itself.
        std::vector<std::string> names;
        std::vector<std::string> addresses;
        std::vector<std::string> ports;
        std::string unknown;
        for (const Host& host : hosts) {
            // A host without a look-up keeps its name with an empty hostaddr entry and its port,
            // so the three lists stay aligned entry by entry.
            if (!host.lookup) {
                names.push_back(host.name);
                addresses.emplace_back();
                ports.push_back(host.port);
                continue;
            }
            const std::vector<HostLookup::Address> found = host.lookup->addresses();
            // Only the first host whose look-up found nothing supplies the message, and the
            // message is used only if no host yielded any address.
            if (found.empty() && unknown.empty())
                unknown = "could not translate host name \"" + host.name +
                          "\" to address: " + host.lookup->failure();
            for (const HostLookup::Address& address : found)
                if (std::string text = numericAddress(address);
                    !text.empty() && std::ranges::find(addresses, text) == addresses.end()) {
                    names.push_back(host.name);
                    addresses.push_back(std::move(text));
                    ports.push_back(host.port);
                }
        }
        if (names.empty()) {
            fail(unknown);
            return;
        }
        setValue(options, "host", joined(names));
        setValue(options, "hostaddr", joined(addresses));
        // A non-empty port on the first host means the ports were split per host, so the rewritten
        // list replaces the port option; otherwise the single port option serves every entry.
        if (!hosts.front().port.empty())
            setValue(options, "port", joined(ports));
    }
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto& [keyword, value] : options) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0 passes each value as it is, now that the string has already been parsed into
    // separate options.
    conn.reset(PQconnectStartParams(keywords.data(), values.data(), 0));
    if (conn)
        silenceNotices(conn.get());
    if (!conn || PQstatus(conn.get()) == CONNECTION_BAD) {
        fail(conn ? PQerrorMessage(conn.get()) : "out of memory");
        return;
    }
    // Non-blocking mode lets later sends on this connection return without waiting for the socket.
    PQsetnonblocking(conn.get(), 1);
    stage = Stage::connecting;
    // libpq expects the first poll to follow the socket becoming ready to write.
    pollsToWrite = true;
}

void DepartmentConnector::pollConnection() {
    // The poll's answer decides whether the owner waits to read or to write next;
    // PGRES_POLLING_FAILED and any other answer end in fail.
    switch (PQconnectPoll(conn.get())) {
    case PGRES_POLLING_READING:
        pollsToWrite = false;
        break;
    case PGRES_POLLING_WRITING:
        pollsToWrite = true;
        break;
    case PGRES_POLLING_OK:
        pollsToWrite = false;
        stage = Stage::connected;
        break;
    default:
        fail(PQerrorMessage(conn.get()));
    }
}

void DepartmentConnector::fail(std::string why) {
    // Closing the connection here means connection() returns null after a failure, while failure()
    // keeps libpq's words.
    stage = Stage::failed;
    failure_ = std::move(why);
    conn.reset();
}

std::string unansweredReason(const DepartmentConnector* connecting, const pg_conn* connected,
                             std::chrono::seconds waited) {
    // The connection still being made, if there is one; otherwise the open connection that did not
    // answer.
    const pg_conn* pending = connecting != nullptr ? connecting->connection() : connected;
    const char* host = PQhost(pending);
    const std::string at = host != nullptr && *host != '\0' ? std::string(" at ") + host : "";
    const std::string within = " within " + std::to_string(waited.count()) + " s";
    // The stage is tested from the earliest onward. CONNECTION_STARTED means the socket was never
    // connected; any later status, and any connection passed as already open, counts as taken but
    // not answered.
    if (connecting != nullptr && connecting->lookingUp())
        return "the department's record's host name was not looked up" + within +
               ": check RECORD= in zenset.sys and the name service";
    if (connecting != nullptr && PQstatus(pending) == CONNECTION_STARTED)
        return "the department's record" + at + " did not take the connection" + within +
               ": check RECORD= in zenset.sys and the network";
    return "the department's record" + at + " took the connection but did not answer" + within;
}
