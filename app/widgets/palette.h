// The accent and text colours the screens share, as CSS colour strings and as Cairo components.
#pragma once

namespace valdora::palette {

inline constexpr const char* kAmberHex = "#FFC107";
inline constexpr const char* kWhiteHex = "#FFFFFF";
inline constexpr double kAmberR = 1.0, kAmberG = 0xC1 / 255.0, kAmberB = 0x07 / 255.0;

}  // namespace valdora::palette
