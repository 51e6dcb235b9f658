// The quick-setup service's request handling as a plain function of the request, its cipher,
// the peer rule and the choice of the address the QR code shows.
//
// The page XORs each field with the PIN before sending it. That only keeps the PIN out of the
// request's plain fields; over plain HTTP anyone on the network can read what is sent.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valdora::quicksetup {

inline constexpr int kQrSetupPort = 8765;
// Larger bodies are refused before they are read as JSON.
inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;
// Profile names beyond this many bytes are refused.
inline constexpr std::size_t kMaxNameBytes = 256;
// Wrong PINs (in all, not per client: a client can change its address) after which every
// submission is refused until the user lets the service go on with a new PIN.
inline constexpr int kWrongPinLimit = 5;
// After a wrong PIN no PIN is checked for this long, so guesses come one a second at most.
inline constexpr std::chrono::milliseconds kPinCheckGap{1000};

// The clock of the wait between PIN checks; tests move it by hand.
using SetupClock = std::function<std::chrono::steady_clock::time_point()>;

// Each UTF-16 code unit of `plain` XORed with the PIN's code unit at i mod its length, the
// result as UTF-8 in standard padded Base64. A NUL is a character like any other.
[[nodiscard]] std::string encrypt(std::string_view plain, std::string_view pin);
// The inverse; nothing for Base64 that is not strict or bytes that are not UTF-8.
[[nodiscard]] std::optional<std::string> decrypt(std::string_view base64, std::string_view pin);

struct QrSetupRequest {
    std::string method;
    std::string path;                   // without the query
    std::string body;                   // the raw bytes
    std::string charset;                // from the content type; empty for none (UTF-8)
    std::string mediaType;              // the content type without parameters; empty for none
    std::string host;                   // the Host header; empty for none
    std::optional<std::string> origin;  // the Origin header, when one was sent
};

struct QrProfile {
    std::string name;
    std::string url;
    bool operator==(const QrProfile&) const = default;
};

struct QrSetupReply {
    int status = 404;
    std::string contentType;  // empty: the server's default
    std::string body;
    std::optional<QrProfile> profile;  // an accepted submission, handed to the screen
    bool lockedOut = false;            // the wrong-PIN limit was reached with this request
    std::string logError;              // the reason of a 500, for the log line
};

// The handler of one service start: its PIN, its page language, the address and port that the
// screen shows, and its wrong-PIN count.
class QrSetupHandler {
public:
    // Submissions are taken only from the page at `shownHost` ("192.168.1.20:8765"): their Host
    // must be it, and their Origin, when sent, "http://" followed by it.
    QrSetupHandler(std::string pin, std::string language, std::string shownHost,
                   SetupClock clock = std::chrono::steady_clock::now);

    [[nodiscard]] QrSetupReply handle(const QrSetupRequest& request);
    // The answer to a body larger than kMaxBodyBytes.
    [[nodiscard]] QrSetupReply tooLarge() const;
    // The answer to an accepted submission whose profile could not be stored.
    [[nodiscard]] QrSetupReply notStored() const;

    // A new PIN, shown after the user chose to go on: the count starts again and submissions
    // are taken again.
    void setPin(std::string pin);
    const std::string& pin() const { return m_pin; }
    int wrongPins() const { return m_wrongPins; }
    bool lockedOut() const { return m_wrongPins >= kWrongPinLimit; }

private:
    QrSetupReply text(int status, std::string_view key) const;
    QrSetupReply wrongPin();
    bool fromShownPage(const QrSetupRequest& request) const;
    bool pinCheckWaits() const;
    QrSetupReply submit(const QrSetupRequest& request);

    std::string m_pin;
    std::string m_language;
    std::string m_shownHost;
    SetupClock m_clock;
    int m_wrongPins = 0;
    std::optional<std::chrono::steady_clock::time_point> m_lastWrongPin;
};

// One network interface as the system lists it, with its IPv4 addresses in order.
struct NetworkInterface {
    std::string name;
    std::vector<std::string> ipv4;
    // The prefix length of each address's subnet, in the same order; missing ones are unknown.
    std::vector<int> prefixLengths = {};
};

// Whether a peer may use the service: loopback, private (10/8, 172.16/12, 192.168/16) or
// link-local addresses, and addresses in the subnet of one of the machine's own interfaces
// `own` (the phone is on the network the QR code's address belongs to).
[[nodiscard]] bool peerAllowed(std::string_view address,
                               const std::vector<NetworkInterface>& own = {});

// The address to show: the first "192.168.", "10." or "172." address of the interfaces in
// order (loopback and link-local addresses left out), else the first interface's first
// address; none when there is no address.
[[nodiscard]] std::optional<std::string> chooseLocalIp(const std::vector<NetworkInterface>& list);

// The machine's interfaces with their IPv4 addresses; throws std::runtime_error when they
// cannot be listed.
[[nodiscard]] std::vector<NetworkInterface> listNetworkInterfaces();

}  // namespace valdora::quicksetup
