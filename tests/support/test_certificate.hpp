#pragma once

// A throw-away TLS identity for the loopback test servers. Made with the
// openssl command line at test time, so no key ever lives in the repository,
// and removed again with its temporary folder.

#include "base/result.hpp"

#include <string>

namespace tavrin::support {

struct TestCertificate {
    std::string directory;        // temporary folder holding both files
    std::string certificate_path; // PEM, self-signed, for 127.0.0.1 and localhost
    std::string key_path;         // PEM, unencrypted
    std::string certificate_pem;  // the certificate text, for trusting it in test code
};

// Creates a fresh self-signed certificate valid for IP 127.0.0.1 and the
// name "localhost". Fails with a clear error when openssl is missing.
base::Result<TestCertificate> make_test_certificate();

// Deletes the files and the folder; safe to call on a partly made identity.
void remove_test_certificate(const TestCertificate& certificate);

} // namespace tavrin::support
