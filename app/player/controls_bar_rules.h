// The rules of the full-screen player's controls bar: which buttons an entry gets, the
// position text, the volume button's icon and mute memory, and the bar's seek targets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace valdora::player {

// The buttons beyond play/pause, volume and the position text, by the entry's "type".
struct ControlsBarButtons {
    bool skip30 = false;  // back and forward 30 s, Movie or Series
    bool rate = false;    // the fast-forward rate button, Movie or Series
    bool tracks = false;  // subtitles and audio track, every type but Live
    bool operator==(const ControlsBarButtons&) const = default;
};
[[nodiscard]] ControlsBarButtons controlsBarButtons(std::string_view entryType);

// "position / duration", each as MM:SS while the duration is at most an hour, HH:MM:SS while it
// is at most a day, DDD:HH:MM:SS beyond; negative values are written as their absolute value.
[[nodiscard]] std::string positionText(double positionSeconds, double durationSeconds);

enum class VolumeIcon { Off, Low, High };
// Off at 0, Low below 50, High from 50 (of 100).
[[nodiscard]] VolumeIcon volumeIcon(double volume);

// The volume button's mute: remembers the level it muted, restores it on the next press, and
// turns a silence it did not make into full volume.
class MuteMemory {
public:
    // The volume (0..100) the player gets when the button is pressed at `volume`.
    [[nodiscard]] double press(double volume);
    // A change of volume by anything else ends the button's mute.
    void volumeChanged(double volume);
    [[nodiscard]] bool muted() const { return m_remembered.has_value(); }

private:
    std::optional<double> m_remembered;
};

// Vertical drags over the picture: once a drag has gone 8 px further up or down than sideways
// it is vertical, and from then on every drag update that moves it up gives 5 louder, down 5
// quieter (of 100), clamped to 0..100. The drag counts from the volume it started at, since the
// player reports each change back only later.
class PictureDragVolume {
public:
    void start(double x, double y, double volume);
    void stop();
    [[nodiscard]] bool active() const { return m_start.has_value(); }
    // The player volume after a drag update to (x, y); none when it stays.
    [[nodiscard]] std::optional<double> update(double x, double y);

private:
    struct Point {
        double x = 0;
        double y = 0;
    };
    std::optional<Point> m_start;
    bool m_vertical = false;
    double m_lastY = 0;
    double m_volume = 0;
};

inline constexpr double kBarSkipSeconds = 30;

// The seek target of a press at `fraction` (0..1) of the seek bar.
[[nodiscard]] double seekBarTarget(double fraction, double duration);

}  // namespace valdora::player
