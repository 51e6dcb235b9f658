// A multi-view slot's player on libmpv: the libmpv player with the slot's events and state, and
// a count of the slot players whose libmpv instance is not yet destroyed.
#pragma once

#include <gtkmm.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/multiview/slot_player.h"
#include "app/widgets/mpv_player.h"

namespace valdora::multiview {

class MpvSlotPlayer : public SlotPlayer {
public:
    // Throws when libmpv cannot create a player.
    explicit MpvSlotPlayer(const widgets::MpvPlayer::Options& extra);
    ~MpvSlotPlayer() override;
    MpvSlotPlayer(const MpvSlotPlayer&) = delete;
    MpvSlotPlayer& operator=(const MpvSlotPlayer&) = delete;

    // Slot players created and not yet destroyed (their libmpv instance still exists).
    static int instances();

    bool setOption(const std::string& name, const std::string& value) override;
    void initialize() override;
    bool setProperty(const std::string& name, const std::string& value) override;
    bool setPropertyList(const std::string& name, const std::vector<std::string>& items) override;
    void command(const std::vector<std::string>& args) override;
    void setVolume(double volume) override;
    void bindVideo(const media::VideoControllerConfig& config) override;
    double position() const override;
    double duration() const override;
    double volume() const override;
    platform::Task<std::string> propertyText(std::string name) override;
    platform::Task<void> stop() override;
    platform::Task<void> release() override;

    SlotPlayerState slotState() const override;
    SubscriptionId subscribe(SlotEvent event, Handler handler) override;
    platform::Task<void> unsubscribe(SubscriptionId id) override;

    // The video view once bound, else null.
    Gtk::Widget* videoView() const { return m_player->videoView(); }
    const widgets::MpvPlayerState& mpvState() const { return m_player->state(); }
    // Every observed property change (its name), for the view's own use.
    sigc::signal<void, std::string>& signalPropertyChanged() {
        return m_player->signalPropertyChanged();
    }

private:
    void emit(SlotEvent event, const std::string& text);
    void counted(bool alive);

    std::shared_ptr<widgets::MpvPlayer> m_player;
    std::map<SubscriptionId, std::pair<SlotEvent, Handler>> m_handlers;
    SubscriptionId m_nextId = 0;
    bool m_counted = false;
    sigc::connection m_errors;
    sigc::connection m_loaded;
    sigc::connection m_properties;
};

}  // namespace valdora::multiview
