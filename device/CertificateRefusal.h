#pragma once

#include <string>

struct x509_st;

// Why the server's certificate was refused, with what to do, in words that follow the server's
// name: error is the check's X509_V_ERR_ code, certificate the one it failed on, host the name
// or address the port names, trustedBy whom this computer trusts ("TLSCA /etc/ca.pem").
std::string certificateRefusal(int error, x509_st* certificate, const std::string& host,
                               const std::string& trustedBy);
