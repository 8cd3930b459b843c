/*
 * Writes a shell script into the given folder and runs it there through the system shell, so that
 * openssl makes every key, certificate and the bench's allowed_certs folder before any accessor is
 * used. The accessors only join file names onto that folder into TlsFiles triples of authority,
 * certificate and key, and check nothing on disk. settingsLines turns such a triple into settings
 * lines, leaving out the certificate and key when the certificate is empty.
 */
#include "support/TestCertificates.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// What a department does with openssl, in one script: EC keys are made at once.
constexpr const char* kScript = R"(set -e
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
ca() { key "$1.key"; openssl req -x509 -new -key "$1.key" -subj "/CN=$2" -days 2 -out "$1.pem"; }
issued() { # name, subject, issuer, days, extensions
    key "$1.key"
    openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr"
    printf '%s\n' "$5" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -CAcreateserial -days "$4" \
        -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}
ca ca "Department CA"
ca otherca "Other CA"
issued server bench3 ca 2 "subjectAltName=DNS:localhost"
issued expired bench3 ca -1 "subjectAltName=DNS:localhost"
issued bench bench-a ca 2 "extendedKeyUsage=clientAuth"
issued rogue bench-a otherca 2 "extendedKeyUsage=clientAuth"
chmod 600 ./*.key
mkdir -p auth/bench-a/allowed_certs
cp ca.pem auth/bench-a/allowed_certs/
openssl rehash auth/bench-a/allowed_certs
)";

} // namespace

TestCertificates::TestCertificates(const std::filesystem::path& folder)
    : folder(folder) {
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the shell reads the script.
    std::ofstream(folder / "make-certificates.sh") << kScript;
    const std::string command =
        "cd '" + folder.string() + "' && sh make-certificates.sh > /dev/null";
    // A nonzero exit marks the test failed, but construction still completes, so later calls hand
    // out paths to files that may be missing.
    EXPECT_EQ(std::system(command.c_str()), 0) << "openssl could not make the certificates";
}

TlsFiles TestCertificates::bench() const {
    return {file("ca.pem"), file("bench.pem"), file("bench.key")};
}

TlsFiles TestCertificates::trustingAnotherCa() const {
    return {file("otherca.pem"), file("bench.pem"), file("bench.key")};
}

TlsFiles TestCertificates::fromAnotherCa() const {
    return {file("ca.pem"), file("rogue.pem"), file("rogue.key")};
}

TlsFiles TestCertificates::withoutCertificate() const {
    // Empty certificate and key make settingsLines write the TLSCA line alone.
    return {file("ca.pem"), "", ""};
}

std::string TestCertificates::settingsLines(const TlsFiles& files) {
    // Lines end in CRLF. For bench() the result is TLSCA=<folder>/ca.pem, then
    // TLSCERT=<folder>/bench.pem and TLSKEY=<folder>/bench.key, each ended by CRLF.
    std::string lines = "TLSCA=" + files.authority + "\r\n";
    // Only the certificate is tested: a non-empty certificate always brings its key's line with
    // it.
    if (!files.certificate.empty())
        lines += "TLSCERT=" + files.certificate + "\r\nTLSKEY=" + files.key + "\r\n";
    return lines;
}
