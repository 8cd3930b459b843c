#pragma once

struct bio_st;

// The connected socket as OpenSSL reads and writes it, sending without SIGPIPE: a server gone
// mid-write must not end the program. The socket stays the caller's to close.
bio_st* socketBio(int socket);
