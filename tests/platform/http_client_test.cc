/*
 * Sends requests through the shared HttpClient to a Provider test server and checks the HttpResult
 * that comes back, covering failures, deadlines, streaming, limits, cancelling, certificates,
 * charsets, ranges and redirects. A request starts as a Task and makes progress while the main
 * loop runs, so the tests pass it to finished(), mostly by way of fetch() or fetchUrl(), before
 * they look at the result. The HttpClientTest cases share one server with its stored files, the
 * process-wide certificate hook and the two fault flags. A test that changes the hook or a flag
 * relies on its being back at rest before the next request.
 */
#include "platform/http_client.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/log.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

// Fault injection: this program's own read and send completions stand in front of the
// libraries' and throw, once, when a test asks, as a failed allocation there would.
namespace {

// Each flag is good for one throw: a test sets it, and the next matching completion clears it in
// the same atomic step in which it reads it.
std::atomic<bool> g_throwInRead{false};
std::atomic<bool> g_throwInSend{false};

// The caller supplies the function pointer type, which has to match the real signature exactly,
// because dlsym returns an untyped address.
template <typename Fn>
Fn realFunction(const char* name) {
    // RTLD_NEXT skips this program's own definition and finds the one in a library loaded after
    // it. An ordinary call by name would come straight back to the replacement and recurse without
    // end.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// C linkage keeps the symbol name unmangled, so the dynamic linker can bind the library's callers
// to this definition instead of the original.
extern "C" GBytes* g_input_stream_read_bytes_finish(GInputStream* stream, GAsyncResult* result,
                                                    GError** error) {
    // The lookup runs once, on the first call, and the static keeps the pointer for later calls.
    static const auto real = realFunction<GBytes* (*)(GInputStream*, GAsyncResult*, GError**)>(
        "g_input_stream_read_bytes_finish");
    // Clearing comes before throwing, so a later call goes through to the real function. The throw
    // happens before the real completion has taken anything from the result.
    if (g_throwInRead.exchange(false))
        throw std::bad_alloc();
    return real(stream, result, error);
}

// Works like the read replacement above, but for the completion that delivers the response stream,
// so a fault here strikes before any body is read.
extern "C" GInputStream* soup_session_send_finish(SoupSession* session, GAsyncResult* result,
                                                  GError** error) {
    static const auto real = realFunction<GInputStream* (*)(SoupSession*, GAsyncResult*, GError**)>(
        "soup_session_send_finish");
    if (g_throwInSend.exchange(false))
        throw std::bad_alloc();
    return real(session, result, error);
}

namespace valdora::platform {
namespace {

using testing::Provider;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The switch has no default, so a compiler that checks enum switches can report a new kind that
// lacks a name. The final "?" covers values outside the listed kinds.
const char* kindName(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::Tls:
            return "Tls";
        case HttpErrorKind::Timeout:
            return "Timeout";
        case HttpErrorKind::Network:
            return "Network";
        case HttpErrorKind::BadUrl:
            return "BadUrl";
        case HttpErrorKind::Http:
            return "Http";
        case HttpErrorKind::Other:
            return "Other";
        case HttpErrorKind::TooLarge:
            return "TooLarge";
    }
    return "?";
}

// Reads the response only when ok() holds and the error only when it does not. A missing page
// gives "Http 404: " followed by the error text.
std::string describe(const HttpResult& r) {
    if (r.ok()) {
        return "ok status " + std::to_string(r.response->status);
    }
    return std::string(kindName(r.error->kind)) + " " + std::to_string(r.error->status) + ": " +
           r.error->text;
}

// Runs the loop for at most 30 seconds, so a hung request becomes a test failure and not a hung
// test run. EXPECT is used because ASSERT returns without a value and cannot stand in a function
// that returns one. The result is read only from a task that is done.
HttpResult finished(Task<HttpResult>& task) {
    EXPECT_TRUE(runUntilDone(task, 30000)) << "request did not end";
    return task.done() ? task.result() : HttpResult{};
}

// The task is a named local so that it stays alive while finished() runs the loop on a reference
// to it.
HttpResult fetch(HttpRequest request) {
    auto task = HttpClient::shared().get(std::move(request));
    return finished(task);
}

HttpResult fetchUrl(const std::string& url) {
    return fetch(HttpRequest{.url = url});
}

// Runs the main loop for `ms` milliseconds.
void idle(unsigned ms) {
    // The duration is passed as a parameter and not captured: the coroutine keeps its parameters
    // in its own frame, while the lambda object is gone at the end of this statement, before the
    // sleep is over.
    auto pause = [](unsigned n) -> Task<> { co_await sleepFor(n); }(ms);
    // The extra five seconds leave room for a slow machine and still bound the wait.
    runUntilDone(pause, ms + 5000);
}

// Byte i has the value i mod 256, so byte 299 is 43. The server's /bytes answers are compared with
// this sequence, which shows up lost, repeated or swapped pieces that a length check would miss.
std::string pattern(std::size_t n) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<char>(i % 256);
    }
    return out;
}

std::string gunzip(const std::string& in) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib accept a gzip header and trailer and refuse a bare
    // zlib stream.
    inflateInit2(&z, 16 + MAX_WBITS);
    std::string out;
    char buf[4096];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    // Each round refills the output buffer from the start. Truncated input cannot loop forever,
    // because inflate stops returning Z_OK once it can make no progress.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        // What was produced is the buffer size minus the room left. It is appended before the
        // return code is tested, since the round that reports the end of the stream can also
        // deliver bytes.
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "<not gzip>";
}

// A loopback port with nothing listening on it.
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still zero here, which asks the kernel to pick a free one; getsockname
    // then reads back which port it chose.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // The socket was bound but never put into the listening state, and closing it releases the
    // port, so a connection attempt there is refused.
    close(fd);
    return ntohs(addr.sin_port);
}

// Starting a server per test would be slow, so one Provider serves the whole suite. Files a test
// adds stay there for the tests after it, which is why hello.txt and digits.txt must keep their
// contents.
class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_provider = std::make_unique<Provider>(Provider::Options{.tls = true});
        s_provider->put("hello.txt", "hello, world");
        s_provider->put("digits.txt", "0123456789");
    }
    static void TearDownTestSuite() { s_provider.reset(); }
    // Runs even when an ASSERT has left the test early. The hook set in the certificate test
    // refers to that test's locals, so it must not outlive them.
    void TearDown() override { setCertificateHook({}); }

    static Provider& provider() { return *s_provider; }

    static std::unique_ptr<Provider> s_provider;
};

std::unique_ptr<Provider> HttpClientTest::s_provider;

TEST_F(HttpClientTest, EachFailureHasItsKindAndNamesTheUrl) {
    struct Case {
        std::string url;
        HttpErrorKind kind;
        int status;
    };
    // The non-HTTP rows expect status 0, since no HTTP status is reported for them. The row with
    // "\0/../secret" passes its length of 11 because the string would otherwise end at the zero
    // byte and become empty. The last row fails because no certificate hook is installed at that
    // point.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/x", HttpErrorKind::Network, 0},
        {"no scheme at all", HttpErrorKind::BadUrl, 0},
        {"ftp://127.0.0.1/file", HttpErrorKind::BadUrl, 0},
        {"http://", HttpErrorKind::BadUrl, 0},
        {"http://[::1", HttpErrorKind::BadUrl, 0},
        {provider().url("/hello.txt") + std::string("\0/../secret", 11), HttpErrorKind::BadUrl, 0},
        {provider().url("/missing.txt"), HttpErrorKind::Http, 404},
        {provider().url("/hello.txt?status=503"), HttpErrorKind::Http, 503},
        {provider().tlsUrl("/hello.txt"), HttpErrorKind::Tls, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        HttpResult r = fetchUrl(c.url);
        ASSERT_FALSE(r.ok()) << describe(r);
        // Comparing names instead of enum values makes a mismatch print as words.
        EXPECT_EQ(kindName(r.error->kind), std::string(kindName(c.kind))) << describe(r);
        EXPECT_EQ(r.error->status, c.status);
        // The search covers the full string, so for the row with a zero byte the text has to
        // contain the address beyond that byte too.
        EXPECT_NE(r.error->text.find(c.url), std::string::npos) << r.error->text;
        // For HTTP errors the page sent with the status is kept in the error.
        if (c.kind == HttpErrorKind::Http) {
            EXPECT_NE(r.error->body.find("<html>"), std::string::npos) << r.error->body;
        }
    }
}

// An error text quotes the address as given; logged, its line breaks cannot forge lines.
TEST_F(HttpClientTest, LoggedErrorTextsStayOneLine) {
    HttpResult r = fetchUrl("http://[::1\r\n[EpgService] forged\x1b[2J");
    ASSERT_FALSE(r.ok());
    ::testing::internal::CaptureStderr();
    // Capturing starts after the request has ended, so output written during the request is not
    // part of the comparison.
    log("[Test] " + r.error->text);
    const std::string written = ::testing::internal::GetCapturedStderr();
    // The exact match shows what log() changes: carriage return, line feed and escape become
    // visible sequences, and the one real line break is the one that ends the entry.
    EXPECT_EQ(written, "[Test] Invalid URL: http://[::1\\r\\n[EpgService] forged\\x1b[2J\n");
    // The length of 8 keeps the zero byte inside the string. Zero, tab and delete are escaped,
    // while the two bytes of a UTF-8 letter pass unchanged.
    EXPECT_EQ(escapeControls(std::string("a\0b\tc\x7f\xc3\xa7", 8)), "a\\x00b\\tc\\x7f\xc3\xa7");
}

// With failOnHttpStatus off, a 500 comes back as a response with its body, where the default turns
// such a status into an Http error.
TEST_F(HttpClientTest, ErrorStatusIsAnAnswerWhenTheCallerAsks) {
    HttpResult r = fetch({.url = provider().url("/hello.txt?status=500&status_body=file"),
                          .failOnHttpStatus = false});
    ASSERT_TRUE(r.ok()) << describe(r);
    EXPECT_EQ(r.response->status, 500);
    EXPECT_EQ(r.response->body, "hello, world");
}

// The server echoes the request headers in the body, so the test sees what was really sent and not
// what was asked for.
TEST_F(HttpClientTest, ExtraHeadersAreSentAndNoUserAgentByDefault) {
    HttpResult plain = fetchUrl(provider().url("/x?echo_headers=1"));
    ASSERT_TRUE(plain.ok()) << describe(plain);
    EXPECT_EQ(plain.response->body.find("User-Agent"), std::string::npos) << plain.response->body;

    HttpResult custom = fetch({.url = provider().url("/x?echo_headers=1"),
                               .headers = {{"User-Agent", "ValdoraTest/1"}, {"X-Probe", "yes"}}});
    ASSERT_TRUE(custom.ok()) << describe(custom);
    EXPECT_NE(custom.response->body.find(R"("User-Agent": "ValdoraTest/1")"), std::string::npos)
        << custom.response->body;
    EXPECT_NE(custom.response->body.find(R"("X-Probe": "yes")"), std::string::npos);
}

TEST_F(HttpClientTest, DeadlinesEndTheWaitWithTimeout) {
    struct Case {
        const char* name;
        std::string url;
        HttpRequest request;
    };
    // The first row exceeds the head deadline. In the second, the head has 3000 ms and the body
    // stops after 100 bytes, so it is the 500 ms total deadline that ends it. The third shows that
    // the total deadline also covers the wait for the head.
    std::vector<Case> cases = {
        {"slow head",
         provider().url("/hello.txt?delay_head=4000"),
         {.headTimeout = milliseconds(300)}},
        {"stalled body",
         provider().url("/bytes?bytes=5000&stall_after=100"),
         {.headTimeout = milliseconds(3000), .totalTimeout = milliseconds(500)}},
        {"slow head, total deadline",
         provider().url("/hello.txt?delay_head=4000"),
         {.totalTimeout = milliseconds(300)}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.request.url = c.url;
        auto start = Clock::now();
        HttpResult r = fetch(c.request);
        auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        ASSERT_FALSE(r.ok()) << describe(r);
        EXPECT_EQ(r.error->kind, HttpErrorKind::Timeout) << describe(r);
        EXPECT_NE(r.error->text.find(c.url), std::string::npos);
        // The slow answers take 4000 ms, so ending within 3000 ms shows that the deadline ended
        // the wait and not the server.
        EXPECT_LT(took.count(), 3000);
    }
    // The given-up requests still finish in the background; their late answers are ignored.
    idle(1500);
    // Requests given up earlier must not keep the client from serving a new one.
    HttpResult after = fetchUrl(provider().url("/hello.txt"));
    EXPECT_TRUE(after.ok()) << describe(after);
}

// With 700 ms per answer, a request that has to wait for one other gets its head about 1400 ms
// after the start, and one that waits for two about 2100 ms. Counted from the call to get(), these
// would break the 1200 and 1500 ms limits.
TEST_F(HttpClientTest, DeadlinesDoNotCountTheWaitForAConnection) {
    // More parallel requests to one slow host than it gets connections: those that wait for a
    // connection get their whole deadline once they are sent.
    constexpr int kRequests = 12;
    std::vector<Task<HttpResult>> tasks;
    // All requests are started before the first is waited for; otherwise they would run one after
    // another and none would have to queue.
    for (int i = 0; i < kRequests; ++i) {
        tasks.push_back(HttpClient::shared().get(
            {.url = provider().url("/hello.txt?delay_head=700&n=" + std::to_string(i)),
             .headTimeout = milliseconds(1200),
             .totalTimeout = milliseconds(1500)}));
    }
    // Waiting for one task runs the loop for the others too, so later ones may already be done
    // when their turn comes.
    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        HttpResult r = finished(tasks[i]);
        EXPECT_TRUE(r.ok()) << describe(r);
    }
}

TEST_F(HttpClientTest, HeadDeadlineDoesNotCutARunningBody) {
    HttpResult r = fetch({.url = provider().url("/bytes?bytes=200000&delay_head=100"),
                          .headTimeout = milliseconds(2000)});
    ASSERT_TRUE(r.ok()) << describe(r);
    EXPECT_EQ(r.response->body, pattern(200000));
    // Waits past the 2000 ms head deadline, so a timer still armed after the head arrived would go
    // off while the test is running.
    idle(2200);
}

TEST_F(HttpClientTest, StreamReportsGrowingCountsAndTheDeclaredLength) {
    constexpr std::int64_t kSize = 300000;
    struct Case {
        const char* query;
        std::optional<std::int64_t> declared;
    };
    // When the server sends no length, or sends the body in chunks, the total is unknown: both the
    // handler and the final response then report no value, not zero.
    const Case cases[] = {
        {"", kSize},
        {"&declare=0", std::nullopt},
        {"&chunked=1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        std::string got;
        std::vector<std::int64_t> counts;
        std::vector<std::optional<std::int64_t>> totals;
        int heads = 0;
        // The handlers write to locals by reference, which works because finished() waits for the
        // transfer before those locals go out of scope.
        auto task = HttpClient::shared().stream(
            {.url = provider().url("/bytes?bytes=" + std::to_string(kSize) + c.query)},
            [&](std::string_view chunk, std::int64_t received, std::optional<std::int64_t> total) {
                got.append(chunk);
                counts.push_back(received);
                totals.push_back(total);
                return true;
            },
            [&](const HttpResponse& head) {
                ++heads;
                EXPECT_EQ(head.status, 200);
                // The head handler has to run before the first chunk is delivered.
                EXPECT_TRUE(got.empty());
            });
        HttpResult r = finished(task);
        ASSERT_TRUE(r.ok()) << describe(r);
        EXPECT_EQ(heads, 1);
        // Streamed bytes go to the chunk handler and are not collected in the response a second
        // time.
        EXPECT_TRUE(r.response->body.empty());
        EXPECT_EQ(r.response->contentLength, c.declared);
        EXPECT_EQ(got, pattern(kSize));
        ASSERT_FALSE(counts.empty());
        for (std::size_t i = 1; i < counts.size(); ++i) {
            // Strict growth means that the handler is not called for an empty chunk.
            EXPECT_GT(counts[i], counts[i - 1]);
        }
        // The received count is a running sum that includes the chunk just handed over, so the
        // last one equals the full size.
        EXPECT_EQ(counts.back(), kSize);
        for (const auto& t : totals) {
            EXPECT_EQ(t, c.declared);
        }
    }
}

// A false return from the chunk handler ends the request after that one call, and the caller gets
// an Other error instead of a short success.
TEST_F(HttpClientTest, ChunkHandlerCanStopTheTransfer) {
    int calls = 0;
    auto task = HttpClient::shared().stream(
        {.url = provider().url("/bytes?bytes=2000000")},
        [&](std::string_view, std::int64_t, std::optional<std::int64_t>) {
            ++calls;
            return false;
        });
    HttpResult r = finished(task);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, HttpErrorKind::Other) << describe(r);
    EXPECT_EQ(calls, 1);
}

// The limit is inclusive: 100000 bytes pass and 100001 fail. The rows without a length can be
// caught only by counting while reading, and /endless has no end of its own, so the limit is what
// finishes it.
TEST_F(HttpClientTest, BodyPastTheLimitIsTooLarge) {
    struct Case {
        const char* what;
        std::string path;
        bool ok;
    } cases[] = {
        {"declared at the limit", "/bytes?bytes=100000", true},
        {"sent at the limit without a length", "/bytes?bytes=100000&declare=0", true},
        {"declared over the limit", "/bytes?bytes=100001", false},
        {"sent over the limit without a length", "/bytes?bytes=300000&declare=0", false},
        {"chunked over the limit", "/bytes?bytes=300000&chunked=1", false},
        {"never ending", "/endless", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpResult got = fetch({.url = provider().url(c.path), .maxBodyBytes = 100000});
        // ASSERT is needed because the lines below read the response or the error depending on
        // this outcome.
        ASSERT_EQ(got.ok(), c.ok) << describe(got);
        if (c.ok) {
            EXPECT_EQ(got.response->body, pattern(100000));
            continue;
        }
        EXPECT_EQ(got.error->kind, HttpErrorKind::TooLarge) << describe(got);
        EXPECT_NE(got.error->text.find(provider().url(c.path)), std::string::npos);

        // A chunk handler is never handed a byte past the limit.
        std::int64_t handed = 0;
        // Repeats the failing request as a stream. The bytes are summed from the chunk sizes,
        // independently of the received count that the client reports.
        auto task = HttpClient::shared().stream(
            {.url = provider().url(c.path), .maxBodyBytes = 100000},
            [&](std::string_view chunk, std::int64_t, std::optional<std::int64_t>) {
                handed += static_cast<std::int64_t>(chunk.size());
                return true;
            });
        HttpResult streamed = finished(task);
        ASSERT_FALSE(streamed.ok());
        EXPECT_EQ(streamed.error->kind, HttpErrorKind::TooLarge) << describe(streamed);
        // How much arrives before the refusal is left open, and it may be nothing at all.
        EXPECT_LE(handed, 100000);
    }
}

// An exception must not travel out through the C frames of GLib that call the completion. The
// client has to turn it into an Other error that still names the address.
TEST_F(HttpClientTest, CallbackThatThrowsEndsTheRequestWithAnError) {
    for (std::atomic<bool>* fault : {&g_throwInSend, &g_throwInRead}) {
        SCOPED_TRACE(fault == &g_throwInSend ? "send callback" : "read callback");
        *fault = true;
        // Sending completes before the body is read, so each round meets the one fault that was
        // armed for it.
        HttpResult got = fetchUrl(provider().url("/hello.txt"));
        // A flag that is still set means the replacement was not called, and the rest of the round
        // would prove nothing.
        EXPECT_FALSE(*fault) << "the fault was not reached";
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error->kind, HttpErrorKind::Other) << describe(got);
        EXPECT_NE(got.error->text.find("/hello.txt"), std::string::npos);
        // The client goes on serving requests.
        EXPECT_TRUE(fetchUrl(provider().url("/hello.txt")).ok());
    }
}

// The token is shared by the test and the request, so the test can cancel while the request is
// still waiting.
TEST_F(HttpClientTest, CancelTokenEndsAStalledRequestAtOnce) {
    auto token = std::make_shared<HttpCancel>();
    auto task = HttpClient::shared().get(
        {.url = provider().url("/bytes?bytes=100000&stall_after=100"), .cancel = token});
    // Gives the request time to start and to stall after its first 100 bytes; the next check
    // confirms that it is still waiting.
    idle(300);
    EXPECT_FALSE(task.done());
    auto start = Clock::now();
    token->cancel();
    HttpResult r = finished(task);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, HttpErrorKind::Other) << describe(r);
    // The limit is generous for slow machines but well below the 30 seconds that finished() would
    // allow.
    EXPECT_LT(Clock::now() - start, milliseconds(5000));

    // A token cancelled before the request starts also has to produce an error, even though the
    // server would answer at once.
    auto already = std::make_shared<HttpCancel>();
    already->cancel();
    HttpResult early = fetch({.url = provider().url("/bytes?bytes=10"), .cancel = already});
    ASSERT_FALSE(early.ok());
    EXPECT_EQ(early.error->kind, HttpErrorKind::Other) << describe(early);
}

TEST_F(HttpClientTest, StreamedErrorStatusKeepsTheBodyAndSkipsTheHandlers) {
    bool called = false;
    // Both handlers set the same flag, so one check at the end covers them. The assignment in the
    // chunk handler also yields true, which would let the transfer go on.
    auto task = HttpClient::shared().stream(
        {.url = provider().url("/nothing-here")},
        [&](std::string_view, std::int64_t, std::optional<std::int64_t>) { return called = true; },
        [&](const HttpResponse&) { called = true; });
    HttpResult r = finished(task);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, HttpErrorKind::Http);
    EXPECT_EQ(r.error->status, 404);
    EXPECT_NE(r.error->body.find("404"), std::string::npos);
    EXPECT_FALSE(called);
}

// Each answer promises 100000 bytes and breaks off after 1000 or 1500. The part that arrived must
// not pass as a complete body, with or without chunked encoding.
TEST_F(HttpClientTest, DroppedConnectionMidBodyIsANetworkError) {
    const std::string urls[] = {provider().url("/bytes?bytes=100000&drop_after=1000"),
                                provider().url("/bytes?bytes=100000&drop_after=1500&chunked=1"),
                                provider().url("/bytes?bytes=100000&drop_after=1000&chunked=1")};
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        HttpResult whole = fetchUrl(url);
        ASSERT_FALSE(whole.ok());
        EXPECT_EQ(whole.error->kind, HttpErrorKind::Network) << describe(whole);

        std::int64_t received = 0;
        auto task = HttpClient::shared().stream(
            {.url = url}, [&](std::string_view, std::int64_t n, std::optional<std::int64_t>) {
                received = n;
                return true;
            });
        HttpResult streamed = finished(task);
        ASSERT_FALSE(streamed.ok());
        EXPECT_EQ(streamed.error->kind, HttpErrorKind::Network) << describe(streamed);
        // The highest cut-off among the addresses is 1500, so no count may exceed it.
        EXPECT_LE(received, 1500);
    }
}

TEST_F(HttpClientTest, CertificateHookIsAskedOnlyForBadCertificatesAndOnlyForOneRequest) {
    std::vector<std::pair<std::string, int>> asked;
    bool accept = true;
    // The hook holds both locals by reference, so changing accept below changes its answer without
    // installing it again.
    setCertificateHook([&](const std::string& host, int port) {
        asked.emplace_back(host, port);
        return accept;
    });

    HttpResult plain = fetchUrl(provider().url("/hello.txt"));
    ASSERT_TRUE(plain.ok()) << describe(plain);
    EXPECT_TRUE(asked.empty());

    HttpResult accepted = fetchUrl(provider().tlsUrl("/hello.txt"));
    ASSERT_TRUE(accepted.ok()) << describe(accepted);
    EXPECT_EQ(accepted.response->body, "hello, world");
    ASSERT_EQ(asked.size(), 1u);
    // The hook gets the host without the port, and the port as a separate number.
    EXPECT_EQ(asked[0], std::make_pair(std::string("127.0.0.1"), provider().tlsPort()));

    accept = false;
    HttpResult refused = fetchUrl(provider().tlsUrl("/hello.txt"));
    ASSERT_FALSE(refused.ok()) << "hook asked " << asked.size() << " times";
    EXPECT_EQ(refused.error->kind, HttpErrorKind::Tls) << describe(refused);
    // The count goes 1, 2, 3 over the three TLS requests: each asks once, and neither a yes nor a
    // no is remembered for the next.
    EXPECT_EQ(asked.size(), 2u);

    accept = true;
    HttpResult again = fetchUrl(provider().tlsUrl("/hello.txt"));
    EXPECT_TRUE(again.ok()) << describe(again);
    EXPECT_EQ(asked.size(), 3u);

    // An empty hook brings back the default, which is to refuse this certificate.
    setCertificateHook({});
    HttpResult noHook = fetchUrl(provider().tlsUrl("/hello.txt"));
    ASSERT_FALSE(noHook.ok());
    EXPECT_EQ(noHook.error->kind, HttpErrorKind::Tls) << describe(noHook);
}

TEST_F(HttpClientTest, TextFollowsTheCharsetRule) {
    const std::string utf8 = "T\xC3\xBCrk\xC3\xA7\xC3\xBC";  // "Türkçü"
    const std::string latin1 = "T\xFCrk\xE7\xFC";
    struct Case {
        const char* file;
        std::string bytes;
        const char* query;
        std::string mediaType;
        std::string charset;
        std::string text;
        std::string utf8Text;
    };
    // Without a charset, text() reads JSON as UTF-8 but HTML as one character per byte, so in
    // g.html the bytes C3 BC become two characters. A declared charset wins, in lower case and
    // without quotes. utf8Text() ignores the declaration and puts U+FFFD in place of each bad
    // byte, as d.json shows. The literal for f.txt is split because the letter b would otherwise
    // count as a hex digit.
    const std::vector<Case> cases = {
        {"a.json", utf8, "", "application/json", "", utf8, utf8},
        {"b.html", latin1, "", "text/html", "", utf8, "T\uFFFDrk\uFFFD\uFFFD"},
        {"c.html", utf8, "?charset=utf-8", "text/html", "utf-8", utf8, utf8},
        {"d.json", latin1, "?charset=ISO-8859-1", "application/json", "iso-8859-1", utf8,
         "T\uFFFDrk\uFFFD\uFFFD"},
        {"e.bin", utf8, "?ctype=Text/HTML;%20Charset=%22UTF-8%22", "text/html", "utf-8", utf8,
         utf8},
        {"f.txt",
         "a\xFF"
         "b",
         "?charset=utf-8", "text/plain", "utf-8", "a\uFFFDb", "a\uFFFDb"},
        {"g.html", utf8, "", "text/html", "", "T\xC3\x83\xC2\xBCrk\xC3\x83\xC2\xA7\xC3\x83\xC2\xBC",
         utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The server derives the media type from the file extension unless the query overrides it,
        // as the e.bin row does.
        provider().put(c.file, c.bytes);
        HttpResult r = fetchUrl(provider().url(std::string("/") + c.file + c.query));
        ASSERT_TRUE(r.ok()) << describe(r);
        EXPECT_EQ(r.response->mediaType(), c.mediaType);
        EXPECT_EQ(r.response->charset(), c.charset);
        EXPECT_EQ(r.response->text(), c.text);
        EXPECT_EQ(r.response->utf8Text(), c.utf8Text);
    }
}

TEST_F(HttpClientTest, RangeRequestsGetTheSlice) {
    struct Case {
        std::optional<std::int64_t> first, last;
        int status;  // 0: Http error 416
        std::string body;
    };
    // Both ends are inclusive, so 2 to 5 gives four bytes. An end past the file is cut to its
    // size, and a missing end means up to the last byte. Position 10 is just past the ten digits
    // and gives 416.
    const Case cases[] = {
        {2, 5, 206, "2345"},       {7, std::nullopt, 206, "789"},
        {8, 100, 206, "89"},       {std::nullopt, std::nullopt, 200, "0123456789"},
        {10, std::nullopt, 0, ""},
    };
    for (const auto& c : cases) {
        // In the trace, -1 stands for a bound that is not set.
        SCOPED_TRACE(std::to_string(c.first.value_or(-1)) + "-" +
                     std::to_string(c.last.value_or(-1)));
        HttpResult r = fetch(
            {.url = provider().url("/digits.txt"), .rangeFirst = c.first, .rangeLast = c.last});
        if (c.status == 0) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error->kind, HttpErrorKind::Http);
            EXPECT_EQ(r.error->status, 416);
            continue;
        }
        ASSERT_TRUE(r.ok()) << describe(r);
        EXPECT_EQ(r.response->status, c.status);
        EXPECT_EQ(r.response->body, c.body);
    }
}

// Five hops still succeed and the sixth is refused, as an Other error that contains the address
// the caller gave.
TEST_F(HttpClientTest, RedirectsAreFollowedUpToFive) {
    const struct {
        int hops;
        bool ok;
    } cases[] = {{1, true}, {3, true}, {5, true}, {6, false}, {9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hops);
        std::string url = provider().url("/hello.txt?redirect=" + std::to_string(c.hops));
        HttpResult r = fetchUrl(url);
        if (c.ok) {
            ASSERT_TRUE(r.ok()) << describe(r);
            EXPECT_EQ(r.response->status, 200);
            EXPECT_EQ(r.response->body, "hello, world");
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error->kind, HttpErrorKind::Other) << describe(r);
            EXPECT_NE(r.error->text.find("redirect"), std::string::npos);
            EXPECT_NE(r.error->text.find(url), std::string::npos);
        }
    }
}

// The two redirects must not lose what the caller asked for: status 206 and the slice "456" show
// that the range reached the final address.
TEST_F(HttpClientTest, RedirectKeepsHeadersAndRange) {
    HttpResult ranged =
        fetch({.url = provider().url("/digits.txt?redirect=2"), .rangeFirst = 4, .rangeLast = 6});
    ASSERT_TRUE(ranged.ok()) << describe(ranged);
    EXPECT_EQ(ranged.response->status, 206);
    EXPECT_EQ(ranged.response->body, "456");

    HttpResult echoed = fetch(
        {.url = provider().url("/x?redirect=2&echo_headers=1"), .headers = {{"X-Probe", "kept"}}});
    ASSERT_TRUE(echoed.ok()) << describe(echoed);
    EXPECT_NE(echoed.response->body.find(R"("X-Probe": "kept")"), std::string::npos)
        << echoed.response->body;
}

TEST_F(HttpClientTest, ContentDecodingCanBeSwitchedOff) {
    provider().put("guide.xml", "<tv><channel id=\"a\"/></tv>");
    std::string url = provider().url("/guide.xml?gzip=1");

    HttpResult decoded = fetchUrl(url);
    ASSERT_TRUE(decoded.ok()) << describe(decoded);
    EXPECT_EQ(decoded.response->body, "<tv><channel id=\"a\"/></tv>");

    HttpResult raw = fetch({.url = url, .decodeContent = false});
    ASSERT_TRUE(raw.ok()) << describe(raw);
    ASSERT_GE(raw.response->body.size(), 2u);
    // These are the two bytes that open every gzip stream, so the body was left as sent.
    EXPECT_EQ(raw.response->body.substr(0, 2), "\x1F\x8B");
    // With decoding off, the length counts compressed bytes and so matches the raw body.
    EXPECT_EQ(raw.response->contentLength, static_cast<std::int64_t>(raw.response->body.size()));
    EXPECT_EQ(gunzip(raw.response->body), "<tv><channel id=\"a\"/></tv>");
}

// Uses its own server, because the account file changes how these addresses answer.
TEST(TestProviderPanel, AnswersByCredentialsActionAndId) {
    Provider panel;
    panel.put("panel/accounts.json", R"([{"username":"ali","password":"s3cret"}])");
    panel.put("panel/account.json", R"({"user_info":{"auth":1,"status":"Active"}})");
    // An action is answered from the file of the same name. For series 42 the file with that id is
    // used; series 7 has none and falls back to the general one.
    panel.put("panel/get_live_streams.json", R"([{"stream_id":1}])");
    panel.put("panel/get_series_info.json", R"({"episodes":{}})");
    panel.put("panel/get_series_info_42.json", R"({"episodes":{"1":[]}})");
    panel.put("panel/get.m3u", "#EXTM3U\n");
    panel.put("panel/xmltv.xml", "<tv/>");
    // This sets the media type of the player_api.php answers, and its line break must not end up
    // in the type.
    panel.put("panel/content_type", "text/html\n");
    // The file really exists, one level above the served folder, so the 404 for it means that the
    // path was refused and not that nothing was there.
    testing::writeAll(panel.root() + "/../outside.txt", "not served");
    struct Case {
        std::string query;
        int status;  // 200, or the Http error status
        std::string body;
        std::string mediaType;
    };
    const std::string who = "username=ali&password=s3cret";
    // A wrong password gives status 200 with auth 0 on player_api.php but 401 on get.php. The
    // action without a stored file gives 404.
    const std::vector<Case> cases = {
        {"/player_api.php?" + who, 200, R"({"user_info":{"auth":1,"status":"Active"}})",
         "text/html"},
        {"/player_api.php?username=ali&password=nope", 200, R"({"user_info":{"auth":0}})",
         "text/html"},
        {"/player_api.php?" + who + "&action=get_live_streams", 200, R"([{"stream_id":1}])",
         "text/html"},
        {"/player_api.php?" + who + "&action=get_series_info&series_id=42", 200,
         R"({"episodes":{"1":[]}})", "text/html"},
        {"/player_api.php?" + who + "&action=get_series_info&series_id=7", 200,
         R"({"episodes":{}})", "text/html"},
        {"/player_api.php?" + who + "&action=get_vod_streams", 404, "", ""},
        {"/player_api.php?" + who + "&action=../accounts", 404, "", ""},
        {"/get.php?" + who + "&type=m3u_plus", 200, "#EXTM3U\n", "audio/x-mpegurl"},
        {"/get.php?username=ali&password=nope", 401, "", ""},
        {"/xmltv.php?" + who, 200, "<tv/>", "application/xml"},
        {"/%2E%2E/outside.txt", 404, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        HttpResult r = fetchUrl(panel.url(c.query));
        if (c.status != 200) {
            ASSERT_FALSE(r.ok()) << describe(r);
            EXPECT_EQ(r.error->status, c.status) << describe(r);
            continue;
        }
        ASSERT_TRUE(r.ok()) << describe(r);
        EXPECT_EQ(r.response->body, c.body);
        EXPECT_EQ(r.response->mediaType(), c.mediaType);
    }
}

}  // namespace
}  // namespace valdora::platform
