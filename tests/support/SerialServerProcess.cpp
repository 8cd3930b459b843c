/*
 * Runs ser2net as a child process for tests. The constructor writes a YAML configuration with a
 * connection for each accepter on free loopback ports, plus three TLS connections when
 * certificates are given, and then calls start. start spawns ser2net and waits, through inotify on
 * the folder, until the process id file appears. The port numbers are chosen once, so the name
 * functions give the same addresses across stop and start.
 */
#include "support/SerialServerProcess.h"

#include "support/ArgumentVector.h"

#include <array>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Only a broken test waits this long for the server.
constexpr int kServerStartMilliseconds = 20000;

// A TCP port on the loopback address that nothing listens on now.
int freePort() {
    // Binding to port 0 lets the kernel choose a port; getsockname reads back which, and the
    // socket is then closed so ser2net can bind it.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// Returns one YAML block, for example "connection: &raw" with the accepter, a serialdev connector
// at 9600n81 and the options.
std::string connection(const std::string& name, const std::string& accepter,
                       const std::string& device, const std::string& options = {}) {
    // Without chardelay the server passes each reply on at once instead of holding it for two
    // characters' time.
    return "connection: &" + name + "\n  accepter: " + accepter + "\n  connector: serialdev," +
           device + ",9600n81,local\n  options:\n    chardelay: false\n" + options;
}

std::string local(int port) {
    return "tcp,127.0.0.1," + std::to_string(port);
}

// ser2net's TLS with the server's certificate; clientauth asks each client for its own, checked
// against authdir/<its common name>/allowed_certs/.
std::string tls(const TestCertificates& certificates, const std::string& name, bool clientauth) {
    // tls(certificates, "server", true) gives
    // "ssl(key=<folder>/server.key,cert=<folder>/server.pem,clientauth)," which goes in front of
    // the tcp accepter.
    return "ssl(key=" + certificates.file(name + ".key").string() +
           ",cert=" + certificates.file(name + ".pem").string() +
           (clientauth ? ",clientauth)," : "),");
}

} // namespace

SerialServerProcess::SerialServerProcess(const std::filesystem::path& folder,
                                         const std::string& telnetDevice,
                                         const std::string& rawDevice,
                                         const TestCertificates* certificates)
    : configPath(folder / "ser2net.yaml")
    , pidPath(folder / "ser2net.pid")
    , telnetPort(freePort())
    , rawPort(freePort()) {
    std::ofstream config(configPath);
    config << "%YAML 1.1\n---\n"
           << connection("telnet", "telnet(rfc2217)," + local(telnetPort), telnetDevice)
           << connection("raw", local(rawPort), rawDevice);
    // Without certificates the three TLS ports stay 0. The expired connection neither asks for
    // client certificates nor has an authdir.
    if (certificates) {
        telnetTlsPort = freePort();
        rawTlsPort = freePort();
        expiredTlsPort = freePort();
        const std::string authdir =
            "    authdir: " + certificates->authorityFolder().string() + "\n";
        config << connection("telnettls",
                             "telnet(rfc2217)," + tls(*certificates, "server", true) +
                                 local(telnetTlsPort),
                             telnetDevice, authdir)
               << connection("rawtls", tls(*certificates, "server", true) + local(rawTlsPort),
                             rawDevice, authdir)
               << connection("expiredtls",
                             tls(*certificates, "expired", false) + local(expiredTlsPort),
                             rawDevice);
    }
    // Closed before the server starts so that it reads the whole file.
    config.close();
    start();
}

SerialServerProcess::~SerialServerProcess() {
    stop(SIGKILL);
}

std::string SerialServerProcess::rfc2217Name() const {
    return "rfc2217://127.0.0.1:" + std::to_string(telnetPort);
}

std::string SerialServerProcess::tcpName() const {
    return "tcp://127.0.0.1:" + std::to_string(rawPort);
}

std::string SerialServerProcess::rfc2217TlsName() const {
    return "rfc2217+tls://localhost:" + std::to_string(telnetTlsPort);
}

std::string SerialServerProcess::tcpTlsName() const {
    return "tcp+tls://localhost:" + std::to_string(rawTlsPort);
}

std::string SerialServerProcess::expiredTlsName() const {
    return "tcp+tls://localhost:" + std::to_string(expiredTlsPort);
}

void SerialServerProcess::start() {
    // A running server is stopped and reaped before the new one is spawned on the same ports.
    stop();
    // The old file is removed so that its existence means the new server is listening.
    std::filesystem::remove(pidPath);
    // The server writes its process id once its accepters listen.
    const int events = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // The folder is watched rather than the file, which does not exist yet. IN_CLOSE_WRITE and
    // IN_MOVED_TO catch the file written in place or renamed into the folder.
    inotify_add_watch(events, pidPath.parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);

    // -u: the system's lock folder is not the test's to fill.
    std::vector<std::string> words{"ser2net",       "-n", "-u", "-c", configPath.string(), "-P",
                                   pidPath.string()};
    std::vector<char*> argv = argumentVector(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // It complains of a missing service announcer on its standard error.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawnp finds ser2net on PATH.
    if (posix_spawnp(&pid, "ser2net", &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_GT(pid, 0) << "ser2net could not be started (scripts/install-deps installs it)";

    // Existence is checked again after each wake-up because other files written in the folder
    // raise events too.
    while (pid > 0 && !std::filesystem::exists(pidPath)) {
        pollfd waiting{events, POLLIN, 0};
        if (::poll(&waiting, 1, kServerStartMilliseconds) != 1) {
            ADD_FAILURE() << "ser2net did not start listening";
            break;
        }
        // The nonblocking reads empty the pending events so that the next poll waits for new ones.
        std::array<char, 4096> drained{};
        while (::read(events, drained.data(), drained.size()) > 0) {
        }
    }
    ::close(events);
}

void SerialServerProcess::stop(int signal) {
    if (pid <= 0)
        return;
    kill(pid, signal);
    int status = 0;
    // waitpid reaps the child so the next start begins with no old server.
    waitpid(pid, &status, 0);
    pid = -1;
}
