/*
 * Runs GTK's native file dialogs as awaitable steps and keeps the picker that the rest of the
 * program uses. Each picking method sets up a dialog object, suspends until the user answers and
 * returns the path. The picker in use sits in one static slot that can be swapped.
 */
#include "app/profiles/ui/file_picker.h"

#include <coroutine>
#include <string>
#include <utility>

namespace valdora::profiles {

namespace {

// Shows a native file dialog titled with its action and resumes with the chosen path ("" when
// cancelled). Without a title the desktop would name the dialog after the program's id.
class FileChoice {
public:
    // Without a parent the dialog belongs to no window. The null labels give GTK's default button
    // texts.
    FileChoice(Gtk::Window* parent, GtkFileChooserAction action, const std::string& title) {
        m_dialog = gtk_file_chooser_native_new(title.c_str(), parent ? parent->gobj() : nullptr,
                                               action, nullptr, nullptr);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(m_dialog), TRUE);
    }
    // The handler goes first: if something else still holds the dialog, a late response would call
    // back into a destroyed object. The unref then drops the reference received on creation.
    ~FileChoice() {
        g_signal_handlers_disconnect_by_data(m_dialog, this);
        g_object_unref(m_dialog);
    }
    // A copy would release the same dialog twice, and the signal handler knows only the original's
    // address.
    FileChoice(const FileChoice&) = delete;
    FileChoice& operator=(const FileChoice&) = delete;

    GtkFileChooser* chooser() const { return GTK_FILE_CHOOSER(m_dialog); }

    // Never ready at once, since the answer can only come from the response signal.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        // The handle is stored and the handler connected before the dialog appears, so any
        // response finds both in place.
        m_caller = h;
        g_signal_connect(m_dialog, "response", G_CALLBACK(&FileChoice::onResponse), this);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(m_dialog));
    }
    std::string await_resume() const { return m_path; }

private:
    static void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
        auto* self = static_cast<FileChoice*>(data);
        if (response == GTK_RESPONSE_ACCEPT) {
            // Null for a file without a local path; the result then stays empty, just as after a
            // cancel.
            if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                self->m_path = path;
                g_free(path);
            }
        }
        // Resumed from an idle: the dialog finishes its own signal emission first.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer caller) -> gboolean {
                // Only the coroutine's address travels here, because resuming lets the picking
                // method finish and so destroys the FileChoice with its dialog.
                std::coroutine_handle<>::from_address(caller).resume();
                // The idle must run once only, as the handle may not be resumed again at this
                // point.
                return G_SOURCE_REMOVE;
            },
            self->m_caller.address(), nullptr);
    }

    GtkFileChooserNative* m_dialog;
    std::coroutine_handle<> m_caller;
    std::string m_path;
};

class NativeFilePicker : public FilePicker {
public:
    platform::Task<std::string> pickJsonToOpen(Gtk::Window* parent, std::string title) override {
        FileChoice choice(parent, GTK_FILE_CHOOSER_ACTION_OPEN, title);
        // A new filter has a floating reference, which the chooser takes over, so it is not
        // released here.
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, "JSON");
        // Patterns respect letter case, hence both spellings.
        gtk_file_filter_add_pattern(filter, "*.json");
        gtk_file_filter_add_pattern(filter, "*.JSON");
        gtk_file_chooser_add_filter(choice.chooser(), filter);
        std::string path = co_await choice;
        co_return path;
    }

    platform::Task<std::string> pickFileToOpen(Gtk::Window* parent, std::string title) override {
        FileChoice choice(parent, GTK_FILE_CHOOSER_ACTION_OPEN, title);
        std::string path = co_await choice;
        co_return path;
    }

    platform::Task<std::string> pickSavePath(Gtk::Window* parent, std::string suggestedName,
                                             std::string title) override {
        FileChoice choice(parent, GTK_FILE_CHOOSER_ACTION_SAVE, title);
        gtk_file_chooser_set_current_name(choice.chooser(), suggestedName.c_str());
        gtk_file_chooser_set_do_overwrite_confirmation(choice.chooser(), TRUE);
        std::string path = co_await choice;
        co_return path;
    }
};

// Created on first use and never null, because useFilePicker() puts a native picker in place of
// none.
std::unique_ptr<FilePicker>& current() {
    static std::unique_ptr<FilePicker> picker = std::make_unique<NativeFilePicker>();
    return picker;
}

}  // namespace

// The reference is good until the next useFilePicker(), which destroys the picker it replaces, so
// fetch it anew for each use.
FilePicker& filePicker() {
    return *current();
}

void useFilePicker(std::unique_ptr<FilePicker> picker) {
    current() = picker ? std::move(picker) : std::make_unique<NativeFilePicker>();
}

}  // namespace valdora::profiles
