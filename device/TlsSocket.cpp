/*
 * Gives OpenSSL a BIO that reads and writes a connected socket directly. The socket number is kept
 * in the BIO's data. EAGAIN, EWOULDBLOCK and EINTR set retry flags, so OpenSSL reports wanting to
 * read or write rather than failing.
 */
#include "device/TlsSocket.h"

#include <cerrno>
#include <cstdint>
#include <openssl/bio.h>
#include <sys/socket.h>

namespace {

// The socket number is stored as a pointer-sized integer and read back with the casts reversed.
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

// recv returning 0 (the server closed) sets no retry flag, so OpenSSL sees an end.
int socketRead(BIO* bio, char* data, int length) {
    BIO_clear_retry_flags(bio);
    const ssize_t count = ::recv(socketOf(bio), data, static_cast<std::size_t>(length), 0);
    if (count < 0 && mayRetry())
        BIO_set_retry_read(bio);
    return static_cast<int>(count);
}

// Nothing is buffered here, so a flush succeeds at once; any other control request answers 0.
long socketControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

} // namespace

BIO* socketBio(int socket) {
    // Built once and shared by every BIO. No free hook is set, so freeing a BIO leaves its socket
    // open.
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
