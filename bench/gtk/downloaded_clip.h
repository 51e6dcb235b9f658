// The players open a local file only from the downloads folder, so the benchmarks hand them their
// clip as a downloaded file: linked (or copied) into a downloads folder of the run's own.
#pragma once

#include <filesystem>
#include <string>

#include "app/media/download_engine.h"

namespace valdora::bench {

// Points the downloads folder under `scratch` and returns the clip's path inside it; empty when
// it cannot be put there.
inline std::string asDownloadedClip(const std::string& media, const std::string& scratch) {
    namespace fs = std::filesystem;
    media::setDownloadsDirLookup([scratch] { return scratch; });
    const fs::path folder = media::downloadFolder();
    const fs::path target = folder / fs::path(media).filename();
    std::error_code error;
    fs::create_directories(folder, error);
    fs::remove(target, error);
    fs::create_hard_link(media, target, error);
    if (error) {
        error.clear();
        fs::copy_file(media, target, error);
    }
    return error ? std::string() : target.string();
}

}  // namespace valdora::bench
