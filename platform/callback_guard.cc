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

void logUnreadException(const std::exception_ptr& error,
                        const std::source_location& letGoAt) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (...) {
        try {
            // A task dropped without detach() has no place of its own.
            const std::string_view file = letGoAt.file_name();
            const std::string area = letGoAt.line() == 0
                                         ? std::string("task")
                                         : "task " + std::string(file.substr(file.rfind('/') + 1)) +
                                               ":" + std::to_string(letGoAt.line());
            logEscapedException(area);
        } catch (...) {
            logEscapedException("task");
        }
    }
}

}  // namespace valdora::platform
