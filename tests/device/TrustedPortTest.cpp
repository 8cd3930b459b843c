/*
 * Integration tests that run real processes: a ser2net serial server with TLS accepters, plus two
 * instrument simulators behind it, one on its Telnet (RFC 2217) ports and one on its raw ones.
 * identifyThrough opens a SessionPort with the given TLS files, drives it until it connects, and
 * asks the InstrumentSession for the instrument's identity. It returns the failure text, or an
 * empty string. The processes and certificates are shared by the whole suite, while each test gets
 * a fresh session and port. The tests check that identity works over both kinds of port, that a
 * folder can serve as TLSCA, and that each refusal gives a clear reason quickly.
 */
#include "device/SessionPort.h"
#include "support/PortDriving.h"
#include "support/PortRefusal.h"
#include "support/SerialServerProcess.h"
#include "support/SimulatorProcess.h"
#include "support/TestCertificates.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdlib.h>

namespace {

using Clock = InstrumentSession::Clock;
using namespace std::chrono_literals;

// One ser2net with TLS accepters for the whole suite, an instrument behind its Telnet ports and
// another behind its raw ones (the server lets go of a device some time after its client has
// gone): making the certificates and starting the server are the slow part.
class TrustedPortTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the XXXXXX in place, so it is given the string's own writable buffer.
        std::string pattern = std::filesystem::temp_directory_path() / "mirafen-tls-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        certificates = std::make_unique<TestCertificates>(folder / "certificates");
        telnetInstrument =
            std::make_unique<SimulatorProcess>(std::vector<std::string>{"--serial", "00004711"});
        rawInstrument =
            std::make_unique<SimulatorProcess>(std::vector<std::string>{"--serial", "00004712"});
        server = std::make_unique<SerialServerProcess>(folder, telnetInstrument->terminalPath(),
                                                       rawInstrument->terminalPath(),
                                                       certificates.get());
    }
    static void TearDownTestSuite() {
        // The server goes first, before the instruments whose terminals it holds open. The
        // temporary folder is removed last.
        server.reset();
        telnetInstrument.reset();
        rawInstrument.reset();
        certificates.reset();
        std::filesystem::remove_all(folder);
    }

    // Opens name with files and drives it until it has connected and its first answer came, or
    // it failed; why it failed, else empty.
    std::string identifyThrough(const std::string& name, const TlsFiles& files) {
        // The open can be refused at once, and then the reason is returned without driving the
        // port at all.
        std::string failure = portRefusal([&] {
            port.open(name, {.tls = files}, {.opened = {}, .failed = [&](const PortError& e) {
                                                 failure = e.reason();
                                             }});
        });
        if (!failure.empty())
            return failure;
        // First the port is driven until it has either connected or failed.
        driveUntil(port, [this] { return !port.opening(); });
        if (port.openFailure())
            return port.openFailure()->reason();
        // The identity request is given five seconds and flushed, so it goes out before the port
        // is driven again.
        session.askIdentity(Clock::now(), 5s);
        port.flush();
        // Driving stops when the identity has been answered or the line is gone.
        driveUntil(port, [this] { return !session.identityPending() || port.lineGone(); });
        return port.openFailure() ? port.openFailure()->reason() : std::string();
    }

    static inline std::filesystem::path folder;
    static inline std::unique_ptr<TestCertificates> certificates;
    static inline std::unique_ptr<SimulatorProcess> telnetInstrument;
    static inline std::unique_ptr<SimulatorProcess> rawInstrument;
    static inline std::unique_ptr<SerialServerProcess> server;

    // The port is built on the session, and each test starts with a new pair.
    InstrumentSession session{FrameTrace()};
    SessionPort port{session};
};

TEST_F(TrustedPortTest, ABenchWithItsCertificateIdentifiesThroughBothKinds) {
    // Both the Telnet and the raw TLS port must reach their own instrument. Only the Telnet one
    // sets the line.
    for (const std::string& name : {server->rfc2217TlsName(), server->tcpTlsName()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(identifyThrough(name, certificates->bench()), "");
        ASSERT_TRUE(session.identity());
        EXPECT_EQ(session.identity()->serialText,
                  name.starts_with("rfc2217") ? "00004711" : "00004712");
        EXPECT_EQ(port.devicePath(), name);
        EXPECT_EQ(port.setsLine(), name.starts_with("rfc2217"));
        port.close();
    }
}

TEST_F(TrustedPortTest, TrustsTheCertificatesOfAFolderAndRefusesAFolderWithoutAny) {
    const std::filesystem::path trusted = folder / "trusted";
    const std::filesystem::path empty = folder / "empty";
    std::filesystem::create_directories(trusted);
    std::filesystem::create_directories(empty);
    // ca.pem is copied in under a .crt name, so the folder holds one certificate the port can
    // find.
    std::filesystem::copy_file(certificates->file("ca.pem"), trusted / "department.crt",
                               std::filesystem::copy_options::overwrite_existing);
    // The Telnet side's instrument: the raw side's was the last one asked.
    TlsFiles files = certificates->bench();

    files.authority = trusted;
    EXPECT_EQ(identifyThrough(server->rfc2217TlsName(), files), "");
    EXPECT_TRUE(session.identity());
    port.close();

    files.authority = empty;
    EXPECT_EQ(identifyThrough(server->rfc2217TlsName(), files),
              server->rfc2217TlsName() + ": TLSCA " + empty.string() +
                  " holds no certificate (.pem, .crt or .cer files)");
}

TEST_F(TrustedPortTest, EachRefusalSaysWhatToDoWithoutWaitingForTheTimeOut) {
    const std::string localhostTcp = server->tcpTlsName();
    // Same port, named by its numeric address instead of localhost, so the name no longer matches
    // the server's certificate.
    const std::string numeric =
        "tcp+tls://127.0.0.1:" + localhostTcp.substr(localhostTcp.rfind(':') + 1);
    const std::filesystem::path openKey = folder / "open.key";
    std::filesystem::copy_file(certificates->file("bench.key"), openKey,
                               std::filesystem::copy_options::overwrite_existing);
    // Adding read permission for others makes the copied key one that the port must refuse.
    std::filesystem::permissions(openKey, std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    const std::string plainTelnet = server->rfc2217Name();
    struct Case {
        std::string what;
        std::string name;
        TlsFiles files;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"a computer without a certificate", server->rfc2217TlsName(),
         certificates->withoutCertificate(),
         "the server asks for this computer's certificate: set TLSCERT= and TLSKEY= in "
         "zenset.sys"},
        {"a certificate of another CA", localhostTcp, certificates->fromAnotherCa(),
         "once it had this computer's certificate: it may not trust TLSCERT="},
        {"a server of another CA", localhostTcp, certificates->trustingAnotherCa(),
         "its certificate is not trusted (issued by CN=Department CA, not found in TLSCA " +
             certificates->file("otherca.pem").string() +
             "): name the department's CA in TLSCA= in zenset.sys"},
        {"a certificate for another name", numeric, certificates->bench(),
         "its certificate names another host (DNS:localhost): name the port by one of those, "
         "or have the server's certificate made for 127.0.0.1"},
        {"an expired certificate", server->expiredTlsName(), certificates->bench(),
         ") expired on "},
        {"a key others may read",
         localhostTcp,
         {certificates->file("ca.pem"), certificates->file("bench.pem"), openKey},
         "may be read by others: make it its owner's alone (chmod 600 " + openKey.string() + ")"},
        {"a server without TLS", "rfc2217+tls" + plainTelnet.substr(plainTelnet.find(':')),
         certificates->bench(), "the server does not speak TLS on this port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto begin = std::chrono::steady_clock::now();
        const std::string failure = identifyThrough(c.name, c.files);
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
        // The reason begins with the port's name, or with "could not connect" when no connection
        // was made.
        EXPECT_TRUE(failure.starts_with(c.name + ": ") || failure.starts_with("could not connect"))
            << failure;
        // Each refusal must come well before the connect time-out would end the attempt.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 4s) << "not the connect time-out";
        EXPECT_FALSE(session.identity());
        EXPECT_TRUE(port.lineGone());
    }
}

TEST_F(TrustedPortTest, ATelnetPortNamedForRawBytesIsNamedAsSuch) {
    for (const auto& [name, telnetName] :
         {std::pair{server->rfc2217Name(), server->rfc2217Name()},
          std::pair{server->rfc2217TlsName(), server->rfc2217TlsName()}}) {
        std::string raw = name;
        raw.replace(0, raw.find('+') != std::string::npos ? raw.find('+') : raw.find(':'), "tcp");
        SCOPED_TRACE(raw);
        EXPECT_EQ(identifyThrough(raw, certificates->bench()),
                  raw + ": this port speaks Telnet: name it " + telnetName);
        EXPECT_TRUE(port.lineGone());
    }
}

} // namespace
