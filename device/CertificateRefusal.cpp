/*
 * Turns an OpenSSL verification error code into a reason, plus advice, for why a server's
 * certificate was refused. The helpers render distinguished names in RFC 2253 form, collect the
 * DNS and IP subject-alternative names, and format validity dates. certificateRefusal picks one
 * wording per group of error codes and falls back to OpenSSL's own error text for any other code.
 */
#include "device/CertificateRefusal.h"

#include <arpa/inet.h>
#include <ctime>
#include <openssl/x509v3.h>

namespace {

// The memory BIO collects the printed name; data points into the BIO's buffer, so the text is
// copied before BIO_free releases it.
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
    // The decoded extension is a copy the caller owns, which is why it is freed below; it is null
    // when the certificate has no subject-alternative-name extension, and the loop then runs zero
    // times.
    auto* names = static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    std::string text;
    for (int i = 0; names != nullptr && i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        std::string one;
        // Name types other than DNS and IP, such as e-mail or URI, add nothing to the text.
        if (name->type == GEN_DNS) {
            one = "DNS:" +
                  std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.dNSName)),
                              static_cast<std::size_t>(ASN1_STRING_length(name->d.dNSName)));
        } else if (name->type == GEN_IPADD) {
            const int length = ASN1_STRING_length(name->d.iPAddress);
            char address[INET6_ADDRSTRLEN] = {};
            // An IP entry holds raw address bytes, 4 for IPv4 and 16 for IPv6; any other length
            // leaves address empty and prints as a bare "IP:".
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
    // ASN1_TIME_to_tm returns 1 on success. Certificate times are UTC, so labelling the result UTC
    // is correct, and the 32-byte buffer holds the 20 characters of "YYYY-MM-DD HH:MM UTC".
    if (ASN1_TIME_to_tm(time, &parts) != 1)
        return "an unreadable date";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

} // namespace

std::string certificateRefusal(int error, X509* certificate, const std::string& host,
                               const std::string& trustedBy) {
    // For host "bench3" and a certificate made for bench4, the first case gives "its certificate
    // names another host (DNS:bench4): name the port by one of those, or have the server's
    // certificate made for bench3".
    switch (error) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "its certificate names another host (" + hostNames(certificate) +
               "): name the port by one of those, or have the server's "
               "certificate made for " +
               host;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "its certificate (" + nameText(X509_get_subject_name(certificate)) +
               ") expired on " + dateText(X509_get0_notAfter(certificate)) +
               ": the server needs a new certificate";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "its certificate (" + nameText(X509_get_subject_name(certificate)) +
               ") is valid only from " + dateText(X509_get0_notBefore(certificate)) +
               ": check this computer's clock";
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        // The issuer is taken from the certificate the check failed on, which tells the user which
        // CA must be added.
        return "its certificate is not trusted (issued by " +
               nameText(X509_get_issuer_name(certificate)) + ", not found in " + trustedBy +
               "): name the department's CA in TLSCA= in zenset.sys";
    default:
        return std::string("its certificate was refused (") + X509_verify_cert_error_string(error) +
               ")";
    }
}
