// The first route: chooses the first screen from the stored profiles. Until that choice is
// made it shows an empty themed page.
#pragma once

#include "engine/navigator.h"

namespace valdora::core {

class StartupDecider : public engine::Screen {
public:
    StartupDecider();
};

}  // namespace valdora::core
