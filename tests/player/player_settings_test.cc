// The player settings as the settings screen reads and writes them.
#include "app/player/player_settings.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/test_env.h"

namespace valdora::player {
namespace {

// GoogleTest builds a new fixture object for every test, so the member initializer opens a
// separate store for each one.
class PlayerSettings : public ::testing::Test {
protected:
    std::unique_ptr<platform::SettingsStore> store =
        platform::SettingsStore::open(testing::makeTempDir("player-settings") + "/settings.db");
};

// Absent keys must give usable defaults, and load() must not write them back: the store still has
// no keys afterwards. Size 32 is the first entry of the offered sizes, hence choice 0.
TEST_F(PlayerSettings, DefaultsWithNothingStored) {
    PlayerSettingsState state(*store);
    state.load();
    EXPECT_TRUE(state.hardwareAccel());
    EXPECT_TRUE(state.autoPlay());
    EXPECT_EQ(state.bufferSizeMb(), 32);
    EXPECT_EQ(state.bufferSizeChoice(), 0u);
    EXPECT_EQ(state.decoderMode(), "auto");
    EXPECT_EQ(decoderLabelKey(state.decoderMode()), "decoder_auto");
    EXPECT_FALSE(state.startChannelName());
    EXPECT_TRUE(store->keys().empty()) << "reading wrote something";
}

TEST_F(PlayerSettings, StoredValuesAndOddOnes) {
    struct Case {
        std::int64_t buffer;
        const char* decoder;
        // Position of the size among the offered ones: 128 is at 2 and 256 at 3. A stored size
        // that isn't offered, such as 48, keeps its value but has no position.
        std::optional<std::size_t> bufferChoice;
        // A decoder name that isn't known, here "vaapi", reads as "auto".
        const char* shownDecoder;
    } cases[] = {
        {128, "sw", 2u, "sw"},
        {48, "hw", std::nullopt, "hw"},
        {256, "vaapi", 3u, "auto"},
    };
    for (const auto& c : cases) {
        store->setInt("buffer_size_mb", c.buffer);
        store->setString("decoder_mode", c.decoder);
        store->setBool("hardware_accel", false);
        // An empty name is still a stored name, so the state returns "" and not an empty optional.
        store->setString("start_channel_name", "");
        PlayerSettingsState state(*store);
        state.load();
        EXPECT_EQ(state.bufferSizeMb(), c.buffer);
        EXPECT_EQ(state.bufferSizeChoice(), c.bufferChoice) << c.buffer;
        EXPECT_EQ(state.decoderMode(), c.shownDecoder);
        EXPECT_FALSE(state.hardwareAccel());
        EXPECT_EQ(state.startChannelName(), "");
    }
    EXPECT_EQ(bufferSizeText(48), "48 MB");
    EXPECT_EQ(decoderLabelKey("hw"), "decoder_hw");
    EXPECT_EQ(decoderLabelKey("sw"), "decoder_sw");
}

// The setters compare with the loaded value, defaults included, and return whether it changed.
// Setting 32 on an empty store therefore returns false and creates no key.
TEST_F(PlayerSettings, WritesOnlyWhatChanged) {
    PlayerSettingsState state(*store);
    state.load();
    EXPECT_FALSE(state.setBufferSizeMb(32));
    EXPECT_FALSE(state.setDecoderMode("auto"));
    EXPECT_FALSE(state.setHardwareAccel(true));
    EXPECT_FALSE(state.setAutoPlay(true));
    EXPECT_TRUE(store->keys().empty());

    EXPECT_TRUE(state.setBufferSizeMb(64));
    EXPECT_TRUE(state.setDecoderMode("hw"));
    EXPECT_TRUE(state.setAutoPlay(false));
    EXPECT_EQ(store->getInt("buffer_size_mb"), 64);
    EXPECT_EQ(store->getString("decoder_mode"), "hw");
    EXPECT_EQ(store->getBool("auto_play"), false);
    // hardware_accel was only ever set to the value it already had, so its key stays absent while
    // the three changed ones are stored.
    EXPECT_FALSE(store->contains("hardware_accel"));
}

TEST_F(PlayerSettings, RemovingTheStartChannelRemovesBothKeys) {
    store->setString("start_channel_url", "http://a");
    store->setString("start_channel_name", "");
    PlayerSettingsState state(*store);
    state.load();
    // This tests that a name is present, not that it has text: the stored name is empty. Without
    // the check, the test could pass with nothing to remove.
    ASSERT_TRUE(state.startChannelName());
    state.clearStartChannel();
    EXPECT_FALSE(state.startChannelName());
    EXPECT_FALSE(store->contains("start_channel_url"));
    EXPECT_FALSE(store->contains("start_channel_name"));
}

}  // namespace
}  // namespace valdora::player
