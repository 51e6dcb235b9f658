// A profile's PIN: the form it is stored in and the wait that wrong tries earn.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace valdora::base {

// The stored form of a PIN: lower-case hex SHA-256 of its UTF-8 bytes, no salt.
std::string _hashPin(std::string_view pin);

// Consecutive wrong PINs in the picker: from the third one on, the next try is accepted only
// after 1 s, 2 s, 4 s ... at most 30 s. A right PIN starts the count again.
class PinBackoff {
public:
    // Counts one wrong PIN and returns how long the next try must wait.
    std::chrono::milliseconds recordWrong();
    void recordRight() { m_wrongInRow = 0; }
    int wrongInRow() const { return m_wrongInRow; }

    // The wait after `wrongInRow` wrong PINs in a row.
    static std::chrono::milliseconds delayAfter(int wrongInRow);

private:
    int m_wrongInRow = 0;
};

}  // namespace valdora::base
