/*
 * Runs HTTP GET exchanges on the GLib main loop with libsoup and hands each outcome to an awaiting
 * coroutine. A request becomes a shared State; run() checks it, then the Exchange awaiter sends
 * it, and the callbacks carry it on: onSent handles certificates, redirects and the head, onRead
 * loops over the body. Errors, timeouts and cancellation go through fail() and normal ends through
 * finish(), which acts once per State and resumes the caller. Pending callbacks own a reference to
 * the State, while signal handlers and cancel tokens hold weak ones. The session and the set of
 * accepted hosts are shared by the requests.
 */
#include "platform/http_client.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/callback_guard.h"
#include "platform/text.h"

namespace valdora::platform {

namespace {

// Counts hops followed, not requests: five redirects are followed, so one exchange can send six
// messages, and a sixth redirect ends it with an error.
constexpr int kMaxRedirects = 5;
// Upper bound of one read; a read may return fewer bytes, so handlers must not expect chunks of
// this size.
constexpr gsize kReadSize = 64 * 1024;
// Used both for the first URL and for redirect targets, so each URI given to a message was parsed
// in the form libsoup requires.
const auto kUriFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

std::mutex g_hookMutex;
CertificateHook g_hook;
// Host:port pairs where the hook has accepted a certificate (main loop only).
std::set<std::pair<std::string, int>> g_acceptedHosts;

// Returns a copy so that the hook runs without the lock held; a hook that itself calls
// setCertificateHook() therefore does not deadlock.
CertificateHook currentHook() {
    std::lock_guard lock(g_hookMutex);
    return g_hook;
}

// Connections the session keeps open to one host, and in all. A running download holds one
// for as long as it lasts: with the library's default of two per host, two downloads would
// leave every other request to that host waiting.
constexpr int kConnectionsPerHost = 8;
constexpr int kConnections = 32;

SoupSession* session() {
    // No user agent of our own: callers send the User-Agent header they need.
    static SoupSession* s =
        soup_session_new_with_options("user-agent", nullptr, "max-conns-per-host",
                                      kConnectionsPerHost, "max-conns", kConnections, nullptr);
    return s;
}

// GLib reports -1 when the URI names no port. The scheme's default then stands in, so an https
// address without a port and one with ":443" give the same key in g_acceptedHosts.
int effectivePort(GUri* uri) {
    int port = g_uri_get_port(uri);
    if (port > 0) {
        return port;
    }
    return g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0 ? 443 : 80;
}

// Asks the hook about the message's server; an acceptance marks its host:port.
bool askHook(SoupMessage* msg) {
    CertificateHook hook = currentHook();
    // With no hook installed the certificate is refused.
    if (!hook) {
        return false;
    }
    GUri* uri = soup_message_get_uri(msg);
    std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    int port = effectivePort(uri);
    if (!hook(host, port)) {
        return false;
    }
    g_acceptedHosts.emplace(host, port);
    return true;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Everything one exchange needs across its callbacks. It lives as long as the coroutine, a pending
// operation or a timer refers to it, and it cannot be copied because it owns GObject references.
struct State {
    HttpRequest request;
    ChunkHandler onChunk;
    HeadHandler onHead;
    bool streaming = false;

    // One cancellable serves the whole exchange, redirect hops included, so cancelling it stops
    // whichever operation is pending.
    GCancellable* cancellable = g_cancellable_new();
    // Owned reference, replaced by a new message at each redirect hop.
    SoupMessage* message = nullptr;
    GInputStream* body = nullptr;
    // Source ids of the running timers; 0 means none. Each id must be zeroed when its source goes,
    // since removing a source twice is an error in GLib.
    guint headTimer = 0;
    guint totalTimer = 0;
    bool deadlinesStarted = false;
    int redirects = 0;
    bool certificateAsked = false;  // for the current message
    bool deliverChunks = false;
    // Running total of body bytes read, compared with maxBodyBytes and passed to the chunk
    // handler.
    std::int64_t received = 0;

    HttpResponse response;
    HttpResult result;
    // Exception from a caller's handler, kept here because it must not unwind through GLib's C
    // frames; run() rethrows it in the coroutine.
    std::exception_ptr thrown;
    // Set once by finish(). Callbacks that arrive later check it and then just free what they were
    // given.
    bool done = false;
    // Empty until the coroutine has really suspended, and emptied again before it is resumed.
    std::coroutine_handle<> caller;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (body) {
            g_object_unref(body);
        }
        if (message) {
            g_object_unref(message);
        }
        g_object_unref(cancellable);
    }
};

using StatePtr = std::shared_ptr<State>;

gboolean onAcceptCertificate(SoupMessage* msg, GTlsCertificate*, GTlsCertificateFlags,
                             gpointer data) {
    // The weak reference yields nothing once the exchange is gone; the hook is still asked, as the
    // handshake needs an answer.
    if (StatePtr s = static_cast<std::weak_ptr<State>*>(data)->lock()) {
        s->certificateAsked = true;
    }
    return askHook(msg);
}

// Callback data: one reference to the state, freed when the callback has run.
gpointer hold(const StatePtr& state) {
    // Each hold() must be matched by exactly one release() or dropHolder(): the first for an async
    // callback, the second as a timer's destroy notify.
    return new StatePtr(state);
}
StatePtr release(gpointer data) {
    std::unique_ptr<StatePtr> holder(static_cast<StatePtr*>(data));
    return *holder;
}
void dropHolder(gpointer data) {
    delete static_cast<StatePtr*>(data);
}

// Removing a source also runs dropHolder, which gives back the timer's reference to the state.
// Without this, a finished exchange would stay in memory until its deadline.
void removeTimers(State& s) {
    if (s.headTimer) {
        g_source_remove(s.headTimer);
        s.headTimer = 0;
    }
    if (s.totalTimer) {
        g_source_remove(s.totalTimer);
        s.totalTimer = 0;
    }
}

// Ends the exchange once: later callbacks of a request that was given up are ignored.
void finish(const StatePtr& s) {
    if (s->done) {
        return;
    }
    // Set before anything else, since resuming the caller can run arbitrary code that comes back
    // to this exchange.
    s->done = true;
    removeTimers(*s);
    // Closing the body hands its connection back to the session now, not when the caller lets
    // go of the result: a request queued for a connection to the same host goes out at once.
    if (s->body) {
        g_object_unref(s->body);
        s->body = nullptr;
    }
    // The response is handed over only on success; on an error or a handler's exception the result
    // has none.
    if (!s->result.error && !s->thrown) {
        s->result.response = std::move(s->response);
    }
    // The handle is taken out before resuming, so it cannot be resumed twice. It is empty when the
    // exchange ends inside await_suspend(), which then reports the end through its return value.
    if (auto caller = std::exchange(s->caller, {})) {
        caller.resume();
    }
}

void fail(const StatePtr& s, HttpErrorKind kind, const std::string& text, int status = 0,
          std::string body = {}) {
    if (s->done) {
        return;
    }
    // The error is stored before finish() resumes the caller, who reads it at once. Cancelling
    // makes the pending operation complete early; its callback then finds done set and only cleans
    // up.
    s->result.error = HttpError{kind, status, text, std::move(body)};
    g_cancellable_cancel(s->cancellable);
    finish(s);
}

// Sorts a library error into the kinds callers see. The order of the tests matters: timeouts and
// cancellation are also in the G_IO_ERROR domain and would be reported as Network if that general
// test came first.
void failWith(const StatePtr& s, const GError* error) {
    const std::string& url = s->request.url;
    std::string detail = error->message ? error->message : "";
    if (error->domain == G_TLS_ERROR) {
        fail(s, HttpErrorKind::Tls, "TLS failure for " + url + ": " + detail);
    } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
        fail(s, HttpErrorKind::Timeout, "Timed out waiting for " + url + ": " + detail);
    } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        // An exchange ended by fail() does not reach this point, because the callbacks return
        // early once done is set.
        fail(s, HttpErrorKind::Other, "Request cancelled: " + url);
    } else if (error->domain == SOUP_SESSION_ERROR && error->code != SOUP_SESSION_ERROR_PARSING &&
               error->code != SOUP_SESSION_ERROR_ENCODING) {
        fail(s, HttpErrorKind::Other, "Request failed for " + url + ": " + detail);
    } else if (error->domain == G_IO_ERROR || error->domain == G_RESOLVER_ERROR ||
               error->domain == SOUP_SESSION_ERROR) {
        fail(s, HttpErrorKind::Network, "Network error for " + url + ": " + detail);
    } else {
        fail(s, HttpErrorKind::Other, "Request failed for " + url + ": " + detail);
    }
}

// True when size is over the limit: a body of exactly maxBodyBytes is accepted, and without a
// limit the answer is false.
bool passesLimit(const State& s, std::int64_t size) {
    return s.request.maxBodyBytes && size > *s.request.maxBodyBytes;
}

void failTooLarge(const StatePtr& s) {
    fail(s, HttpErrorKind::TooLarge,
         "Body larger than " + std::to_string(*s->request.maxBodyBytes) + " bytes from " +
             s->request.url);
}

void sendCurrent(const StatePtr& s);

void readNext(const StatePtr& s);

void handleRead(GObject* source, GAsyncResult* res, const StatePtr& s) {
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), res, &error);
    // The finish call above is still needed in a request that was given up, because it yields the
    // bytes or the error that must be freed here.
    if (s->done) {
        if (bytes) {
            g_bytes_unref(bytes);
        }
        g_clear_error(&error);
        return;
    }
    if (!bytes) {
        failWith(s, error);
        g_error_free(error);
        return;
    }
    gsize size = 0;
    const char* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // An empty block marks the end of the stream. The status is judged only now, so that an HTTP
    // error can carry the complete body the server sent with it.
    if (size == 0) {
        g_bytes_unref(bytes);
        const HttpResponse& r = s->response;
        if (r.status < 200 || r.status > 299) {
            if (s->request.failOnHttpStatus) {
                fail(s, HttpErrorKind::Http,
                     "HTTP status " + std::to_string(r.status) + " for " + s->request.url, r.status,
                     std::move(s->response.body));
                return;
            }
        }
        finish(s);
        return;
    }
    s->received += static_cast<std::int64_t>(size);
    // Checked before the chunk is passed on, so the caller never receives bytes beyond the limit.
    // With a limit of 100000 and two full reads of 65536, the second makes 131072 and fails; only
    // the first was delivered.
    if (passesLimit(*s, s->received)) {
        g_bytes_unref(bytes);
        failTooLarge(s);
        return;
    }
    if (s->deliverChunks) {
        bool more = false;
        try {
            more =
                s->onChunk(std::string_view(chunk, size), s->received, s->response.contentLength);
        } catch (...) {
            s->thrown = std::current_exception();
        }
        // Freed only after the handler has run, because chunk points into this block. The view is
        // valid just during the call, so a handler that keeps the data must copy it.
        g_bytes_unref(bytes);
        if (s->thrown) {
            g_cancellable_cancel(s->cancellable);
            finish(s);
            return;
        }
        // A handler that returns false stops the transfer, which the awaiter sees as an error of
        // kind Other.
        if (!more) {
            fail(s, HttpErrorKind::Other, "Transfer cancelled: " + s->request.url);
            return;
        }
    } else {
        s->response.body.append(chunk, size);
        g_bytes_unref(bytes);
    }
    // The next read starts after this chunk is dealt with, so one read is pending at a time and
    // chunks keep their order.
    readNext(s);
}

// A callback that throws ends its request with an error, so that the awaiter is resumed.
void failOnThrow(const StatePtr& s) {
    fail(s, HttpErrorKind::Other, "Request failed for " + s->request.url + ": internal error");
}

void onRead(GObject* source, GAsyncResult* res, gpointer data) {
    // Takes the reference back outside the guard, so the state stays alive for both the handler
    // and the error path, even if the resumed coroutine drops its own.
    StatePtr s = release(data);
    guardedOrEnd(
        "http read", [&] { handleRead(source, res, s); }, [&] { failOnThrow(s); });
}

void readNext(const StatePtr& s) {
    g_input_stream_read_bytes_async(s->body, kReadSize, G_PRIORITY_DEFAULT, s->cancellable, onRead,
                                    hold(s));
}

void collectHead(State& s) {
    HttpResponse& r = s.response;
    r.status = static_cast<int>(soup_message_get_status(s.message));
    // Headers are kept as a list in the order libsoup reports them, so a repeated name such as
    // Set-Cookie keeps its separate entries.
    r.headers.clear();
    SoupMessageHeaders* headers = soup_message_get_response_headers(s.message);
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer out) {
            static_cast<HttpHeaders*>(out)->emplace_back(name, value);
        },
        &r.headers);
    r.contentLength.reset();
    // The length is set only when the server declared one; a chunked response leaves it empty, and
    // then only the running count can enforce the limit.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
        r.contentLength = soup_message_headers_get_content_length(headers);
    }
}

void handleSent(GObject* source, GAsyncResult* res, const StatePtr& s) {
    GError* error = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), res, &error);
    if (s->done) {
        if (stream) {
            g_object_unref(stream);
        }
        g_clear_error(&error);
        return;
    }
    if (!stream) {
        failWith(s, error);
        g_error_free(error);
        return;
    }
    // Covers a connection on which accept-certificate did not fire for this message. It comes
    // before the redirect handling, so a refused server cannot send the exchange elsewhere.
    if (soup_message_get_tls_peer_certificate_errors(s->message) != 0 && !s->certificateAsked &&
        !askHook(s->message)) {
        g_object_unref(stream);
        fail(s, HttpErrorKind::Tls, "Certificate not accepted for " + s->request.url);
        return;
    }
    int status = static_cast<int>(soup_message_get_status(s->message));
    const char* location =
        soup_message_headers_get_one(soup_message_get_response_headers(s->message), "Location");
    // A redirect status without a Location header is treated as an ordinary final response.
    if (isRedirect(status) && location) {
        g_object_unref(stream);
        if (s->redirects >= kMaxRedirects) {
            fail(s, HttpErrorKind::Other,
                 "Too many redirects (more than " + std::to_string(kMaxRedirects) + ") for " +
                     s->request.url);
            return;
        }
        // Resolves the target against the current hop, not the first URL: "/b" received from
        // "/x/a" on a second host stays on that second host.
        GUri* next =
            g_uri_parse_relative(soup_message_get_uri(s->message), location, kUriFlags, nullptr);
        const char* scheme = next ? g_uri_get_scheme(next) : nullptr;
        if (!next || !scheme ||
            (g_ascii_strcasecmp(scheme, "http") != 0 && g_ascii_strcasecmp(scheme, "https") != 0)) {
            if (next) {
                g_uri_unref(next);
            }
            fail(s, HttpErrorKind::Other, "Bad redirect target for " + s->request.url);
            return;
        }
        ++s->redirects;
        SoupMessage* followed = soup_message_new_from_uri("GET", next);
        g_uri_unref(next);
        // The new message holds what it needs of the URI, so both the parsed URI and the old
        // message can go before the next hop is sent.
        g_object_unref(s->message);
        s->message = followed;
        sendCurrent(s);
        return;
    }

    // The state takes over the stream's reference here; the returns above had to release it
    // themselves.
    s->body = stream;
    // The head deadline ends with the final response's head, not with a redirect's, while the
    // total deadline keeps running over the body.
    if (s->headTimer) {
        g_source_remove(s->headTimer);
        s->headTimer = 0;
    }
    collectHead(*s);
    bool statusOk = status >= 200 && status <= 299;
    // In a streamed request with failOnHttpStatus, a 404 page must not reach the caller as
    // content: neither handler is called, and the body is collected for the error instead.
    s->deliverChunks = s->streaming && (statusOk || !s->request.failOnHttpStatus);
    if (s->deliverChunks && s->onHead) {
        try {
            s->onHead(s->response);
        } catch (...) {
            s->thrown = std::current_exception();
            g_cancellable_cancel(s->cancellable);
            finish(s);
            return;
        }
    }
    // After the head handler, which may want the declared length for its own message.
    if (s->response.contentLength && passesLimit(*s, *s->response.contentLength)) {
        failTooLarge(s);
        return;
    }
    readNext(s);
}

void onSent(GObject* source, GAsyncResult* res, gpointer data) {
    StatePtr s = release(data);
    guardedOrEnd(
        "http send", [&] { handleSent(source, res, s); }, [&] { failOnThrow(s); });
}

void startDeadlines(const StatePtr& s);

// Runs from the first "network-event" (a connection being made for this message) or "starting"
// (the message leaves on a connection): time spent queued for a free connection to the host
// does not count against the deadlines. Redirect hops keep the deadlines of the first.
void onSending(gpointer data) {
    // The weak reference belongs to the signal connection, which frees it on disconnect, so it
    // must not be deleted here. Both signals can fire, and deadlinesStarted lets only the first
    // start the timers.
    StatePtr s = static_cast<std::weak_ptr<State>*>(data)->lock();
    if (s && !s->done && !s->deadlinesStarted) {
        s->deadlinesStarted = true;
        startDeadlines(s);
    }
}

void onNetworkEvent(SoupMessage*, GSocketClientEvent, GIOStream*, gpointer data) {
    guarded("http deadline", [&] { onSending(data); });
}

void onStarting(SoupMessage*, gpointer data) {
    guarded("http deadline", [&] { onSending(data); });
}

// Connects `handler` to `signal` of the current message with a weak reference to the exchange.
void connectWeak(const StatePtr& s, const char* signal, GCallback handler) {
    g_signal_connect_data(
        s->message, signal, handler, new std::weak_ptr<State>(s),
        [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<State>*>(data); },
        GConnectFlags{});
}

// Prepares s->message (headers, range, decoding, certificate check) and sends it.
void sendCurrent(const StatePtr& s) {
    SoupMessage* msg = s->message;
    SoupMessageHeaders* headers = soup_message_get_request_headers(msg);
    for (const auto& [name, value] : s->request.headers) {
        // Replaces instead of appending, so when the request lists a name twice the last value is
        // sent.
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    if (s->request.rangeFirst) {
        // An end of -1 means up to the end of the resource: rangeFirst 500 without rangeLast asks
        // for "bytes=500-".
        soup_message_headers_set_range(headers, *s->request.rangeFirst,
                                       s->request.rangeLast ? *s->request.rangeLast : -1);
    }
    if (!s->request.decodeContent) {
        soup_message_disable_feature(msg, SOUP_TYPE_CONTENT_DECODER);
    }
    // Redirects are followed here, so each hop gets its own count and certificate check.
    SoupMessageFlags flags = SOUP_MESSAGE_NO_REDIRECT;
    GUri* uri = soup_message_get_uri(msg);
    if (g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0) {
        // Cleared per hop, since an answer given for the previous server says nothing about this
        // one.
        s->certificateAsked = false;
        connectWeak(s, "accept-certificate", G_CALLBACK(onAcceptCertificate));
        // An accepted certificate stays with the kept-alive connection it was accepted on, so
        // a later request to a host where one was accepted opens a connection of its own and
        // is checked during the handshake; other hosts keep reusing their connections. A
        // resumed TLS session skips that check, which onSent makes up for.
        std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
        if (g_acceptedHosts.count({host, effectivePort(uri)})) {
            flags = static_cast<SoupMessageFlags>(flags | SOUP_MESSAGE_NEW_CONNECTION);
        }
    }
    soup_message_set_flags(msg, flags);
    // Later hops skip these signals once the clock runs; if a hop went by without starting it, the
    // next message can still do so.
    if (!s->deadlinesStarted) {
        connectWeak(s, "network-event", G_CALLBACK(onNetworkEvent));
        connectWeak(s, "starting", G_CALLBACK(onStarting));
    }
    soup_session_send_async(session(), msg, G_PRIORITY_DEFAULT, s->cancellable, onSent, hold(s));
}

gboolean onHeadDeadline(gpointer data) {
    // Copies the reference instead of releasing it: GLib calls dropHolder when the source is
    // destroyed, and a second delete would follow otherwise.
    StatePtr s = *static_cast<StatePtr*>(data);
    // Zeroed before fail(), so that removeTimers() leaves the source now running alone; the return
    // value removes it.
    s->headTimer = 0;
    guarded("http deadline", [&s] {
        fail(s, HttpErrorKind::Timeout,
             "No response within " + std::to_string(s->request.headTimeout->count()) + " ms from " +
                 s->request.url);
    });
    return G_SOURCE_REMOVE;
}

gboolean onTotalDeadline(gpointer data) {
    StatePtr s = *static_cast<StatePtr*>(data);
    s->totalTimer = 0;
    guarded("http deadline", [&s] {
        fail(s, HttpErrorKind::Timeout,
             "Transfer not finished within " + std::to_string(s->request.totalTimeout->count()) +
                 " ms from " + s->request.url);
    });
    return G_SOURCE_REMOVE;
}

guint startTimer(const StatePtr& s, std::chrono::milliseconds ms, GSourceFunc fire) {
    // A negative timeout counts as zero and fires on the next turn of the main loop instead of
    // wrapping to a huge unsigned delay.
    auto delay = static_cast<guint>(std::max<std::int64_t>(0, ms.count()));
    return g_timeout_add_full(G_PRIORITY_DEFAULT, delay, fire, hold(s), dropHolder);
}

void startDeadlines(const StatePtr& s) {
    if (s->request.headTimeout) {
        s->headTimer = startTimer(s, *s->request.headTimeout, onHeadDeadline);
    }
    if (s->request.totalTimeout) {
        s->totalTimer = startTimer(s, *s->request.totalTimeout, onTotalDeadline);
    }
}

// The parsed URL, or an error text when it cannot be fetched.
GUri* parseUrl(const std::string& url, std::string& problem) {
    // The parser reads a C string: an address cut at a NUL would fetch another resource.
    GUri* uri = url.find('\0') == std::string::npos ? g_uri_parse(url.c_str(), kUriFlags, nullptr)
                                                    : nullptr;
    if (!uri) {
        problem = "Invalid URL: " + url;
        return nullptr;
    }
    const char* scheme = g_uri_get_scheme(uri);
    if (g_ascii_strcasecmp(scheme, "http") != 0 && g_ascii_strcasecmp(scheme, "https") != 0) {
        problem = "Unsupported URL scheme: " + url;
    } else if (!g_uri_get_host(uri) || !*g_uri_get_host(uri)) {
        problem = "URL without a host: " + url;
    } else {
        return uri;
    }
    g_uri_unref(uri);
    return nullptr;
}

// Suspends the calling coroutine until the exchange ends; resumed from a main-loop callback.
struct Exchange {
    // Owns the parsed URI until await_suspend() releases it, so an Exchange must be awaited
    // exactly once.
    StatePtr state;
    GUri* uri;

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) {
        state->message = soup_message_new_from_uri("GET", uri);
        g_uri_unref(uri);
        if (auto& token = state->request.cancel) {
            // Weak, so that a token living longer than the request does not keep its state and
            // body in memory.
            std::weak_ptr<State> weak = state;
            token->onCancel([weak] {
                if (StatePtr s = weak.lock()) {
                    fail(s, HttpErrorKind::Other, "Request cancelled: " + s->request.url);
                }
            });
        }
        sendCurrent(state);
        // The exchange may already have ended while sending. Returning false continues the
        // coroutine at once; finish() had no handle to resume, and suspending now would wait
        // forever.
        if (state->done) {
            return false;
        }
        // Stored last, so that nothing can resume the coroutine before it is suspended.
        state->caller = h;
        return true;
    }
    void await_resume() const noexcept {}
};

Task<HttpResult> run(StatePtr state) {
    std::string problem;
    // A token cancelled beforehand ends the request here, before any message is created.
    if (state->request.cancel && state->request.cancel->cancelled()) {
        HttpResult result;
        result.error =
            HttpError{HttpErrorKind::Other, 0, "Request cancelled: " + state->request.url, {}};
        co_return result;
    }
    GUri* uri = parseUrl(state->request.url, problem);
    if (!uri) {
        HttpResult result;
        result.error = HttpError{HttpErrorKind::BadUrl, 0, problem, {}};
        co_return result;
    }
    // A named awaiter: GCC 12 destroys a braced temporary awaiter twice in a coroutine.
    Exchange exchange{state, uri};
    co_await exchange;
    // A handler's exception surfaces at the caller's co_await, as if thrown there, and takes
    // precedence over the result.
    if (state->thrown) {
        std::rethrow_exception(state->thrown);
    }
    co_return std::move(state->result);
}

}  // namespace

std::string HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // Names match without regard to case and the first match wins. Lengths are compared first
        // because a string_view need not end in a NUL. A missing header and an empty one both give
        // an empty string.
        if (key.size() == name.size() &&
            g_ascii_strncasecmp(key.data(), name.data(), name.size()) == 0) {
            return value;
        }
    }
    return {};
}

std::string HttpResponse::mediaType() const {
    std::string type = header("Content-Type");
    // Without a ";" find() gives npos and the whole value is kept; "Text/HTML; charset=x" becomes
    // "text/html".
    return text::toLower(text::trim(type.substr(0, type.find(';'))));
}

std::string HttpResponse::charset() const {
    std::string type = header("Content-Type");
    std::size_t pos = type.find(';');
    // Walks the parameters between semicolons. For `text/html; Charset="UTF-8"` the piece after
    // the first ";" is trimmed, its name matches in lower case, the quotes go and "utf-8" is
    // returned.
    while (pos != std::string::npos) {
        std::size_t next = type.find(';', pos + 1);
        std::string param = text::trim(
            type.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
        std::size_t eq = param.find('=');
        if (eq != std::string::npos &&
            text::toLower(text::trim(param.substr(0, eq))) == "charset") {
            std::string value = text::trim(param.substr(eq + 1));
            // The length test keeps a value that is a single quote mark from counting as both the
            // opening and the closing one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return text::toLower(value);
        }
        pos = next;
    }
    return {};
}

std::string HttpResponse::text() const {
    std::string cs = charset();
    // With no charset declared, JSON is read as UTF-8 and everything else as Latin-1, in which
    // each byte has a character.
    if (cs.empty()) {
        return mediaType() == "application/json" ? text::decodeUtf8Lenient(body)
                                                 : text::latin1ToUtf8(body);
    }
    if (cs == "utf-8" || cs == "utf8") {
        return text::decodeUtf8Lenient(body);
    }
    // US-ASCII is a subset of Latin-1, so one conversion serves both.
    if (cs == "iso-8859-1" || cs == "iso8859-1" || cs == "latin1" || cs == "latin-1" ||
        cs == "l1" || cs == "us-ascii") {
        return text::latin1ToUtf8(body);
    }
    // Another declared charset: converted when the system knows it.
    gsize written = 0;
    gchar* converted = g_convert(body.data(), static_cast<gssize>(body.size()), "UTF-8", cs.c_str(),
                                 nullptr, &written, nullptr);
    // g_convert gives null for an unknown charset or for bytes invalid in it; the body is then
    // read as UTF-8. The explicit length keeps embedded NULs in the text.
    if (converted) {
        std::string out(converted, written);
        g_free(converted);
        return text::decodeUtf8Lenient(out);
    }
    return text::decodeUtf8Lenient(body);
}

std::string HttpResponse::utf8Text() const {
    return text::decodeUtf8Lenient(body);
}

HttpClient& HttpClient::shared() {
    static HttpClient client;
    return client;
}

// The streaming flag stays false, so the body is gathered in memory and returned with the
// response.
Task<HttpResult> HttpClient::get(HttpRequest request) {
    auto state = std::make_shared<State>();
    state->request = std::move(request);
    return run(std::move(state));
}

// On success the body has gone to onChunk and the returned response's own body is empty. An onHead
// may be left out, as it is tested before use.
Task<HttpResult> HttpClient::stream(HttpRequest request, ChunkHandler onChunk, HeadHandler onHead) {
    auto state = std::make_shared<State>();
    state->request = std::move(request);
    state->onChunk = std::move(onChunk);
    state->onHead = std::move(onHead);
    state->streaming = true;
    return run(std::move(state));
}

// Applies to certificate checks made from now on. Hosts already in g_acceptedHosts stay there, but
// an entry only forces a new connection, so the new hook is asked about them again.
void setCertificateHook(CertificateHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

void prepareFirstRequest() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Runs on a worker; both defaults are made under GIO's own lock.
        GThread* worker = g_thread_new(
            "http-prepare",
            [](gpointer) -> gpointer {
                g_proxy_resolver_get_default();
                g_tls_backend_get_default();
                return nullptr;
            },
            nullptr);
        // Drops the handle without joining, so the caller does not wait for the worker.
        g_thread_unref(worker);
    });
}

}  // namespace valdora::platform
