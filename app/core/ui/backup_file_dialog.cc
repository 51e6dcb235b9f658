#include "app/core/ui/backup_file_dialog.h"

#include <coroutine>
#include <string>

#include "app/core/backup_payload.h"

namespace valdora::core {

namespace {

// Shows a native file dialog and resumes with the chosen path ("" when cancelled).
class FileChoice {
public:
    explicit FileChoice(Gtk::Window* parent) {
        m_dialog = gtk_file_chooser_native_new(nullptr, parent ? parent->gobj() : nullptr,
                                               GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, "JSON");
        gtk_file_filter_add_pattern(filter, "*.json");
        gtk_file_filter_add_pattern(filter, "*.JSON");
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(m_dialog), filter);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(m_dialog), TRUE);
    }
    ~FileChoice() {
        g_signal_handlers_disconnect_by_data(m_dialog, this);
        g_object_unref(m_dialog);
    }
    FileChoice(const FileChoice&) = delete;
    FileChoice& operator=(const FileChoice&) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        m_caller = h;
        g_signal_connect(m_dialog, "response", G_CALLBACK(&FileChoice::onResponse), this);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(m_dialog));
    }
    std::string await_resume() const { return m_path; }

private:
    static void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
        auto* self = static_cast<FileChoice*>(data);
        if (response == GTK_RESPONSE_ACCEPT) {
            if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                self->m_path = path;
                g_free(path);
            }
        }
        // Resumed from an idle: the dialog finishes its own signal emission first.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer caller) -> gboolean {
                std::coroutine_handle<>::from_address(caller).resume();
                return G_SOURCE_REMOVE;
            },
            self->m_caller.address(), nullptr);
    }

    GtkFileChooserNative* m_dialog;
    std::coroutine_handle<> m_caller;
    std::string m_path;
};

}  // namespace

platform::Task<bool> _pickAndApplyBackupFile(Gtk::Window* parent) {
    FileChoice choice(parent);
    std::string path = co_await choice;
    if (path.empty()) {
        co_return false;
    }
    applyBackupFile(path);
    co_return true;
}

}  // namespace valdora::core
