// The progress bar of a transfer: the share received, or a bar that moves without a value while
// no total size is known; and the content box of a progress dialog.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "app/media/download_records.h"

namespace valdora::widgets {

class DownloadProgressBar : public Gtk::ProgressBar {
public:
    DownloadProgressBar() = default;
    ~DownloadProgressBar() override;
    void showProgress(media::DownloadProgress progress);

private:
    sigc::connection m_pulse;
};

// The content of a modal progress dialog. The kit's dialog layers close on a tap outside their
// card; this one stays open until one of its buttons is pressed. `*shown` points at the box
// while it is open, so that its opener can close it.
class ProgressDialogBox : public Gtk::Box {
public:
    explicit ProgressDialogBox(std::shared_ptr<Gtk::Widget*> shown);
    ~ProgressDialogBox() override;

protected:
    void on_hierarchy_changed(Gtk::Widget* previous) override;

private:
    std::shared_ptr<Gtk::Widget*> m_shown;
    sigc::connection m_tapGuard;
};

// Closes the progress dialog that `shown` points at, if one is open.
void closeShownProgress(const std::shared_ptr<Gtk::Widget*>& shown);

}  // namespace valdora::widgets
