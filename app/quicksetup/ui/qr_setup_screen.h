// Quick setup from a phone: a PIN and the address of the setup page as a QR code; the first
// profile the page sends is stored, made active, and its dashboard opens. After too many wrong
// PINs the service takes nothing until the user chooses to go on, which shows a new PIN.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/navigator.h"
#include "platform/task.h"

namespace valdora::quicksetup {

class QrSetupScreen : public engine::Screen {
public:
    enum class Shown { Detecting, NoNetwork, PortInUse, Waiting, LockedOut, Received };

    QrSetupScreen();
    ~QrSetupScreen() override;

    void rebuild() override;

    Shown shown() const;
    const std::string& pin() const;
    // "http://<address>:8765", or empty while no address is known.
    std::string qrAddress() const;
    bool compact() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace valdora::quicksetup
