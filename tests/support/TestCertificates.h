#pragma once

#include "setup/TlsFiles.h"

#include <filesystem>
#include <string>

// A department's certificates as the tests need them, made with openssl into a folder: its CA, a
// server's certificate for "localhost" and an expired one, a bench's certificate (CN bench-a)
// with its key, a certificate of another CA with the same name, and the folder ser2net checks
// a bench's certificate against (authdir/bench-a/allowed_certs/).
class TestCertificates {
public:
    explicit TestCertificates(const std::filesystem::path& folder);

    // Whom the bench trusts, and what it shows.
    TlsFiles bench() const;
    // The same bench trusting another CA than the department's.
    TlsFiles trustingAnotherCa() const;
    // A bench whose certificate another CA issued.
    TlsFiles fromAnotherCa() const;
    // A bench without a certificate.
    TlsFiles withoutCertificate() const;

    std::filesystem::path file(const std::string& name) const { return folder / name; }
    std::filesystem::path authorityFolder() const { return folder / "auth"; }

    // The lines for zenset.sys that give files.
    static std::string settingsLines(const TlsFiles& files);

private:
    std::filesystem::path folder;
};
