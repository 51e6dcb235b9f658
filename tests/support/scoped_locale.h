// Switches the process locale for a scope, to prove that text and number helpers ignore it.
#pragma once

#include <clocale>
#include <initializer_list>
#include <string>

namespace valdora::testing {

// `active()` is false when none of the names exists on this machine.
class ScopedLocale {
public:
    explicit ScopedLocale(std::initializer_list<const char*> names) {
        m_old = std::setlocale(LC_ALL, nullptr);
        for (const char* name : names) {
            if (std::setlocale(LC_ALL, name)) {
                m_active = true;
                return;
            }
        }
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool active() const { return m_active; }

private:
    std::string m_old;
    bool m_active = false;
};

}  // namespace valdora::testing
