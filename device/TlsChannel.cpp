#include "device/TlsChannel.h"

#include "setup/Failure.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

constexpr const char* kCertificateAsked =
    "the server asks for this computer's certificate: set TLSCERT= and TLSKEY= in zenset.sys";

int channelIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// The reason OpenSSL gives for the last failure, and the queue left empty.
std::string openSslReason() {
    const unsigned long error = ERR_peek_last_error();
    ERR_clear_error();
    const char* reason = error != 0 ? ERR_reason_error_string(error) : nullptr;
    return reason != nullptr ? reason : "no reason given";
}

bool isAddress(const std::string& host) {
    in6_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

std::string nameText(const X509_NAME* name) {
    BIO* text = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(text, name, 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    const long length = BIO_get_mem_data(text, &data);
    std::string result(data, static_cast<std::size_t>(length));
    BIO_free(text);
    return result;
}

// "DNS:bench3, IP:10.0.0.7": the names a certificate is good for; its subject when it has none.
std::string hostNames(X509* certificate) {
    auto* names = static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    std::string text;
    for (int i = 0; names != nullptr && i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        std::string one;
        if (name->type == GEN_DNS) {
            one = "DNS:" +
                  std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.dNSName)),
                              static_cast<std::size_t>(ASN1_STRING_length(name->d.dNSName)));
        } else if (name->type == GEN_IPADD) {
            const int length = ASN1_STRING_length(name->d.iPAddress);
            char address[INET6_ADDRSTRLEN] = {};
            if (length == 4 || length == 16)
                inet_ntop(length == 4 ? AF_INET : AF_INET6,
                          ASN1_STRING_get0_data(name->d.iPAddress), address, sizeof address);
            one = "IP:" + std::string(address);
        }
        if (!one.empty())
            text += (text.empty() ? "" : ", ") + one;
    }
    GENERAL_NAMES_free(names);
    return text.empty() ? nameText(X509_get_subject_name(certificate)) : text;
}

std::string dateText(const ASN1_TIME* time) {
    std::tm parts{};
    if (ASN1_TIME_to_tm(time, &parts) != 1)
        return "an unreadable date";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

// As libpq has it: the owner alone may read the key, or root's group as well when root owns it.
void requirePrivate(const std::string& key) {
    struct stat status {};
    if (::stat(key.c_str(), &status) != 0)
        throw Failure("TLSKEY " + key + ": " + std::strerror(errno));
    const mode_t others = status.st_uid == 0 ? (S_IWGRP | S_IXGRP | S_IRWXO) : (S_IRWXG | S_IRWXO);
    if ((status.st_mode & others) != 0)
        throw Failure("TLSKEY " + key +
                      " may be read by others: make it its owner's alone (chmod 600 " + key + ")");
}

bool isCertificateFile(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".pem" || extension == ".crt" || extension == ".cer";
}

// The socket as OpenSSL sees it, sending without SIGPIPE: a server gone mid-write must not end
// the program.
int socketOf(BIO* bio) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

bool mayRetry() {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

int socketWrite(BIO* bio, const char* data, int length) {
    BIO_clear_retry_flags(bio);
    const ssize_t count =
        ::send(socketOf(bio), data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    if (count < 0 && mayRetry())
        BIO_set_retry_write(bio);
    return static_cast<int>(count);
}

int socketRead(BIO* bio, char* data, int length) {
    BIO_clear_retry_flags(bio);
    const ssize_t count = ::recv(socketOf(bio), data, static_cast<std::size_t>(length), 0);
    if (count < 0 && mayRetry())
        BIO_set_retry_read(bio);
    return static_cast<int>(count);
}

long socketControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO* socketBio(int socket) {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "line socket");
        BIO_meth_set_write(made, socketWrite);
        BIO_meth_set_read(made, socketRead);
        BIO_meth_set_ctrl(made, socketControl);
        return made;
    }();
    BIO* bio = BIO_new(method);
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(socket)));
    BIO_set_init(bio, 1);
    return bio;
}

// A key protected by a passphrase is refused rather than asked for on a terminal.
int noPassphrase(char*, int, int, void*) {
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
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    SSL_CTX_set_options(context.get(), SSL_OP_NO_RENEGOTIATION);
    // The line hands the same bytes again after a write that did not go through.
    SSL_CTX_set_mode(context.get(),
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_default_passwd_cb(context.get(), noPassphrase);
    trust(files.authority);
    present(files);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, &TlsChannel::checked);
    SSL_CTX_set_client_cert_cb(context.get(), [](SSL* ssl, X509** certificate, EVP_PKEY** key) {
        return certificateAsked(ssl, certificate, key);
    });

    ssl.reset(SSL_new(context.get()));
    SSL_set_ex_data(ssl.get(), channelIndex(), this);
    X509_VERIFY_PARAM* check = SSL_get0_param(ssl.get());
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (isAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str());
    } else {
        SSL_set1_host(ssl.get(), host.c_str());
        SSL_set_tlsext_host_name(ssl.get(), host.c_str());
    }
}

TlsChannel::~TlsChannel() = default;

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
        ERR_clear_error();
        throw Failure("TLSKEY " + files.key + " is not the key of TLSCERT " + files.certificate);
    }
    showsCertificate = true;
}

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
    switch (const int error = X509_STORE_CTX_get_error(store)) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        channel->rejection = "its certificate names another host (" + hostNames(certificate) +
                             "): name the port by one of those, or have the server's "
                             "certificate made for " +
                             channel->host;
        break;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        channel->rejection = "its certificate (" + nameText(X509_get_subject_name(certificate)) +
                             ") expired on " + dateText(X509_get0_notAfter(certificate)) +
                             ": the server needs a new certificate";
        break;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        channel->rejection = "its certificate (" + nameText(X509_get_subject_name(certificate)) +
                             ") is valid only from " + dateText(X509_get0_notBefore(certificate)) +
                             ": check this computer's clock";
        break;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        channel->rejection = "its certificate is not trusted (issued by " +
                             nameText(X509_get_issuer_name(certificate)) + ", not found in " +
                             trustedBy + "): name the department's CA in TLSCA= in zenset.sys";
        break;
    default:
        channel->rejection = std::string("its certificate was refused (") +
                             X509_verify_cert_error_string(error) + ")";
        break;
    }
    return 0;
}

int TlsChannel::certificateAsked(ssl_st* ssl, void*, void*) {
    static_cast<TlsChannel*>(SSL_get_ex_data(ssl, channelIndex()))->askedForCertificate = true;
    // The server decides whether it serves a computer without one.
    return 0;
}

void TlsChannel::attach(int socket) {
    BIO* bio = socketBio(socket);
    SSL_set_bio(ssl.get(), bio, bio);
    SSL_set_connect_state(ssl.get());
}

bool TlsChannel::handshake() {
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

std::string TlsChannel::handshakeFailure(int error) const {
    if (!rejection.empty()) {
        ERR_clear_error();
        return rejection;
    }
    if (askedForCertificate) {
        ERR_clear_error();
        return kCertificateAsked;
    }
    if (error == SSL_ERROR_SYSCALL && ERR_peek_last_error() == 0)
        return "the connection broke during the TLS handshake (" +
               std::string(std::strerror(errno)) + ")";
    const unsigned long last = ERR_peek_last_error();
    const int reason = ERR_GET_REASON(last);
    if (reason == SSL_R_WRONG_VERSION_NUMBER || reason == SSL_R_PACKET_LENGTH_TOO_LONG) {
        ERR_clear_error();
        return "the server does not speak TLS on this port";
    }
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
    const int error = SSL_get_error(ssl.get(), 0);
    ERR_clear_error();
    // A close, an end without one, a broken connection, an alert: the far end is gone.
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
        ended_ = true;
    return 0;
}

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

bool TlsChannel::holdsInput() const {
    return !ended_ && SSL_pending(ssl.get()) > 0;
}

void TlsChannel::shutdown() {
    if (!ended_ && SSL_is_init_finished(ssl.get()) == 1)
        SSL_shutdown(ssl.get());
    ERR_clear_error();
}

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
