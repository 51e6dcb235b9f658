/*
 * Holds each notifier as a function-local static, built on first call and then shared by
 * reference, so initialisation order between source files does not matter.
 */
#include "app/base/app_notifiers.h"

namespace valdora::base {

platform::Notifier<std::string>& appLanguage() {
    static platform::Notifier<std::string> notifier("tr");
    return notifier;
}

platform::Notifier<int>& vodGridColumns() {
    static platform::Notifier<int> notifier(0);
    return notifier;
}

platform::Notifier<std::string>& activeHwdec() {
    static platform::Notifier<std::string> notifier;
    return notifier;
}

}  // namespace valdora::base
