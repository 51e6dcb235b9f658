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

struct ContentType {
    std::string mediaType;
    std::string charset;
};

ContentType requestContentType(SoupServerMessage* message) {
    GHashTable* params = nullptr;
    const char* mediaType = soup_message_headers_get_content_type(
        soup_server_message_get_request_headers(message), &params);
    ContentType type{mediaType ? mediaType : "", ""};
    if (params != nullptr) {
        if (const char* value = static_cast<const char*>(g_hash_table_lookup(params, "charset"))) {
            type.charset = value;
        }
        g_hash_table_destroy(params);
    }
    return type;
}

std::optional<std::string> requestHeader(SoupServerMessage* message, const char* name) {
    const char* value =
        soup_message_headers_get_one(soup_server_message_get_request_headers(message), name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Ends a request that must not be read on: its connection is closed under it.
void cutConnection(SoupServerMessage* message) {
    if (GSocket* socket = soup_server_message_get_socket(message)) {
        g_socket_close(socket, nullptr);
    }
}

// Where a request keeps the count of its body's bytes read so far.
constexpr const char* kBodyBytesKey = "valdora-body-bytes";

// Counts the body as it arrives, whatever its transfer encoding (a chunked body announces no
// length), and cuts the connection once the count passes the cap, so no more is held.
void countBodyBytes(SoupServerMessage* message, GBytes* chunk, gpointer) {
    const gsize count = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(message), kBodyBytesKey)) +
                        g_bytes_get_size(chunk);
    g_object_set_data(G_OBJECT(message), kBodyBytesKey, GSIZE_TO_POINTER(count));
    if (count > kMaxBodyBytes) {
        cutConnection(message);
    }
}

// Logs an answer as it goes out.
void logReply(SoupServerMessage* message, const QrSetupReply& reply) {
    if (!reply.logError.empty()) {
        platform::log("[QR Setup] İstek işleme hatası: " + reply.logError);
    }
    const char* path = g_uri_get_path(soup_server_message_get_uri(message));
    platform::log(std::string("[QR Setup] ") + soup_server_message_get_method(message) + " " +
                  (path ? path : "") + " " + std::to_string(reply.status));
}

// An answer in HTTP's own form for a connection taken from the server, which closes after it.
std::string closingResponse(const QrSetupReply& reply) {
    const guint status = static_cast<guint>(reply.status);
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + soup_status_get_phrase(status) +
                       "\r\nServer: Valdora\r\n";
    if (!reply.contentType.empty()) {
        head += "Content-Type: " + reply.contentType + "\r\n";
    }
    return head + "Content-Length: " + std::to_string(reply.body.size()) +
           "\r\nConnection: close\r\n\r\n" + reply.body;
}

// Writes `bytes` on `stream` from the main loop, then closes it; takes over the stream's
// reference.
void writeAndClose(GIOStream* stream, std::string bytes) {
    struct Closing {
        GIOStream* stream;
        std::string bytes;
    };
    auto* closing = new Closing{stream, std::move(bytes)};
    g_output_stream_write_all_async(
        g_io_stream_get_output_stream(stream), closing->bytes.data(), closing->bytes.size(),
        G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* written = static_cast<Closing*>(data);
            g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, nullptr);
            g_io_stream_close(written->stream, nullptr, nullptr);
            g_object_unref(written->stream);
            delete written;
        },
        closing);
}

std::vector<NetworkInterface> ownInterfaces() {
    try {
        return listNetworkInterfaces();
    } catch (const std::exception& error) {
        platform::log(std::string("[QR Setup] IP tespit hatası: ") + error.what());
        return {};
    }
}

}  // namespace

QrSetupService::QrSetupService(int port, SetupClock clock)
    : m_port(port), m_clock(std::move(clock)) {}

QrSetupService::~QrSetupService() {
    stopServer();
}

void QrSetupService::startServer(std::string pin, std::string language, std::string shownAddress,
                                 ProfileCallback onProfile, LockedOutCallback onLockedOut,
                                 bool loopbackOnly) {
    stopServer();
    m_onProfile = std::move(onProfile);
    m_onLockedOut = std::move(onLockedOut);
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
    m_handler =
        std::make_unique<QrSetupHandler>(std::move(pin), std::move(language),
                                         shownAddress + ":" + std::to_string(boundPort()), m_clock);
    m_ownInterfaces = ownInterfaces();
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
// cap are refused before they are read, with or without a request for a go-ahead; bodies that
// grow past it lose their connection.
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
            cutConnection(deadline->message);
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
    g_signal_connect(message, "got-headers",
                     G_CALLBACK(+[](SoupServerMessage* started, gpointer self) {
                         goffset length = soup_message_headers_get_content_length(
                             soup_server_message_get_request_headers(started));
                         if (length > static_cast<goffset>(kMaxBodyBytes)) {
                             auto* service = static_cast<QrSetupService*>(self);
                             service->refuseUnread(started, service->m_handler->tooLarge());
                         }
                     }),
                     this);
    g_signal_connect(message, "got-chunk", G_CALLBACK(countBodyBytes), nullptr);
}

void QrSetupService::onRequest(SoupServer*, SoupServerMessage* message, const char* path,
                               GHashTable*, gpointer self) {
    static_cast<QrSetupService*>(self)->serve(message, path);
}

void QrSetupService::serve(SoupServerMessage* message, const char* path) {
    const char* peer = soup_server_message_get_remote_host(message);
    if (peer == nullptr || !peerAllowed(peer, m_ownInterfaces)) {
        respond(message, {403, "", "Forbidden"});
        return;
    }
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    const ContentType type = requestContentType(message);
    QrSetupRequest request{soup_server_message_get_method(message),
                           path ? path : "",
                           body && body->data ? std::string(body->data, body->length) : "",
                           type.charset,
                           type.mediaType,
                           requestHeader(message, "Host").value_or(""),
                           requestHeader(message, "Origin")};
    QrSetupReply reply = m_handler->handle(request);
    if (reply.lockedOut && m_onLockedOut) {
        later(m_live, [this] { m_onLockedOut(); });
    }
    if (reply.profile && m_onProfile) {
        answerOnceStored(message, std::move(reply));
    } else {
        respond(message, reply);
    }
}

// The phone is told "saved" only once the profile is stored.
void QrSetupService::answerOnceStored(SoupServerMessage* message, QrSetupReply reply) {
    soup_server_message_pause(message);
    std::shared_ptr<SoupServerMessage> held(static_cast<SoupServerMessage*>(g_object_ref(message)),
                                            [](SoupServerMessage* done) { g_object_unref(done); });
    later(m_live, [this, live = m_live, held, reply = std::move(reply)] {
        const bool stored = m_onProfile(*reply.profile);
        if (!*live) {
            return;  // the callback stopped the service, and its connections with it
        }
        respond(held.get(), stored ? reply : m_handler->notStored());
        soup_server_message_unpause(held.get());
    });
}

// libsoup writes an answer only once it has read the whole body, and a client that does not
// wait for a go-ahead sends it all: the answer goes out at once on the connection taken from the
// server, and the connection is closed after it, with the body unread.
void QrSetupService::refuseUnread(SoupServerMessage* message, const QrSetupReply& reply) {
    logReply(message, reply);
    std::string response = closingResponse(reply);
    if (GIOStream* stream = soup_server_message_steal_connection(message)) {
        writeAndClose(stream, std::move(response));
    }
}

void QrSetupService::respond(SoupServerMessage* message, const QrSetupReply& reply) {
    logReply(message, reply);
    soup_server_message_set_status(message, static_cast<guint>(reply.status), nullptr);
    if (reply.contentType.empty()) {
        // Without a content type set_response would drop the body; the error texts go alone.
        soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                                 reply.body.data(), reply.body.size());
    } else {
        soup_server_message_set_response(message, reply.contentType.c_str(), SOUP_MEMORY_COPY,
                                         reply.body.data(), reply.body.size());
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
