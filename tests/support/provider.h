// The fake provider (tests/fixtures/provider.py) run as a child process on 127.0.0.1, and a
// self-signed certificate maker for its TLS port.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

namespace valdora::testing {

struct CertificateFiles {
    std::string cert;  // PEM certificate
    std::string key;   // PEM private key
};

// A certificate for CN=localhost with subjectAltName IP:127.0.0.1 and DNS:localhost, made by
// openssl in `dir`. Throws std::runtime_error when openssl fails.
CertificateFiles makeSelfSignedCert(const std::string& dir);

class Provider {
public:
    struct Options {
        std::string root;  // served folder; a fresh temporary folder when empty
        bool tls = false;  // also serve TLS with a self-signed certificate made now
    };

    // Starts the provider and waits for its port(s). Throws std::runtime_error on failure.
    Provider();
    explicit Provider(Options options);
    ~Provider();
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    const std::string& root() const { return m_root; }
    int port() const { return m_port; }
    int tlsPort() const { return m_tlsPort; }

    // "http://127.0.0.1:<port>" + path.
    std::string url(std::string_view path) const;
    // "https://127.0.0.1:<tls port>" + path; needs Options::tls.
    std::string tlsUrl(std::string_view path) const;

    // Writes root()/relPath (parent folders made as needed).
    void put(const std::string& relPath, const std::string& content) const;

private:
    void stop();

    std::string m_root;
    GPid m_pid = 0;
    int m_stdin = -1;
    int m_stdout = -1;
    int m_port = 0;
    int m_tlsPort = 0;
};

}  // namespace valdora::testing
