#pragma once

#include "device/NetworkAddress.h"
#include "setup/TlsFiles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct ssl_ctx_st;
struct ssl_st;
struct x509_store_ctx_st;

// The client's end of TLS 1.2 or later on a connected socket, driven without waiting: the
// handshake goes as far as the socket lets it, the server's certificate is checked against the
// trusted issuers and against the server's name or address, and this computer's certificate is
// shown when the server asks for it. There is no way to open it unchecked.
//
// Every failure throws Failure with the reason and what to do, in words that follow the
// server's name ("its certificate is not trusted (issued by CN=Other CA): ...").
class TlsChannel {
public:
    // Reads the files: throws when they will not do (a key others may read, a key that does
    // not belong to the certificate, a file missing).
    TlsChannel(const TlsFiles& files, const NetworkAddress& server);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Begins on the connected socket, which stays the caller's to close.
    void attach(int socket);
    // Carries the handshake on; true once it is done. Throws when it failed.
    bool handshake();
    // The handshake waits for room to write, else for bytes to read.
    bool handshakeWantsWrite() const { return wantsWrite; }

    std::size_t read(std::span<std::uint8_t> destination);
    std::size_t write(std::span<const std::uint8_t> bytes);
    // Data already taken off the socket waits to be read: the socket will not wake for it.
    bool holdsInput() const;
    // The server closed, or the connection broke.
    bool ended() const { return ended_; }
    // Says goodbye to the server, as far as the socket takes it now.
    void shutdown();
    // Why the server ended the connection before it sent any data when that was about this
    // computer's certificate; empty otherwise.
    std::string refusal() const;

private:
    static int checked(int preverified, x509_store_ctx_st* store);
    static int certificateAsked(ssl_st* ssl, void* certificate, void* key);
    void trust(const std::string& authority);
    void present(const TlsFiles& files);
    std::string handshakeFailure(int error) const;

    struct ContextFree {
        void operator()(ssl_ctx_st* context) const;
    };
    struct SslFree {
        void operator()(ssl_st* ssl) const;
    };
    std::unique_ptr<ssl_ctx_st, ContextFree> context;
    std::unique_ptr<ssl_st, SslFree> ssl;
    std::string host;
    std::string authority; // as TLSCA names it; empty for the system's trust store
    bool showsCertificate = false;
    bool askedForCertificate = false; // and this computer had none to show
    std::string rejection;            // why the server's certificate was refused
    bool wantsWrite = false;
    bool receivedData = false;
    bool ended_ = false;
};
