// The icon glyphs the player, the multi-view tiles and the browser's panels draw, by the name
// of their icon in the icon font.
#pragma once

#include "engine/material_icon.h"

namespace valdora::icons {

inline constexpr engine::MaterialGlyph kAdd{"add", 0xE145};
inline constexpr engine::MaterialGlyph kArrowDown{"keyboard_arrow_down", 0xE313};
inline constexpr engine::MaterialGlyph kArrowUp{"keyboard_arrow_up", 0xE316};
inline constexpr engine::MaterialGlyph kAspectRatio{"aspect_ratio", 0xE85B};
inline constexpr engine::MaterialGlyph kAudio{"audiotrack", 0xE3A1};
inline constexpr engine::MaterialGlyph kBedtime{"bedtime", 0xEF44};
inline constexpr engine::MaterialGlyph kCheckCircle{"check_circle", 0xE86C};
inline constexpr engine::MaterialGlyph kClose{"close", 0xE5CD};
inline constexpr engine::MaterialGlyph kCrop{"crop", 0xE3BE};
inline constexpr engine::MaterialGlyph kDownload{"download", 0xF090};
inline constexpr engine::MaterialGlyph kError{"error", 0xE000};
inline constexpr engine::MaterialGlyph kFavourite{"favorite", 0xE87D};
inline constexpr engine::MaterialGlyph kFavouriteBorder{"favorite_border", 0xE87E};
inline constexpr engine::MaterialGlyph kFileDownload{"file_download", 0xE2C4};
inline constexpr engine::MaterialGlyph kFitScreen{"fit_screen", 0xEA10};
inline constexpr engine::MaterialGlyph kForward{"fast_forward", 0xE01F};
inline constexpr engine::MaterialGlyph kForward10{"forward_10", 0xE056};
inline constexpr engine::MaterialGlyph kFullscreen{"fullscreen", 0xE5D0};
inline constexpr engine::MaterialGlyph kGuideList{"format_list_bulleted", 0xE241};
inline constexpr engine::MaterialGlyph kHome{"home", 0xE88A};
inline constexpr engine::MaterialGlyph kLiveTv{"live_tv", 0xE639};
inline constexpr engine::MaterialGlyph kMovie{"movie", 0xE02C};
inline constexpr engine::MaterialGlyph kPause{"pause", 0xE034};
inline constexpr engine::MaterialGlyph kPauseCircleFilled{"pause_circle_filled", 0xE035};
inline constexpr engine::MaterialGlyph kPlay{"play_arrow", 0xE037};
inline constexpr engine::MaterialGlyph kPlayCircleOutline{"play_circle_outline", 0xE039};
inline constexpr engine::MaterialGlyph kRefresh{"refresh", 0xE5D5};
inline constexpr engine::MaterialGlyph kRemove{"remove_circle", 0xE15C};
inline constexpr engine::MaterialGlyph kReplay10{"replay_10", 0xE059};
inline constexpr engine::MaterialGlyph kRewind{"fast_rewind", 0xE020};
inline constexpr engine::MaterialGlyph kSpeed{"speed", 0xE9E4};
inline constexpr engine::MaterialGlyph kSubtitles{"subtitles", 0xE048};
inline constexpr engine::MaterialGlyph kSwap{"swap_horiz", 0xE8D4};
inline constexpr engine::MaterialGlyph kVolumeOff{"volume_off", 0xE04F};
inline constexpr engine::MaterialGlyph kVolumeUp{"volume_up", 0xE050};

}  // namespace valdora::icons
