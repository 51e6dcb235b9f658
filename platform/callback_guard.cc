#include "platform/callback_guard.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>

#include "platform/log.h"

namespace valdora::platform {

namespace {

std::string demangled(const std::type_info* type) {
    if (!type) {
        return "unknown";
    }
    int status = 0;
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type->name();
    std::free(name);
    return out;
}

}  // namespace

void logEscapedException(std::string_view where) noexcept {
    try {
        log("[Hata] Yakalanmamış istisna (" + std::string(where) +
            "): " + demangled(abi::__cxa_current_exception_type()));
    } catch (...) {
        // Nothing is left to report with when even the log line cannot be built.
    }
}

void logUnreadException(const std::exception_ptr& error, const char* file, int line) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (...) {
        try {
            // A task dropped without detach() has no place of its own.
            std::string area = "task";
            if (file) {
                const std::string_view name = file;
                area += " " + std::string(name.substr(name.rfind('/') + 1)) + ":" +
                        std::to_string(line);
            }
            logEscapedException(area);
        } catch (...) {
            logEscapedException("task");
        }
    }
}

}  // namespace valdora::platform
