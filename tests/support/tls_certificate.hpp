#pragma once
// Self-signed certificates for the tests' loopback HTTPS servers, made by
// the openssl tool at test time.

#include <filesystem>
#include <string>

namespace varnel::test {

// Writes base + ".pem" (the certificate, also the one root to trust) and
// base + ".key" for the name, which is an IP address or a host name. Throws
// std::runtime_error when openssl fails.
void makeSelfSignedCertificate(const std::filesystem::path& base, const std::string& name = "127.0.0.1");

} // namespace varnel::test
