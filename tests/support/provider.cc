/*
 * Runs the fixture server as a python3 child process and makes the certificate for its TLS port
 * with openssl. The constructor picks the served folder, spawns the child with pipes on its
 * standard input and output, and blocks until the child has printed its port lines; url(),
 * tlsUrl() and put() then build on the stored ports and folder. The process id and the two pipe
 * ends belong to the object, and stop() releases them, from the destructor or from a constructor
 * that fails after the spawn.
 */
#include "tests/support/provider.h"

#include <glib/gstdio.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "tests/support/test_env.h"

namespace valdora::testing {

namespace {

constexpr int kStartTimeoutMs = 15000;

// Reads one line from `fd`, waiting at most until `deadline`; false on end of file or time-out.
bool readLine(int fd, std::chrono::steady_clock::time_point deadline, std::string& line) {
    line.clear();
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            // A time-out or an interrupted poll comes back here; the loop works out the time left
            // again, so the deadline ends the wait.
            continue;
        }
        char c;
        // One byte at a time, so nothing past the newline is taken: with TLS the second port line
        // may already be in the pipe, and a larger read would swallow it before the next call.
        ssize_t n = read(fd, &c, 1);
        if (n <= 0) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
        line.push_back(c);
    }
}

// "PORT 8080" with the tag "PORT" gives 8080. The line must start with the tag and a space, so
// "TLSPORT 8443" is refused where "PORT" is awaited.
int portFrom(const std::string& line, const std::string& tag) {
    if (line.rfind(tag + " ", 0) != 0) {
        throw std::runtime_error("provider: unexpected output line: " + line);
    }
    return std::stoi(line.substr(tag.size() + 1));
}

}  // namespace

CertificateFiles makeSelfSignedCert(const std::string& dir) {
    CertificateFiles files{dir + "/cert.pem", dir + "/key.pem"};
    std::vector<std::string> args = {"openssl",
                                     "req",
                                     "-x509",
                                     "-newkey",
                                     "ec",
                                     "-pkeyopt",
                                     "ec_paramgen_curve:prime256v1",
                                     "-nodes",
                                     "-keyout",
                                     files.key,
                                     "-out",
                                     files.cert,
                                     "-days",
                                     "2",
                                     "-subj",
                                     "/CN=localhost",
                                     "-addext",
                                     "subjectAltName=IP:127.0.0.1,DNS:localhost"};
    // The array points into the strings of `args`, which must stay unchanged until the spawn
    // returns; the null pointer marks its end.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    gboolean ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                nullptr, nullptr, &err, &status, &error);
    std::string errText = err ? err : "";
    g_free(err);
    // Two different failures: here no process was started and `error` is set; below openssl ran
    // but ended badly, and its standard error says why.
    if (!ran) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("openssl could not run: " + message);
    }
    if (!g_spawn_check_wait_status(status, nullptr)) {
        throw std::runtime_error("openssl failed: " + errText);
    }
    return files;
}

Provider::Provider() : Provider(Options{}) {}

Provider::Provider(Options options) : m_root(options.root) {
    if (m_root.empty()) {
        m_root = makeTempDir("provider");
    }
    std::vector<std::string> args = {"python3", VALDORA_FIXTURES_DIR "/provider.py", "--root",
                                     m_root, "--watch-stdin"};
    // Added before `argv` is built, since a later insert could move the strings it points to.
    if (options.tls) {
        CertificateFiles cert = makeSelfSignedCert(makeTempDir("cert"));
        args.insert(args.end(), {"--tls", cert.cert, cert.key});
    }
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    GError* error = nullptr;
    // The child is left unreaped by GLib so that waitpid() in stop() can collect it.
    if (!g_spawn_async_with_pipes(
            nullptr, argv.data(), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
            nullptr, &m_pid, &m_stdin, &m_stdout, nullptr, &error)) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("provider could not start: " + message);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    std::string line;
    try {
        if (!readLine(m_stdout, deadline, line)) {
            throw std::runtime_error("provider printed no port");
        }
        m_port = portFrom(line, "PORT");
        if (options.tls) {
            if (!readLine(m_stdout, deadline, line)) {
                throw std::runtime_error("provider printed no TLS port");
            }
            m_tlsPort = portFrom(line, "TLSPORT");
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the child and the
        // pipes are released here.
        stop();
        throw;
    }
}

Provider::~Provider() {
    stop();
}

// Each handle is reset once released, so a second call does nothing.
void Provider::stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        g_spawn_close_pid(m_pid);
        m_pid = 0;
    }
    if (m_stdin >= 0) {
        close(m_stdin);
        m_stdin = -1;
    }
    if (m_stdout >= 0) {
        close(m_stdout);
        m_stdout = -1;
    }
}

// The path is appended as given and brings its own leading slash, as in "/a.m3u".
std::string Provider::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::string Provider::tlsUrl(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(m_tlsPort) + std::string(path);
}

void Provider::put(const std::string& relPath, const std::string& content) const {
    std::string full = m_root + "/" + relPath;
    gchar* parent = g_path_get_dirname(full.c_str());
    g_mkdir_with_parents(parent, 0700);
    g_free(parent);
    writeAll(full, content);
}

}  // namespace valdora::testing
