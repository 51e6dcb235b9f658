// HTTP client on libsoup 3, running on the GLib main loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/task.h"

namespace valdora::platform {

// TooLarge: the body passed the request's maxBodyBytes.
enum class HttpErrorKind { Tls, Timeout, Network, BadUrl, Http, Other, TooLarge };

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::Other;
    int status = 0;    // for Http: the status received
    std::string text;  // may hold the URL: sanitise before logging or showing
    std::string body;  // for Http: the body received with the status
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Lets a caller give up a request it no longer needs (for example a probe that has its answer
// while the server still sends): the wait ends with an Other error "Request cancelled" and the
// connection is closed. Main loop only.
class HttpCancel {
public:
    void cancel() {
        m_cancelled = true;
        if (auto hook = std::exchange(m_onCancel, {})) {
            hook();
        }
    }
    bool cancelled() const { return m_cancelled; }
    // Used by the client for the request the token is attached to.
    void onCancel(std::function<void()> hook) { m_onCancel = std::move(hook); }

private:
    bool m_cancelled = false;
    std::function<void()> m_onCancel;
};

struct HttpRequest {
    std::string url;
    HttpHeaders headers;
    // Deadline for the status line and headers.
    std::optional<std::chrono::milliseconds> headTimeout;
    // Deadline for the whole exchange, body included.
    std::optional<std::chrono::milliseconds> totalTimeout;
    // Off: the body is delivered as sent (gzip stays gzip), as downloads need.
    bool decodeContent = true;
    // Range: bytes=first- (or first-last when given).
    std::optional<std::int64_t> rangeFirst;
    std::optional<std::int64_t> rangeLast;
    // The largest body accepted: a declared length over it (seen by the head handler first) or
    // bytes received past it end the request as a TooLarge error; no byte past it is read into
    // the body or handed to the chunk handler.
    std::optional<std::int64_t> maxBodyBytes;
    // A status outside 200..299 ends as an Http error when set.
    bool failOnHttpStatus = true;
    // Optional: cancels the request when cancel() is called.
    std::shared_ptr<HttpCancel> cancel;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::optional<std::int64_t> contentLength;  // declared length, when sent
    std::string body;                           // raw bytes (empty for streamed requests)

    // First header of that name (case-insensitive), or "".
    std::string header(std::string_view name) const;
    // Media type without parameters, lower-cased ("application/json").
    std::string mediaType() const;
    // The charset parameter, lower-cased, or "".
    std::string charset() const;
    // The body decoded by the response charset rule: a declared charset (UTF-8 or Latin-1);
    // without one, UTF-8 for application/json, else Latin-1.
    std::string text() const;
    // The body as lenient UTF-8 whatever the charset. Callers that parse JSON use this: panels
    // often answer JSON as text/html without a charset, which text() would read as Latin-1.
    std::string utf8Text() const;
};

struct HttpResult {
    std::optional<HttpResponse> response;  // set on success
    std::optional<HttpError> error;        // set on failure
    bool ok() const { return response.has_value(); }
};

// Called for each body chunk: the chunk, the bytes received so far and the declared length.
// Returning false stops the transfer (the result is then an Other error "cancelled").
using ChunkHandler = std::function<bool(std::string_view chunk, std::int64_t received,
                                        std::optional<std::int64_t> total)>;

// Called with the response head before the first chunk, when a caller needs the status early
// (only when chunks follow, i.e. not for a status that ends as an Http error).
using HeadHandler = std::function<void(const HttpResponse& head)>;

class HttpClient {
public:
    // The process's client.
    static HttpClient& shared();

    // GET with the body collected whole (at most 5 redirects followed).
    Task<HttpResult> get(HttpRequest request);

    // GET with the body delivered in chunks; the response carries no body.
    Task<HttpResult> stream(HttpRequest request, ChunkHandler onChunk, HeadHandler onHead = {});
};

// Asked only about a server certificate that fails verification, with the request's host and
// port; true accepts it for that one request. Process-wide; an empty hook rejects all.
using CertificateHook = std::function<bool(const std::string& host, int port)>;
void setCertificateHook(CertificateHook hook);

// Loads, on a worker and once per process, the proxy resolver and TLS modules that the
// process's first request would otherwise load on the main loop.
void prepareFirstRequest();

}  // namespace valdora::platform
