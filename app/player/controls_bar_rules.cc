/*
 * Works out the bar's buttons and texts, and the volumes and seek positions that presses and drags
 * lead to. Nothing here reaches a player: the caller applies the returned values. Mute and drag
 * keep state between calls, and a drag needs start before update gives anything.
 */
#include "app/player/controls_bar_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/media/player_view_rules.h"

namespace valdora::player {

namespace {

constexpr double kHour = 3600;
constexpr double kVerticalDragSlop = 8;
constexpr double kDay = 86400;

std::int64_t wholeAbsolute(double seconds) {
    // Casting NaN or infinity to an integer is undefined, so they become 0 first. The cast drops
    // the fraction: -61.9 gives 61.
    if (!std::isfinite(seconds)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::fabs(seconds));
}

enum class TimeForm { Minutes, Hours, Days };

std::string timeText(double seconds, TimeForm form) {
    const std::int64_t total = wholeAbsolute(seconds);
    const std::int64_t s = total % 60;
    const std::int64_t m = total / 60 % 60;
    const std::int64_t h = total / 3600 % 24;
    const std::int64_t d = total / 86400;
    char buffer[48];
    switch (form) {
        case TimeForm::Minutes:
            // Minutes are not wrapped at 60 here: a position of 3700 s beside an unknown duration
            // reads 61:40.
            std::snprintf(buffer, sizeof buffer, "%02lld:%02lld",
                          static_cast<long long>(total / 60), static_cast<long long>(s));
            break;
        case TimeForm::Hours:
            std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld",
                          static_cast<long long>(total / 3600), static_cast<long long>(m),
                          static_cast<long long>(s));
            break;
        case TimeForm::Days:
            std::snprintf(buffer, sizeof buffer, "%03lld:%02lld:%02lld:%02lld",
                          static_cast<long long>(d), static_cast<long long>(h),
                          static_cast<long long>(m), static_cast<long long>(s));
            break;
    }
    return buffer;
}

}  // namespace

ControlsBarButtons controlsBarButtons(std::string_view entryType) {
    const bool vod = entryType == "Movie" || entryType == "Series";
    return {vod, vod, entryType != "Live"};
}

std::string positionText(double positionSeconds, double durationSeconds) {
    const double duration = std::isfinite(durationSeconds) ? std::fabs(durationSeconds) : 0;
    // The duration alone picks the form for both times, so they match: 75 s of 3600 s reads 01:15
    // / 60:00.
    TimeForm form = TimeForm::Days;
    if (duration <= kHour) {
        form = TimeForm::Minutes;
    } else if (duration <= kDay) {
        form = TimeForm::Hours;
    }
    return timeText(positionSeconds, form) + " / " + timeText(durationSeconds, form);
}

VolumeIcon volumeIcon(double volume) {
    if (volume <= 0) {
        return VolumeIcon::Off;
    }
    return volume < 50 ? VolumeIcon::Low : VolumeIcon::High;
}

double MuteMemory::press(double volume) {
    // Checked before the silence test: while muted the volume is normally 0, which would otherwise
    // give 100 instead of the remembered level.
    if (m_remembered) {
        double restored = *m_remembered;
        m_remembered.reset();
        return restored;
    }
    if (volume <= 0) {
        return 100;
    }
    m_remembered = volume;
    return 0;
}

void MuteMemory::volumeChanged(double volume) {
    // A change to 0 keeps the memory, so a report of the mute itself does not erase the level to
    // restore.
    if (m_remembered && volume > 0) {
        m_remembered.reset();
    }
}

double seekBarTarget(double fraction, double duration) {
    if (!std::isfinite(duration) || duration <= 0) {
        return 0;
    }
    return std::clamp(fraction, 0.0, 1.0) * duration;
}

void PictureDragVolume::start(double x, double y, double volume) {
    m_start = Point{x, y};
    m_vertical = false;
    m_lastY = y;
    m_volume = volume;
}

void PictureDragVolume::stop() {
    m_start.reset();
    m_vertical = false;
}

std::optional<double> PictureDragVolume::update(double x, double y) {
    if (!m_start) {
        return std::nullopt;
    }
    if (!m_vertical) {
        const double sideways = std::fabs(x - m_start->x);
        const double upOrDown = std::fabs(y - m_start->y);
        // With 10 px sideways, 17 px down is still undecided (7 < 8) and 18 px makes the drag
        // vertical. Once set, later sideways movement does not undo it.
        if (upOrDown - sideways < kVerticalDragSlop) {
            return std::nullopt;
        }
        m_vertical = true;
    }
    // m_lastY stays at the start point until the drag turns vertical, so the first step spans the
    // whole way from there.
    const double step = y - m_lastY;
    m_lastY = y;
    if (step == 0) {
        return std::nullopt;
    }
    m_volume = media::wheelVolume(m_volume, step);
    return m_volume;
}

}  // namespace valdora::player
