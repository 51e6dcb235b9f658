// The icon glyphs the player, the multi-view tiles and the browser's panels draw, by the name
// of their icon in the icon font.
#pragma once

#include "engine/material_icon.h"

namespace valdora::widgets::icons {

// Each constant pairs an icon's name with its code point, and the two must be changed together so
// that they keep meaning the same icon. Being inline, the constants can be included in many source
// files and remain one object each.
inline constexpr engine::MaterialGlyph kAccountCircle{"account_circle", 0xE853};
inline constexpr engine::MaterialGlyph kAdd{"add", 0xE145};
// A bare chevron, while kArrowDownward below is an arrow with a shaft; the same holds for the two
// that point up.
inline constexpr engine::MaterialGlyph kArrowDown{"keyboard_arrow_down", 0xE313};
inline constexpr engine::MaterialGlyph kArrowDownward{"arrow_downward", 0xE5DB};
inline constexpr engine::MaterialGlyph kArrowUp{"keyboard_arrow_up", 0xE316};
inline constexpr engine::MaterialGlyph kArrowUpward{"arrow_upward", 0xE5D8};
inline constexpr engine::MaterialGlyph kAspectRatio{"aspect_ratio", 0xE85B};
inline constexpr engine::MaterialGlyph kAudio{"audiotrack", 0xE3A1};
inline constexpr engine::MaterialGlyph kBackspace{"backspace", 0xE14A};
inline constexpr engine::MaterialGlyph kBedtime{"bedtime", 0xEF44};
inline constexpr engine::MaterialGlyph kCalendarToday{"calendar_today", 0xE935};
inline constexpr engine::MaterialGlyph kCheck{"check", 0xE5CA};
// The check inside a filled circle, which the completion dialog tints green; kCheck is the bare
// mark.
inline constexpr engine::MaterialGlyph kCheckCircle{"check_circle", 0xE86C};
inline constexpr engine::MaterialGlyph kChevronRight{"chevron_right", 0xE5CC};
inline constexpr engine::MaterialGlyph kCleaningServices{"cleaning_services", 0xF0FF};
inline constexpr engine::MaterialGlyph kClose{"close", 0xE5CD};
inline constexpr engine::MaterialGlyph kClosedCaption{"closed_caption", 0xE01C};
inline constexpr engine::MaterialGlyph kClosedCaptionOff{"closed_caption_off", 0xE996};
inline constexpr engine::MaterialGlyph kContentPaste{"content_paste", 0xE14F};
inline constexpr engine::MaterialGlyph kCrop{"crop", 0xE3BE};
inline constexpr engine::MaterialGlyph kDelete{"delete", 0xE872};
// A separate entry from kFileDownload, with its own name and code point (0xF090 against 0xE2C4).
inline constexpr engine::MaterialGlyph kDownload{"download", 0xF090};
inline constexpr engine::MaterialGlyph kDownloadDone{"download_done", 0xF091};
inline constexpr engine::MaterialGlyph kDragHandle{"drag_handle", 0xE25D};
inline constexpr engine::MaterialGlyph kEdit{"edit", 0xE3C9};
// 0xE000 is the first code point of Unicode's Private Use Area, which ends at 0xF8FF. All the
// glyphs here lie in that range, so none can clash with a letter.
inline constexpr engine::MaterialGlyph kError{"error", 0xE000};
// The constant has the British spelling, but the name must keep the font's "favorite". This is the
// filled heart; the next one is its outline.
inline constexpr engine::MaterialGlyph kFavourite{"favorite", 0xE87D};
inline constexpr engine::MaterialGlyph kFavouriteBorder{"favorite_border", 0xE87E};
inline constexpr engine::MaterialGlyph kFileDownload{"file_download", 0xE2C4};
inline constexpr engine::MaterialGlyph kFitScreen{"fit_screen", 0xEA10};
// Carries no number, so it fits a jump of any length.
inline constexpr engine::MaterialGlyph kForward{"fast_forward", 0xE01F};
// The 10 is part of the picture, so it suits only a jump of ten seconds; the same goes for the 30
// below and for the replay pair.
inline constexpr engine::MaterialGlyph kForward10{"forward_10", 0xE056};
inline constexpr engine::MaterialGlyph kForward30{"forward_30", 0xE057};
inline constexpr engine::MaterialGlyph kFullscreen{"fullscreen", 0xE5D0};
inline constexpr engine::MaterialGlyph kGridView{"grid_view", 0xE9B0};
inline constexpr engine::MaterialGlyph kGuideList{"format_list_bulleted", 0xE241};
inline constexpr engine::MaterialGlyph kHistory{"history", 0xE889};
inline constexpr engine::MaterialGlyph kHome{"home", 0xE88A};
// Two vertical arrows, one up and one down.
inline constexpr engine::MaterialGlyph kImportExport{"import_export", 0xE0C3};
inline constexpr engine::MaterialGlyph kInfo{"info", 0xE88E};
inline constexpr engine::MaterialGlyph kLanguage{"language", 0xE894};
inline constexpr engine::MaterialGlyph kLiveTv{"live_tv", 0xE639};
inline constexpr engine::MaterialGlyph kLock{"lock", 0xE897};
inline constexpr engine::MaterialGlyph kLockOpen{"lock_open", 0xE898};
inline constexpr engine::MaterialGlyph kMovie{"movie", 0xE02C};
inline constexpr engine::MaterialGlyph kNightlight{"nightlight", 0xF03D};
inline constexpr engine::MaterialGlyph kPause{"pause", 0xE034};
inline constexpr engine::MaterialGlyph kPauseCircleFilled{"pause_circle_filled", 0xE035};
inline constexpr engine::MaterialGlyph kPlay{"play_arrow", 0xE037};
// The filled disc; kPlayCircleOutline is the same sign drawn as a ring.
inline constexpr engine::MaterialGlyph kPlayCircleFilled{"play_circle_filled", 0xE038};
inline constexpr engine::MaterialGlyph kPlayCircleOutline{"play_circle_outline", 0xE039};
inline constexpr engine::MaterialGlyph kPlaylistAdd{"playlist_add", 0xE03B};
inline constexpr engine::MaterialGlyph kQrCode{"qr_code", 0xEF6B};
// The checked state has the higher code, 0xE837 against 0xE836, so a state cannot be added to a
// common base.
inline constexpr engine::MaterialGlyph kRadioButtonChecked{"radio_button_checked", 0xE837};
inline constexpr engine::MaterialGlyph kRadioButtonUnchecked{"radio_button_unchecked", 0xE836};
inline constexpr engine::MaterialGlyph kRecordVoiceOver{"record_voice_over", 0xE91F};
inline constexpr engine::MaterialGlyph kRefresh{"refresh", 0xE5D5};
// This is the minus in a filled circle, "remove_circle", and not the font's bare minus, "remove".
inline constexpr engine::MaterialGlyph kRemove{"remove_circle", 0xE15C};
inline constexpr engine::MaterialGlyph kReplay10{"replay_10", 0xE059};
inline constexpr engine::MaterialGlyph kReplay30{"replay_30", 0xE05A};
inline constexpr engine::MaterialGlyph kRewind{"fast_rewind", 0xE020};
inline constexpr engine::MaterialGlyph kSearch{"search", 0xE8B6};
inline constexpr engine::MaterialGlyph kSearchOff{"search_off", 0xEA76};
inline constexpr engine::MaterialGlyph kSettings{"settings", 0xE8B8};
inline constexpr engine::MaterialGlyph kSort{"sort", 0xE164};
inline constexpr engine::MaterialGlyph kSpeed{"speed", 0xE9E4};
inline constexpr engine::MaterialGlyph kSubtitles{"subtitles", 0xE048};
// Far from its counterpart, 0xEF72 against 0xE048, unlike kTimer and kTimerOff, which are
// neighbours. An "off" code has to be looked up, not worked out.
inline constexpr engine::MaterialGlyph kSubtitlesOff{"subtitles_off", 0xEF72};
inline constexpr engine::MaterialGlyph kSwap{"swap_horiz", 0xE8D4};
inline constexpr engine::MaterialGlyph kSwapVert{"swap_vert", 0xE8D5};
inline constexpr engine::MaterialGlyph kThumbDown{"thumb_down", 0xE8DB};
// The outlined thumb, counterpart of the filled kThumbDown; the pair that points up is built
// alike.
inline constexpr engine::MaterialGlyph kThumbDownOffAlt{"thumb_down_off_alt", 0xE9F2};
inline constexpr engine::MaterialGlyph kThumbUp{"thumb_up", 0xE8DC};
inline constexpr engine::MaterialGlyph kThumbUpOffAlt{"thumb_up_off_alt", 0xE9F3};
inline constexpr engine::MaterialGlyph kTimer{"timer", 0xE425};
inline constexpr engine::MaterialGlyph kTimerOff{"timer_off", 0xE426};
inline constexpr engine::MaterialGlyph kTune{"tune", 0xE429};
inline constexpr engine::MaterialGlyph kTv{"tv", 0xE333};
inline constexpr engine::MaterialGlyph kVideoLibrary{"video_library", 0xE04A};
inline constexpr engine::MaterialGlyph kViewModule{"view_module", 0xE8F0};
// The codes do not follow loudness: down is 0xE04D, off 0xE04F and up 0xE050.
inline constexpr engine::MaterialGlyph kVolumeDown{"volume_down", 0xE04D};
inline constexpr engine::MaterialGlyph kVolumeOff{"volume_off", 0xE04F};
inline constexpr engine::MaterialGlyph kVolumeUp{"volume_up", 0xE050};
inline constexpr engine::MaterialGlyph kWarning{"warning", 0xE002};
inline constexpr engine::MaterialGlyph kWifiOff{"wifi_off", 0xE648};

}  // namespace valdora::widgets::icons
