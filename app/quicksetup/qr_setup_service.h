// The quick-setup web service: the form page and its submit endpoint over plain HTTP, on the
// main loop, for as long as the quick-setup screen is open.
#pragma once

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/quicksetup/qr_setup_handler.h"

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace valdora::quicksetup {

// How long one request may take from its first byte to its answer.
inline constexpr unsigned kRequestTimeoutMs = 15000;

class QrSetupService {
public:
    // Runs from the main loop after the reply went out, never inside the request handler, so a
    // callback may stop or destroy the service.
    using ProfileCallback = std::function<void(QrProfile)>;
    using PinCallback = std::function<void()>;

    explicit QrSetupService(int port = kQrSetupPort);
    ~QrSetupService();
    QrSetupService(const QrSetupService&) = delete;
    QrSetupService& operator=(const QrSetupService&) = delete;

    // Stops a running server, then listens on every IPv4 address (or only on 127.0.0.1) of the
    // port. `onPinExhausted` runs when the wrong-PIN limit was reached. Throws
    // std::runtime_error when it cannot listen (the port is taken).
    void startServer(std::string pin, std::string language, ProfileCallback onProfile,
                     PinCallback onPinExhausted = {}, bool loopbackOnly = false);
    // Closes the server and every open connection; nothing when none runs.
    void stopServer();
    // A new PIN for the running server; the wrong-PIN count starts again.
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

    int m_port;
    SoupServer* m_server = nullptr;
    std::unique_ptr<QrSetupHandler> m_handler;
    ProfileCallback m_onProfile;
    PinCallback m_onPinExhausted;
    // Read by callbacks deferred to the main loop: false once the server they came from stopped.
    std::shared_ptr<bool> m_live;
    std::map<SoupServerMessage*, guint> m_deadlines;
};

}  // namespace valdora::quicksetup
