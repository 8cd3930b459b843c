/*
 * Wraps an OpenSSL client session over a nonblocking socket. The constructor sets up a context
 * (TLS 1.2 at least, no renegotiation, trusted issuers, an optional certificate and key) and one
 * SSL object that carries a pointer back to the channel in ex-data, so the static callbacks can
 * record why a certificate was refused or that one was asked for. The order of calls is:
 * construct, attach(socket), handshake() until it returns true, then read, write and shutdown.
 * handshakeFailure and refusal turn the recorded state and OpenSSL's error queue into a reason and
 * what to do.
 */
#include "device/TlsChannel.h"

#include "device/CertificateRefusal.h"
#include "device/TlsSocket.h"
#include "setup/Failure.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

namespace {

// Given both when the handshake fails and when the server ends the connection before any data.
constexpr const char* kCertificateAsked =
    "the server asks for this computer's certificate: set TLSCERT= and TLSKEY= in zenset.sys";

// One index for the whole process, taken on the first call; the same index stores the channel and
// fetches it in the callbacks.
int channelIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// The reason OpenSSL gives for the last failure, and the queue left empty.
std::string openSslReason() {
    // The error queue is cleared so a later failure does not report this one's reason.
    const unsigned long error = ERR_peek_last_error();
    ERR_clear_error();
    const char* reason = error != 0 ? ERR_reason_error_string(error) : nullptr;
    return reason != nullptr ? reason : "no reason given";
}

// in6_addr has room for either form. A literal address is checked against the certificate's
// addresses; a name is checked against its names.
bool isAddress(const std::string& host) {
    in6_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

// As libpq has it: the owner alone may read the key, or root's group as well when root owns it.
void requirePrivate(const std::string& key) {
    // Traced: mode 0640 passes for a root-owned key and fails for any other owner; 0600 passes
    // either way.
    struct stat status {};
    if (::stat(key.c_str(), &status) != 0)
        throw Failure("TLSKEY " + key + ": " + std::strerror(errno));
    const mode_t others = status.st_uid == 0 ? (S_IWGRP | S_IXGRP | S_IRWXO) : (S_IRWXG | S_IRWXO);
    if ((status.st_mode & others) != 0)
        throw Failure("TLSKEY " + key +
                      " may be read by others: make it its owner's alone (chmod 600 " + key + ")");
}

// The comparison is case-sensitive, so a file ending ".PEM" is skipped.
bool isCertificateFile(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".pem" || extension == ".crt" || extension == ".cer";
}

// A key protected by a passphrase is refused rather than asked for on a terminal.
int noPassphrase(char*, int, int, void*) {
    // A passphrase of length 0 makes the key load fail, and present() reports that.
    return 0;
}

} // namespace

void TlsChannel::ContextFree::operator()(ssl_ctx_st* context) const {
    SSL_CTX_free(context);
}

void TlsChannel::SslFree::operator()(ssl_st* ssl) const {
    SSL_free(ssl);
}

TlsChannel::TlsChannel(const TlsFiles& files, const NetworkAddress& server)
    : context(SSL_CTX_new(TLS_client_method()))
    , host(server.host)
    , authority(files.authority) {
    if (!context)
        throw Failure("TLS is not available: " + openSslReason());
    // Every SSL object made from this context takes these settings, so they must come before
    // SSL_new.
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    SSL_CTX_set_options(context.get(), SSL_OP_NO_RENEGOTIATION);
    // The line hands the same bytes again after a write that did not go through.
    SSL_CTX_set_mode(context.get(),
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Set before present() loads the key, so an encrypted key fails rather than prompting.
    SSL_CTX_set_default_passwd_cb(context.get(), noPassphrase);
    trust(files.authority);
    present(files);
    // With SSL_VERIFY_PEER, checked() returning 0 ends the handshake.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, &TlsChannel::checked);
    // OpenSSL calls this only when the server asks for a certificate and the context has none.
    SSL_CTX_set_client_cert_cb(context.get(), [](SSL* ssl, X509** certificate, EVP_PKEY** key) {
        return certificateAsked(ssl, certificate, key);
    });

    ssl.reset(SSL_new(context.get()));
    // Must be set before the handshake, when checked() and certificateAsked() look the channel up.
    SSL_set_ex_data(ssl.get(), channelIndex(), this);
    X509_VERIFY_PARAM* check = SSL_get0_param(ssl.get());
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // Server name indication goes only with a name, never with a literal address.
    if (isAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str());
    } else {
        SSL_set1_host(ssl.get(), host.c_str());
        SSL_set_tlsext_host_name(ssl.get(), host.c_str());
    }
}

TlsChannel::~TlsChannel() = default;

// An empty value uses OpenSSL's default paths. A path that is not a directory, including one that
// does not exist, is loaded as a single file and throws when that fails. In a directory, one
// unreadable certificate file throws, and a directory with none throws too.
void TlsChannel::trust(const std::string& files) {
    if (files.empty()) {
        SSL_CTX_set_default_verify_paths(context.get());
        return;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(files, error)) {
        if (SSL_CTX_load_verify_file(context.get(), files.c_str()) != 1)
            throw Failure("TLSCA " + files + " holds no certificate that can be read (" +
                          openSslReason() + ")");
        return;
    }
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(files, error)) {
        if (!entry.is_regular_file(error) || !isCertificateFile(entry.path()))
            continue;
        if (SSL_CTX_load_verify_file(context.get(), entry.path().c_str()) != 1)
            throw Failure("TLSCA " + entry.path().string() +
                          " holds no certificate that can be read (" + openSslReason() + ")");
        ++loaded;
    }
    if (loaded == 0)
        throw Failure("TLSCA " + files + " holds no certificate (.pem, .crt or .cer files)");
}

// Neither file means no certificate is shown; only one of them throws. showsCertificate is set
// only once both have loaded and match.
void TlsChannel::present(const TlsFiles& files) {
    if (files.certificate.empty() && files.key.empty())
        return;
    if (files.certificate.empty() || files.key.empty())
        throw Failure("TLSCERT= and TLSKEY= go together: set both in zenset.sys");
    requirePrivate(files.key);
    if (SSL_CTX_use_certificate_chain_file(context.get(), files.certificate.c_str()) != 1)
        throw Failure("TLSCERT " + files.certificate + " holds no certificate that can be read (" +
                      openSslReason() + ")");
    if (SSL_CTX_use_PrivateKey_file(context.get(), files.key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw Failure("TLSKEY " + files.key +
                      " holds no key that can be read without a passphrase (" + openSslReason() +
                      ")");
    if (SSL_CTX_check_private_key(context.get()) != 1) {
        // The message names the files rather than OpenSSL's reason, so the queue is emptied here.
        ERR_clear_error();
        throw Failure("TLSKEY " + files.key + " is not the key of TLSCERT " + files.certificate);
    }
    showsCertificate = true;
}

// Called for each certificate in the chain. Only the first failure is worded: a later one, or one
// without a certificate, just returns 0 and keeps the first reason.
int TlsChannel::checked(int preverified, x509_store_ctx_st* store) {
    if (preverified == 1)
        return 1;
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* channel = static_cast<TlsChannel*>(SSL_get_ex_data(ssl, channelIndex()));
    X509* certificate = X509_STORE_CTX_get_current_cert(store);
    if (!channel->rejection.empty() || certificate == nullptr)
        return 0;
    const std::string trustedBy =
        channel->authority.empty() ? "the system's trust store" : "TLSCA " + channel->authority;
    channel->rejection =
        certificateRefusal(X509_STORE_CTX_get_error(store), certificate, channel->host, trustedBy);
    return 0;
}

// Returning 0 sends no certificate and lets the handshake go on.
int TlsChannel::certificateAsked(ssl_st* ssl, void*, void*) {
    static_cast<TlsChannel*>(SSL_get_ex_data(ssl, channelIndex()))->askedForCertificate = true;
    // The server decides whether it serves a computer without one.
    return 0;
}

void TlsChannel::attach(int socket) {
    BIO* bio = socketBio(socket);
    // One BIO serves both directions. The SSL object takes ownership of it, and the socket itself
    // is not closed by the channel.
    SSL_set_bio(ssl.get(), bio, bio);
    SSL_set_connect_state(ssl.get());
}

bool TlsChannel::handshake() {
    // SSL_get_error reads the error queue, so it must hold nothing from earlier calls.
    ERR_clear_error();
    const int result = SSL_do_handshake(ssl.get());
    if (result == 1)
        return true;
    const int error = SSL_get_error(ssl.get(), result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        wantsWrite = error == SSL_ERROR_WANT_WRITE;
        return false;
    }
    throw Failure(handshakeFailure(error));
}

// The recorded rejection and the certificate request come first, because OpenSSL's own reason for
// those only says the handshake was aborted.
std::string TlsChannel::handshakeFailure(int error) const {
    if (!rejection.empty()) {
        ERR_clear_error();
        return rejection;
    }
    if (askedForCertificate) {
        ERR_clear_error();
        return kCertificateAsked;
    }
    // An empty queue means the OS ended the connection, so errno has the reason.
    if (error == SSL_ERROR_SYSCALL && ERR_peek_last_error() == 0)
        return "the connection broke during the TLS handshake (" +
               std::string(std::strerror(errno)) + ")";
    const unsigned long last = ERR_peek_last_error();
    const int reason = ERR_GET_REASON(last);
    if (reason == SSL_R_WRONG_VERSION_NUMBER || reason == SSL_R_PACKET_LENGTH_TOO_LONG) {
        ERR_clear_error();
        return "the server does not speak TLS on this port";
    }
    // Reasons at or above SSL_AD_REASON_OFFSET are alerts the server sent; with a certificate
    // shown, the alert is put down to it.
    if (reason >= SSL_AD_REASON_OFFSET && showsCertificate)
        return "the server refused this computer's certificate (" + openSslReason() +
               "): ask the department for one from the CA its servers trust";
    return "the TLS handshake failed (" + openSslReason() + ")";
}

std::size_t TlsChannel::read(std::span<std::uint8_t> destination) {
    if (ended_ || destination.empty())
        return 0;
    ERR_clear_error();
    std::size_t count = 0;
    if (SSL_read_ex(ssl.get(), destination.data(), destination.size(), &count) == 1) {
        receivedData = true;
        return count;
    }
    // Wanting to read or write means the socket has nothing yet; any other error ends the channel
    // for good.
    const int error = SSL_get_error(ssl.get(), 0);
    ERR_clear_error();
    // A close, an end without one, a broken connection, an alert: the far end is gone.
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
        ended_ = true;
    return 0;
}

// With partial writes enabled, count can be smaller than bytes, and the caller hands over the rest
// again.
std::size_t TlsChannel::write(std::span<const std::uint8_t> bytes) {
    if (ended_ || bytes.empty())
        return 0;
    ERR_clear_error();
    std::size_t count = 0;
    if (SSL_write_ex(ssl.get(), bytes.data(), bytes.size(), &count) == 1)
        return count;
    // A write that failed for good leaves the end to read(), as on a plain connection.
    ERR_clear_error();
    return 0;
}

// Bytes OpenSSL has already decrypted do not show on the socket, so a caller waiting on the socket
// alone would miss them.
bool TlsChannel::holdsInput() const {
    return !ended_ && SSL_pending(ssl.get()) > 0;
}

// Sends close_notify once, without waiting for the server's own; before the handshake finishes
// nothing is sent.
void TlsChannel::shutdown() {
    if (!ended_ && SSL_is_init_finished(ssl.get()) == 1)
        SSL_shutdown(ssl.get());
    ERR_clear_error();
}

// Any data received means the server took this computer, so there is no refusal to give.
std::string TlsChannel::refusal() const {
    if (!ended_ || receivedData)
        return {};
    if (askedForCertificate)
        return kCertificateAsked;
    if (showsCertificate)
        return "the server ended the connection before it answered, once it had this computer's "
               "certificate: it may not trust TLSCERT= (ask the department for one from the CA "
               "its servers trust)";
    return {};
}
