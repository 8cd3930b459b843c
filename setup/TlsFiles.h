#pragma once

#include <string>

// The files that let this computer open a trusted network port: whom it trusts (a PEM file or a
// folder of them; the system's trust store when empty) and its own certificate and key (none
// when empty). Paths as zenset.sys gives them, made absolute against its folder.
struct TlsFiles {
    std::string authority;
    std::string certificate;
    std::string key;

    bool operator==(const TlsFiles&) const = default;
};
