// The quick-setup web service: the form page and its submit endpoint over plain HTTP, on the
// main loop, for as long as the quick-setup screen is open.
#pragma once

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/quicksetup/qr_setup_handler.h"

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace valdora::quicksetup {

// How long one request may take from its first byte to its answer.
inline constexpr unsigned kRequestTimeoutMs = 15000;

class QrSetupService {
public:
    // Runs from the main loop, never inside the request handler, so a callback may stop or
    // destroy the service. A received profile's phone waits for it: it is answered the success
    // page when the callback returns true (the profile was stored), else the page's server error.
    // The locked-out callback runs after the reply went out.
    using ProfileCallback = std::function<bool(QrProfile)>;
    using LockedOutCallback = std::function<void()>;

    explicit QrSetupService(int port = kQrSetupPort,
                            SetupClock clock = std::chrono::steady_clock::now);
    ~QrSetupService();
    QrSetupService(const QrSetupService&) = delete;
    QrSetupService& operator=(const QrSetupService&) = delete;

    // Stops a running server, then listens on every IPv4 address (or only on 127.0.0.1) of the
    // port. `shownAddress` is the address the screen shows: submissions must be sent to it.
    // `onLockedOut` runs when the wrong-PIN limit was reached; from then on every submission is
    // refused until setPin. Throws std::runtime_error when it cannot listen (the port is taken).
    void startServer(std::string pin, std::string language, std::string shownAddress,
                     ProfileCallback onProfile, LockedOutCallback onLockedOut = {},
                     bool loopbackOnly = false);
    // Closes the server and every open connection; nothing when none runs.
    void stopServer();
    // A new PIN for the running server, once the user chose to go on after the wrong-PIN limit:
    // the count starts again and submissions are taken again.
    void setPin(std::string pin);

    bool running() const { return m_server != nullptr; }
    int port() const { return m_port; }
    // The port listened on (the chosen one when the service was made with port 0).
    int boundPort() const;

    // The address the QR code shows; none, with a log line, when none is found.
    [[nodiscard]] static std::optional<std::string> getLocalIp();

private:
    static void onRequest(SoupServer* server, SoupServerMessage* message, const char* path,
                          GHashTable* query, gpointer self);
    void serve(SoupServerMessage* message, const char* path);
    void watchRequest(SoupServerMessage* message);
    // Sets the answer's status and body, with its log line.
    void respond(SoupServerMessage* message, const QrSetupReply& reply);
    // Answers on the request's headers, with its log line, and closes the connection unread.
    void refuseUnread(SoupServerMessage* message, const QrSetupReply& reply);
    // Holds the answer to a received profile until the profile callback has run.
    void answerOnceStored(SoupServerMessage* message, QrSetupReply reply);

    int m_port;
    SetupClock m_clock;
    SoupServer* m_server = nullptr;
    std::unique_ptr<QrSetupHandler> m_handler;
    std::vector<NetworkInterface> m_ownInterfaces;
    ProfileCallback m_onProfile;
    LockedOutCallback m_onLockedOut;
    // Read by callbacks deferred to the main loop: false once the server they came from stopped.
    std::shared_ptr<bool> m_live;
    std::map<SoupServerMessage*, guint> m_deadlines;
};

}  // namespace valdora::quicksetup
