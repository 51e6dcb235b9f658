#include "app/quicksetup/qr_setup_service.h"

#include <libsoup/soup.h>

#include <stdexcept>
#include <utility>

#include "platform/log.h"

namespace valdora::quicksetup {
namespace {

// Runs `action` from the main loop unless `live` has gone false meanwhile.
void later(std::shared_ptr<bool> live, std::function<void()> action) {
    struct Pending {
        std::shared_ptr<bool> live;
        std::function<void()> action;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            if (*pending->live && pending->action) {
                pending->action();
            }
            return G_SOURCE_REMOVE;
        },
        new Pending{std::move(live), std::move(action)},
        [](gpointer data) { delete static_cast<Pending*>(data); });
}

std::string requestCharset(SoupServerMessage* message) {
    GHashTable* params = nullptr;
    soup_message_headers_get_content_type(soup_server_message_get_request_headers(message),
                                          &params);
    std::string charset;
    if (params != nullptr) {
        if (const char* value = static_cast<const char*>(g_hash_table_lookup(params, "charset"))) {
            charset = value;
        }
        g_hash_table_destroy(params);
    }
    return charset;
}

}  // namespace

QrSetupService::QrSetupService(int port) : m_port(port) {}

QrSetupService::~QrSetupService() {
    stopServer();
}

void QrSetupService::startServer(std::string pin, std::string language, ProfileCallback onProfile,
                                 PinCallback onPinExhausted, bool loopbackOnly) {
    stopServer();
    m_handler = std::make_unique<QrSetupHandler>(std::move(pin), std::move(language));
    m_onProfile = std::move(onProfile);
    m_onPinExhausted = std::move(onPinExhausted);
    SoupServer* server = soup_server_new("server-header", "Valdora", nullptr);
    soup_server_add_handler(server, nullptr, &QrSetupService::onRequest, this, nullptr);
    g_signal_connect(server, "request-started",
                     G_CALLBACK(+[](SoupServer*, SoupServerMessage* message, gpointer self) {
                         static_cast<QrSetupService*>(self)->watchRequest(message);
                     }),
                     this);
    GError* error = nullptr;
    const auto options = SOUP_SERVER_LISTEN_IPV4_ONLY;
    const gboolean listening = loopbackOnly
                                   ? soup_server_listen_local(server, m_port, options, &error)
                                   : soup_server_listen_all(server, m_port, options, &error);
    if (!listening) {
        std::string reason = error ? error->message : "listen failed";
        g_clear_error(&error);
        g_object_unref(server);
        throw std::runtime_error(reason);
    }
    m_server = server;
    m_live = std::make_shared<bool>(true);
}

void QrSetupService::stopServer() {
    if (m_server == nullptr) {
        return;
    }
    *m_live = false;
    for (auto& [message, timer] : m_deadlines) {
        g_source_remove(timer);
        g_object_unref(message);
    }
    m_deadlines.clear();
    soup_server_disconnect(m_server);
    g_object_unref(m_server);
    m_server = nullptr;
}

void QrSetupService::setPin(std::string pin) {
    if (m_handler) {
        m_handler->setPin(std::move(pin));
    }
}

int QrSetupService::boundPort() const {
    if (m_server == nullptr) {
        return 0;
    }
    int port = 0;
    GSList* uris = soup_server_get_uris(m_server);
    if (uris != nullptr) {
        port = g_uri_get_port(static_cast<GUri*>(uris->data));
    }
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return port;
}

// A request gets a deadline from its first byte: a client that sends too slowly (or never
// finishes) loses its connection instead of holding it open. Bodies that announce more than the
// cap are refused before they are read.
void QrSetupService::watchRequest(SoupServerMessage* message) {
    g_object_ref(message);
    struct Deadline {
        QrSetupService* service;
        SoupServerMessage* message;
    };
    guint timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, kRequestTimeoutMs,
        [](gpointer data) -> gboolean {
            auto* deadline = static_cast<Deadline*>(data);
            if (GSocket* socket = soup_server_message_get_socket(deadline->message)) {
                g_socket_close(socket, nullptr);
            }
            auto& deadlines = deadline->service->m_deadlines;
            if (deadlines.erase(deadline->message) == 1) {
                g_object_unref(deadline->message);
            }
            return G_SOURCE_REMOVE;
        },
        new Deadline{this, message}, [](gpointer data) { delete static_cast<Deadline*>(data); });
    m_deadlines[message] = timer;
    auto finished = +[](SoupServerMessage* done, gpointer self) {
        auto& deadlines = static_cast<QrSetupService*>(self)->m_deadlines;
        auto found = deadlines.find(done);
        if (found != deadlines.end()) {
            g_source_remove(found->second);
            deadlines.erase(found);
            g_object_unref(done);
        }
    };
    g_signal_connect(message, "finished", G_CALLBACK(finished), this);
    g_signal_connect(message, "disconnected", G_CALLBACK(finished), this);
    g_signal_connect(message, "got-headers", G_CALLBACK(+[](SoupServerMessage* started, gpointer) {
                         goffset length = soup_message_headers_get_content_length(
                             soup_server_message_get_request_headers(started));
                         if (length > static_cast<goffset>(kMaxBodyBytes)) {
                             soup_server_message_set_status(started, 413, nullptr);
                         }
                     }),
                     nullptr);
}

void QrSetupService::onRequest(SoupServer*, SoupServerMessage* message, const char* path,
                               GHashTable*, gpointer self) {
    static_cast<QrSetupService*>(self)->serve(message, path);
}

void QrSetupService::serve(SoupServerMessage* message, const char* path) {
    const std::string method = soup_server_message_get_method(message);
    const char* peer = soup_server_message_get_remote_host(message);
    QrSetupReply reply;
    if (soup_server_message_get_status(message) == 413) {
        reply = {413, "", "error_bad_request"};
    } else if (peer == nullptr || !peerAllowed(peer)) {
        reply = {403, "", "Forbidden"};
    } else {
        SoupMessageBody* body = soup_server_message_get_request_body(message);
        QrSetupRequest request{method, path ? path : "",
                               body && body->data ? std::string(body->data, body->length) : "",
                               requestCharset(message)};
        reply = m_handler->handle(request);
    }
    if (!reply.logError.empty()) {
        platform::log("[QR Setup] İstek işleme hatası: " + reply.logError);
    }
    platform::log("[QR Setup] " + method + " " + (path ? path : "") + " " +
                  std::to_string(reply.status));
    soup_server_message_set_status(message, static_cast<guint>(reply.status), nullptr);
    if (reply.contentType.empty()) {
        // Without a content type set_response would drop the body; the error texts go alone.
        soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                                 reply.body.data(), reply.body.size());
    } else {
        soup_server_message_set_response(message, reply.contentType.c_str(), SOUP_MEMORY_COPY,
                                         reply.body.data(), reply.body.size());
    }
    if (reply.profile && m_onProfile) {
        later(m_live, [this, profile = *reply.profile] { m_onProfile(profile); });
    }
    if (reply.pinExhausted && m_onPinExhausted) {
        later(m_live, [this] { m_onPinExhausted(); });
    }
}

std::optional<std::string> QrSetupService::getLocalIp() {
    try {
        return chooseLocalIp(listNetworkInterfaces());
    } catch (const std::exception& error) {
        platform::log(std::string("[QR Setup] IP tespit hatası: ") + error.what());
        return std::nullopt;
    }
}

}  // namespace valdora::quicksetup
