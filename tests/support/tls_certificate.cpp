/*
 * Runs the openssl tool to write a private key and its self-signed certificate.
 */
#include "support/tls_certificate.hpp"

#include "support/process.hpp"

namespace varnel::test {

void makeSelfSignedCertificate(const std::filesystem::path& base, const std::string& name) {
    const bool address = name.find_first_not_of("0123456789.") == std::string::npos;
    runProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-days", "2", "-subj", "/CN=" + name, "-addext",
                std::string("subjectAltName=") + (address ? "IP:" : "DNS:") + name, "-keyout", base.string() + ".key",
                "-out", base.string() + ".pem"});
}

} // namespace varnel::test
