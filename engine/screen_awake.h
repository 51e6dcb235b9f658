// Keeps the desktop from blanking the screen or suspending while the hold lives: an inhibit
// request on the default Gtk::Application, withdrawn on destruction.
#pragma once

#include <string>

namespace valdora::engine {

class ScreenAwake {
public:
    // Without a default application (e.g. in tests) the hold does nothing.
    explicit ScreenAwake(const std::string& reason);
    ~ScreenAwake();
    ScreenAwake(const ScreenAwake&) = delete;
    ScreenAwake& operator=(const ScreenAwake&) = delete;

    // The desktop's cookie; 0 when nothing is inhibited (no application or the desktop refused).
    [[nodiscard]] unsigned cookie() const { return m_cookie; }
    // How many holds are alive in the process, whatever the desktop answered them.
    [[nodiscard]] static int liveHolds();

private:
    void* m_application = nullptr;
    unsigned m_cookie = 0;
};

}  // namespace valdora::engine
