#include "app/core/ui/startup_decider.h"

namespace valdora::core {

StartupDecider::StartupDecider() {
    set_hexpand(true);
    set_vexpand(true);
}

}  // namespace valdora::core
