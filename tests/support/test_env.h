// Test environment: pinned time zone and locale, and HOME/XDG folders in a temporary folder, so
// no test ever touches the real user's files.
#pragma once

#include <functional>
#include <string>

namespace valdora::testing {

// The temporary root that HOME and every XDG folder point into for this test program.
const std::string& sandboxRoot();

// A fresh, empty folder inside the sandbox.
std::string makeTempDir(const std::string& prefix = "case");

// Reads a whole file, or "" when it cannot be read.
std::string readAll(const std::string& path);

// Writes a whole file; fails the current test when it cannot.
void writeAll(const std::string& path, const std::string& content);

// Runs `fn` with standard error sent to a file and returns what was written there.
std::string capturedStderr(const std::function<void()>& fn);

// Sets the time zone for a scope, for a test whose expected texts are local times of one zone
// whichever zone the suite runs in.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::string m_previous;
};

}  // namespace valdora::testing
