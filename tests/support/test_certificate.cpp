/*
 * Makes a throw-away self-signed EC certificate and unencrypted key in a fresh temporary folder by
 * running the openssl command, then reads the certificate text back. make_test_certificate fills
 * in the folder and both paths before anything can fail, so each failure path can pass the partly
 * made identity to remove_test_certificate. That function skips empty fields and removes the files
 * before the folder.
 */
#include "tests/support/test_certificate.hpp"

#include <glib.h>
#include <glib/gstdio.h>

namespace tavrin::support {

base::Result<TestCertificate> make_test_certificate() {
    GError* error = nullptr;
    char* dir = g_dir_make_tmp("tavrin-cert-XXXXXX", &error);
    if (dir == nullptr) {
        // The message is copied into the Error before g_error_free, since error->message belongs
        // to the GError.
        base::Error failure{"test", std::string("TestCertificate: cannot make a temporary folder: ") +
                                        error->message};
        g_error_free(error);
        return failure;
    }
    TestCertificate out;
    out.directory = dir;
    // g_dir_make_tmp returns a string the caller owns; it is copied into out.directory and freed.
    g_free(dir);
    out.certificate_path = out.directory + "/cert.pem";
    out.key_path = out.directory + "/key.pem";

    // EC keys keep generation fast; the SAN covers both loopback spellings
    // so one identity serves the primary and the cross-origin listener.
    std::string subject = "/CN=127.0.0.1";
    // The nullptr ends the argument list as g_spawn_sync needs. The c_str pointers stay valid
    // because subject and out outlive the call.
    const char* argv[] = {"openssl",
                          "req",
                          "-x509",
                          "-newkey",
                          "ec",
                          "-pkeyopt",
                          "ec_paramgen_curve:prime256v1",
                          "-nodes",
                          "-days",
                          "2",
                          "-subj",
                          subject.c_str(),
                          "-addext",
                          "subjectAltName=IP:127.0.0.1,DNS:localhost",
                          "-keyout",
                          out.key_path.c_str(),
                          "-out",
                          out.certificate_path.c_str(),
                          nullptr};
    char* child_err = nullptr;
    int status = 0;
    // G_SPAWN_SEARCH_PATH finds openssl through PATH, stdout is not captured, and stderr is kept
    // for the error text. It returns false only when the process could not be started.
    gboolean spawned = g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                    nullptr, nullptr, &child_err, &status, &error);
    if (!spawned) {
        base::Error failure{"test", std::string("TestCertificate: cannot run openssl: ") + error->message};
        g_error_free(error);
        g_free(child_err);
        remove_test_certificate(out);
        return failure;
    }
    std::string stderr_text = child_err != nullptr ? child_err : "";
    g_free(child_err);
    // openssl started but exited non-zero or was killed; its stderr becomes the message.
    if (!g_spawn_check_wait_status(status, nullptr)) {
        remove_test_certificate(out);
        return base::Error{"test", "TestCertificate: openssl failed: " + stderr_text};
    }

    char* pem = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(out.certificate_path.c_str(), &pem, &length, &error)) {
        base::Error failure{"test",
                            std::string("TestCertificate: cannot read the certificate: ") + error->message};
        g_error_free(error);
        remove_test_certificate(out);
        return failure;
    }
    // Assigned with the returned length rather than read up to a NUL.
    out.certificate_pem.assign(pem, length);
    g_free(pem);
    return out;
}

// Files go first because a folder can only be removed once it is empty.
void remove_test_certificate(const TestCertificate& certificate) {
    if (!certificate.certificate_path.empty()) {
        g_unlink(certificate.certificate_path.c_str());
    }
    if (!certificate.key_path.empty()) {
        g_unlink(certificate.key_path.c_str());
    }
    if (!certificate.directory.empty()) {
        g_rmdir(certificate.directory.c_str());
    }
}

} // namespace tavrin::support
