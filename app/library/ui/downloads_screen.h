// The downloads page: the transfers running now, the incomplete downloads that can be resumed
// and the finished files, which play in the full-screen player; resume, discard, delete one or
// all, and cancel every running transfer.
#pragma once

#include <gtkmm.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/media/download_records.h"
#include "app/media/downloads_listing.h"
#include "engine/navigator.h"
#include "platform/notifier.h"

namespace valdora::library {

class DownloadsScreen : public engine::Screen {
public:
    DownloadsScreen();
    ~DownloadsScreen() override;

    void rebuild() override;

    bool loaded() const { return m_loaded; }
    const std::vector<media::DownloadEntry>& finishedEntries() const { return m_finished; }
    const std::vector<media::DownloadEntry>& resumableEntries() const { return m_resumable; }

    // The screen's operations, as its controls run them.
    platform::Task<void> _load();
    void _play(const media::DownloadEntry& entry);
    platform::Task<void> _confirmDelete(media::DownloadEntry entry);
    void _delete(const media::DownloadEntry& entry);
    platform::Task<void> _confirmDeleteAll();
    void _deleteAll();
    platform::Task<void> _discardPending(media::DownloadEntry entry);
    platform::Task<void> _resumePending(media::DownloadEntry entry);
    platform::Task<void> _confirmCancelAll(media::ActiveDownloadList running);

private:
    void buildBody();
    Gtk::Widget* buildList();
    void addRunningSection(Gtk::Box& list, const media::ActiveDownloadList& running);
    void addResumableSection(Gtk::Box& list);
    void addFinishedSection(Gtk::Box& list);
    // Names a control of the body, so that a rebuild gives the focus back to it or, when it is
    // gone, to its nearest neighbour that destroys nothing.
    Gtk::Widget* control(Gtk::Widget* widget);
    void refocus(const std::string& name, const std::vector<std::string>& before);

    Gtk::Box m_appBar{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label m_title;
    Gtk::Box m_body{Gtk::ORIENTATION_VERTICAL, 0};
    std::vector<media::DownloadEntry> m_finished;
    std::vector<media::DownloadEntry> m_resumable;
    bool m_loaded = false;
    platform::Notifier<media::ActiveDownloadList>::Connection m_listening;
    std::vector<media::ProgressNotifier::Connection> m_progressListeners;
    std::map<std::string, Gtk::Widget*> m_controls;
    std::vector<std::string> m_controlOrder;
    Gtk::Widget* m_back = nullptr;
};

}  // namespace valdora::library
