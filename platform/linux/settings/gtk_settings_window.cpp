// poromeki-settings: the settings window on Linux (GTK 4, on X11 and Wayland). The same content as
// the Windows configuration dialog: the about area with its two links, the three layouts, the
// interval and step fields, the two check boxes, the monitors choice (with the note that Wayland
// shows a clock on each monitor whatever it is), OK and Cancel. The values come from the settings
// file through the shared fill logic and go back on OK through the shared read logic (with its
// messages) and the Linux settings store (a save that cannot reach the file is said so, and the
// window stays open); Cancel, Esc and the close button write nothing. Its
// texts are in the user's language: the system's own Japanese texts in a Japanese locale,
// English ones elsewhere. Its layout is the template settings_window.ui (compiled into the
// program's resources); this file holds what the window does.
//
// Below the dialog's content, a row of the Linux desktop's own: "start when idle for N minutes",
// which on OK writes or removes the idle watcher's autostart entry and starts or ends the running
// watcher (the saver beside this program, `poromeki --idle SECONDS` / `--idle-stop`), once the
// saver's `--idle SECONDS --check` has said that the watcher can run in this session (else the
// window shows the reason and writes nothing), and, where XScreenSaver is installed, a button
// that puts the saver into XScreenSaver's list (`poromeki --add-to-xscreensaver`).
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cstddef>
#include <cstdio>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_id.h"
#include "idle_autostart.h"
#include "own_program.h"
#include "runtime_file.h"
#include "settings/about_texts.h"
#include "settings/config_dialog_logic.h"
#include "settings/settings_store.h"
#include "settings_store.h"
#include "settings_window_texts.h"
#include "text_encoding.h"
#include "translation.h"

extern "C" GResource* poromeki_settings_get_resource(void);

#ifndef POROMEKI_VERSION
#define POROMEKI_VERSION "0.5.1"
#endif

namespace poromeki {
namespace {

// The about area's addresses, those of the Windows program's string table.
constexpr const char* kHomePage = POROMEKI_ABOUT_HOME_PAGE;
constexpr const char* kMailAddress = POROMEKI_ABOUT_MAIL_ADDRESS;

std::string ToUtf8(const char* cp932) {
  return ConvertTextLossy(cp932, "UTF-8", "CP932");
}

// A system text in the user's language (UTF-8).
const char* T(const SystemText& text) {
  return Tr(text.english);
}

// A message of the shared rules (code page 932 Japanese) in the user's language.
std::string MessageText(const char* cp932) {
  const SystemText* text = FindSystemText(cp932);
  return text != nullptr ? T(*text) : ToUtf8(cp932);
}

}  // namespace
}  // namespace poromeki

// The window of the template: a GtkWindow whose widgets the code reaches by their ids.
struct PoromekiSettingsWindow {
  GtkWindow parent;
  GtkWidget* icon;
  GtkWidget* version;
  GtkWidget* homeLink;
  GtkWidget* mailLink;
  GtkWidget* layout12Hour;
  GtkWidget* layout24Hour;
  GtkWidget* layout24HourHM;
  GtkWidget* interval;
  GtkWidget* step;
  GtkWidget* bgm;
  GtkWidget* fire;
  GtkWidget* monitorsOneAcross;
  GtkWidget* monitorsEach;
  GtkWidget* monitorsMainOnly;
  GtkWidget* ok;
  GtkWidget* cancel;
  GtkWidget* idle;
  GtkWidget* idleMinutes;
  GtkWidget* idleUnit;
  GtkWidget* addToXscreensaver;
};
struct PoromekiSettingsWindowClass {
  GtkWindowClass parent;
};

G_DEFINE_TYPE(PoromekiSettingsWindow, poromeki_settings_window, GTK_TYPE_WINDOW)

static void poromeki_settings_window_init(PoromekiSettingsWindow* window) {
  gtk_widget_init_template(GTK_WIDGET(window));
}

static void poromeki_settings_window_dispose(GObject* object) {
  gtk_widget_dispose_template(GTK_WIDGET(object), poromeki_settings_window_get_type());
  G_OBJECT_CLASS(poromeki_settings_window_parent_class)->dispose(object);
}

static void poromeki_settings_window_class_init(PoromekiSettingsWindowClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = poromeki_settings_window_dispose;
  GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
  gtk_widget_class_set_template_from_resource(widgetClass, "/poromeki/settings_window.ui");
  const struct {
    const char* id;
    size_t offset;
  } children[] = {
      {"icon", offsetof(PoromekiSettingsWindow, icon)},
      {"version", offsetof(PoromekiSettingsWindow, version)},
      {"home_link", offsetof(PoromekiSettingsWindow, homeLink)},
      {"mail_link", offsetof(PoromekiSettingsWindow, mailLink)},
      {"layout_12_hour", offsetof(PoromekiSettingsWindow, layout12Hour)},
      {"layout_24_hour", offsetof(PoromekiSettingsWindow, layout24Hour)},
      {"layout_24_hour_hm", offsetof(PoromekiSettingsWindow, layout24HourHM)},
      {"interval", offsetof(PoromekiSettingsWindow, interval)},
      {"step", offsetof(PoromekiSettingsWindow, step)},
      {"bgm", offsetof(PoromekiSettingsWindow, bgm)},
      {"fire", offsetof(PoromekiSettingsWindow, fire)},
      {"monitors_one_across", offsetof(PoromekiSettingsWindow, monitorsOneAcross)},
      {"monitors_each", offsetof(PoromekiSettingsWindow, monitorsEach)},
      {"monitors_main_only", offsetof(PoromekiSettingsWindow, monitorsMainOnly)},
      {"ok", offsetof(PoromekiSettingsWindow, ok)},
      {"cancel", offsetof(PoromekiSettingsWindow, cancel)},
      {"idle", offsetof(PoromekiSettingsWindow, idle)},
      {"idle_minutes", offsetof(PoromekiSettingsWindow, idleMinutes)},
      {"idle_unit", offsetof(PoromekiSettingsWindow, idleUnit)},
      {"add_to_xscreensaver", offsetof(PoromekiSettingsWindow, addToXscreensaver)},
  };
  for (const auto& child : children) {
    gtk_widget_class_bind_template_child_full(widgetClass, child.id, FALSE,
                                              static_cast<gssize>(child.offset));
  }
}

namespace poromeki {
namespace {

// The window's widgets and what it is editing.
struct SettingsWindow {
  GtkWidget* window = nullptr;
  GtkWidget* ok = nullptr;
  GtkWidget* cancel = nullptr;
  GtkWidget* layouts[3] = {};
  GtkWidget* interval = nullptr;
  GtkWidget* step = nullptr;
  GtkWidget* bgm = nullptr;
  GtkWidget* fire = nullptr;
  // The monitors choice, in the order of MonitorChoice's values 1, 2 and 3.
  GtkWidget* monitors[3] = {};
  GtkWidget* idle = nullptr;               // the row's check box
  GtkWidget* idleMinutes = nullptr;        // and its minutes
  GtkWidget* idleUnit = nullptr;           // "minute" or "minutes" after them
  GtkWidget* addToXscreensaver = nullptr;  // where XScreenSaver is installed
  std::string saver;                       // the saver program, or empty
  std::string autostartPath;
  bool idleWasOn = false;  // the autostart entry ran the watcher when the window opened
  ClockSettings settings;
  int32_t loadedMonitors = MonitorsUnset;  // the monitors choice as the file held it
  std::string path;
  GMainLoop* loop = nullptr;
  bool confirmed = false;
  bool done = false;
};

// Where an entry's text lives (its inner text widget), which is where insertions are seen.
GtkEditable* TextOf(GtkWidget* field) {
  GtkEditable* delegate = gtk_editable_get_delegate(GTK_EDITABLE(field));
  return delegate != nullptr ? delegate : GTK_EDITABLE(field);
}

// Typing and pasting into a number field keep only the digits; text set by the program (such as
// a negative number from the file) is shown as it is.
void KeepDigits(GtkEditable* editable, const char* text, int length, int* position, gpointer) {
  std::string digits;
  const size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  for (size_t i = 0; i < size; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits += text[i];
    }
  }
  if (digits.size() == size) {
    return;
  }
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(KeepDigits), nullptr);
  gtk_editable_insert_text(editable, digits.c_str(), static_cast<int>(digits.size()), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(KeepDigits), nullptr);
  g_signal_stop_emission_by_name(editable, "insert-text");
}

// A modal message owned by the window, waited for in a loop of its own as a message box is.
// A warning has the caption a message box without one of its own gets; a notice has the
// program's name.
void RunMessage(GtkWindow* owner, const std::string& text, bool warning = true) {
  std::fprintf(stderr, "poromeki-settings: %s\n", text.c_str());  // also for a terminal's user
  GtkWidget* message = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL,
                                              warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO,
                                              GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(message), warning ? T(kTextMessageCaption) : T(kTextName));
  g_object_ref(message);  // kept until the handlers are gone, however it was closed
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const gulong answered =
      g_signal_connect_swapped(message, "response", G_CALLBACK(g_main_loop_quit), loop);
  const gulong gone =
      g_signal_connect_swapped(message, "destroy", G_CALLBACK(g_main_loop_quit), loop);
  gtk_window_present(GTK_WINDOW(message));
  g_main_loop_run(loop);
  g_signal_handler_disconnect(message, answered);
  g_signal_handler_disconnect(message, gone);
  gtk_window_destroy(GTK_WINDOW(message));
  g_object_unref(message);
  g_main_loop_unref(loop);
}

// The window's controls as the shared settings code sees them (code page 932 texts).
class GtkSettingsControls : public SettingsControls {
 public:
  explicit GtkSettingsControls(SettingsWindow& w) : w_(w) {}

  void SetChecked(int32_t id, bool checked) override {
    if (GtkWidget* button = Button(id)) {
      gtk_check_button_set_active(GTK_CHECK_BUTTON(button), checked);
    }
  }
  bool IsChecked(int32_t id) override {
    GtkWidget* button = Button(id);
    return button != nullptr && gtk_check_button_get_active(GTK_CHECK_BUTTON(button));
  }
  void SetText(int32_t id, const char* text) override {
    if (GtkWidget* field = Field(id)) {
      GtkEditable* inner = TextOf(field);
      g_signal_handlers_block_by_func(inner, reinterpret_cast<gpointer>(KeepDigits), nullptr);
      gtk_editable_set_text(GTK_EDITABLE(field), ToUtf8(text).c_str());
      g_signal_handlers_unblock_by_func(inner, reinterpret_cast<gpointer>(KeepDigits), nullptr);
    }
  }
  void GetText(int32_t id, char* buffer, size_t size) override {
    if (size == 0) {
      return;
    }
    buffer[0] = '\0';
    if (GtkWidget* field = Field(id)) {
      const std::string text =
          ConvertTextLossy(gtk_editable_get_text(GTK_EDITABLE(field)), "CP932", "UTF-8");
      std::snprintf(buffer, size, "%s", text.c_str());
    }
  }
  void ShowMessage(const char* text) override {
    RunMessage(GTK_WINDOW(w_.window), MessageText(text));
  }
  // The width in pixels of the monitor the window is on (or the first one).
  int32_t DesktopWidth() override {
    GdkDisplay* display = gtk_widget_get_display(w_.window);
    GdkMonitor* monitor = nullptr;
    if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w_.window))) {
      monitor = gdk_display_get_monitor_at_surface(display, surface);
    }
    GListModel* monitors = gdk_display_get_monitors(display);
    if (monitor == nullptr && g_list_model_get_n_items(monitors) > 0) {
      monitor = GDK_MONITOR(g_list_model_get_item(monitors, 0));
      g_object_unref(monitor);  // the list keeps it
    }
    if (monitor == nullptr) {
      return 0;
    }
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    return area.width * gdk_monitor_get_scale_factor(monitor);
  }

 private:
  GtkWidget* Button(int32_t id) {
    switch (id) {
      case kIdLayout12Hour:
        return w_.layouts[0];
      case kIdLayout24Hour:
        return w_.layouts[1];
      case kIdLayout24HourHM:
        return w_.layouts[2];
      case kIdBgmCheck:
        return w_.bgm;
      case kIdFireCheck:
        return w_.fire;
      default:
        return nullptr;
    }
  }
  GtkWidget* Field(int32_t id) {
    return id == kIdIntervalField ? w_.interval : id == kIdStepField ? w_.step : nullptr;
  }

  SettingsWindow& w_;
};

// A message with one or two strings put into the translated format.
std::string Format(const char* format, const std::string& a, const std::string& b = "") {
  char* text = g_strdup_printf(format, a.c_str(), b.c_str());
  std::string result = text;
  g_free(text);
  return result;
}

// The saver beside this program (the build tree), or in ../xscreensaver/ (installed, the
// settings window being <libexec>/poromeki/poromeki-settings); empty when there is none.
std::string FindSaver() {
  const std::string directory = poromeki::OwnProgramDirectory();
  if (directory.empty()) {
    return "";
  }
  for (const char* place : {"poromeki", "../xscreensaver/poromeki"}) {
    char resolved[PATH_MAX];
    if (realpath((directory + place).c_str(), resolved) != nullptr && access(resolved, X_OK) == 0) {
      return resolved;
    }
  }
  return "";
}

// Runs the saver with one option and waits for it; false when it could not be run or ended with
// an error, said in a message when `report`, else in *output. Its output (stdout, then stderr,
// trimmed) goes to *output.
bool RunSaver(SettingsWindow& w, const char* option, std::string* output, bool report = true) {
  auto fail = [&](const std::string& text) {
    if (report) {
      RunMessage(GTK_WINDOW(w.window), text);
    } else if (output != nullptr) {
      *output = text;
    }
    return false;
  };
  if (w.saver.empty()) {
    return fail(Tr("The saver poromeki is not beside the settings window."));
  }
  std::string program = w.saver;
  std::string arg = option;
  char* argv[] = {program.data(), arg.data(), nullptr};
  char* out = nullptr;
  char* err = nullptr;
  int status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &status,
                    &error)) {
    const std::string text = Format(Tr("Cannot run %s: %s"), w.saver, error->message);
    g_error_free(error);
    return fail(text);
  }
  std::string text = std::string(out != nullptr ? out : "") + (err != nullptr ? err : "");
  g_free(out);
  g_free(err);
  g_strstrip(text.data());
  text.resize(std::strlen(text.c_str()));
  if (output != nullptr) {
    *output = text;
  }
  const bool ok = g_spawn_check_wait_status(status, nullptr);
  if (!ok && report) {
    RunMessage(GTK_WINDOW(w.window), Format(Tr("poromeki %s failed: %s"), option, text));
  }
  return ok;
}

// How a run of the saver that the window waited for went: `ran` when it started and ended by
// itself, then `ok` when with status 0, and its output (stdout and stderr together, trimmed);
// when it did not run, `output` is the message that says why.
struct SaverResult {
  bool ran = false;
  bool ok = false;
  std::string output;
};

// A saver run that has not answered in this time is ended.
constexpr guint kSaverRunSeconds = 30;

struct SaverRun {
  SettingsWindow& w;
  std::string command;  // as messages name it: the options
  std::function<void(const SaverResult&)> done;
  GSubprocess* process = nullptr;
  guint timeout = 0;
  bool timedOut = false;
};

gboolean OnSaverRunTimeout(gpointer data) {
  SaverRun& run = *static_cast<SaverRun*>(data);
  run.timeout = 0;
  run.timedOut = true;
  g_subprocess_force_exit(run.process);
  return G_SOURCE_REMOVE;
}

void OnSaverRunDone(GObject*, GAsyncResult* asyncResult, gpointer data) {
  SaverRun* run = static_cast<SaverRun*>(data);
  if (run->timeout != 0) {
    g_source_remove(run->timeout);
  }
  GBytes* out = nullptr;
  GError* error = nullptr;
  SaverResult result;
  if (!g_subprocess_communicate_finish(run->process, asyncResult, &out, nullptr, &error)) {
    result.output = Format(Tr("Cannot run %s: %s"), run->w.saver, error->message);
    g_error_free(error);
  } else if (run->timedOut) {
    result.output = Format(Tr("poromeki %s did not answer"), run->command);
  } else {
    result.ran = true;
    result.ok = g_subprocess_get_successful(run->process);
    gsize size = 0;
    const char* bytes =
        out != nullptr ? static_cast<const char*>(g_bytes_get_data(out, &size)) : nullptr;
    char* text = g_utf8_make_valid(bytes != nullptr ? bytes : "", static_cast<gssize>(size));
    result.output = g_strstrip(text);
    g_free(text);
  }
  if (out != nullptr) {
    g_bytes_unref(out);
  }
  g_object_unref(run->process);
  const std::function<void(const SaverResult&)> done = std::move(run->done);
  delete run;
  done(result);
}

// Runs the saver with these options and calls `done` once it has ended, the window's loop running
// meanwhile (so the window is drawn and answers while the saver takes its time).
void RunSaverAsync(SettingsWindow& w, const std::vector<std::string>& options,
                   std::function<void(const SaverResult&)> done) {
  std::vector<const char*> argv = {w.saver.c_str()};
  std::string command;
  for (const std::string& option : options) {
    argv.push_back(option.c_str());
    command += (command.empty() ? "" : " ") + option;
  }
  argv.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* process =
      g_subprocess_newv(argv.data(),
                        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                      G_SUBPROCESS_FLAGS_STDERR_MERGE),
                        &error);
  if (process == nullptr) {
    SaverResult result;
    result.output = Format(Tr("Cannot run %s: %s"), w.saver, error->message);
    g_error_free(error);
    done(result);
    return;
  }
  auto* run = new SaverRun{w, command, std::move(done), process};
  run->timeout = g_timeout_add_seconds(kSaverRunSeconds, OnSaverRunTimeout, run);
  g_subprocess_communicate_async(process, nullptr, nullptr, OnSaverRunDone, run);
}

// The reason in the saver's message ("poromeki: --idle: REASON"): its line (the first one where
// none is the saver's, a library's warning coming first), without the program's and the option's
// names.
std::string ReasonOf(const std::string& output) {
  std::string reason = output.substr(0, output.find('\n'));
  for (size_t at = 0; at < output.size();) {
    const size_t end = std::min(output.find('\n', at), output.size());
    if (output.compare(at, 10, "poromeki: ") == 0) {
      reason = output.substr(at, end - at);
      break;
    }
    at = end + 1;
  }
  for (const char* prefix : {"poromeki: ", "--idle: "}) {
    if (reason.rfind(prefix, 0) == 0) {
      reason.erase(0, std::strlen(prefix));
    }
  }
  return reason;
}

// A path as a message shows it: control characters written as \n, \t or \xHH, and what is not
// UTF-8 replaced.
std::string Printable(const std::string& path) {
  std::string text;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  char* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  text = valid;
  g_free(valid);
  return text;
}

// Why the saver's path cannot go into the autostart entry, or empty.
std::string PathRefusal(const std::string& saver) {
  switch (AutostartPathFaultOf(saver)) {
    case AutostartPathFault::kNone:
      return "";
    case AutostartPathFault::kControlCharacter:
      return Format(Tr("The saver's path holds a line break or another control character, which "
                       "an autostart entry cannot carry: %s"),
                    Printable(saver));
    case AutostartPathFault::kNotUtf8:
      return Format(Tr("The saver's path is not UTF-8, which an autostart entry needs: %s"),
                    Printable(saver));
    case AutostartPathFault::kNotAbsolute:
      break;
  }
  return Format(Tr("The saver's path is not an absolute path: %s"), Printable(saver));
}

// The watcher in a session of its own, so that it outlives this program.
void DetachChild(gpointer) {
  setsid();
}

// The autostart entry written and the watcher (re)started: a watcher already running is replaced
// by the new one.
void StartWatcher(SettingsWindow& w, int seconds) {
  GtkWindow* owner = GTK_WINDOW(w.window);
  const std::optional<std::string> entry = IdleAutostartEntry(w.saver, seconds);
  if (!entry) {
    RunMessage(owner, PathRefusal(w.saver));
    return;
  }
  GError* error = nullptr;
  char* directory = g_path_get_dirname(w.autostartPath.c_str());
  MakeDirectories(directory, 0700);  // a failure fails the write below, which says why
  g_free(directory);
  if (!g_file_set_contents(w.autostartPath.c_str(), entry->data(),
                           static_cast<gssize>(entry->size()), &error)) {
    RunMessage(owner, Format(Tr("Cannot write %s: %s"), w.autostartPath, error->message));
    g_error_free(error);
    return;
  }
  // The watcher keeps this program's stderr for its messages.
  std::string program = w.saver;
  std::string option = "--idle";
  std::string number = std::to_string(seconds);
  char* argv[] = {program.data(), option.data(), number.data(), nullptr};
  const auto flags =
      static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL);
  if (!g_spawn_async(nullptr, argv, nullptr, flags, DetachChild, nullptr, nullptr, &error)) {
    RunMessage(owner, Format(Tr("Cannot run %s: %s"), w.saver, error->message));
    g_error_free(error);
  }
}

// OK on the idle row: when the row is on, and the saver's watcher can run in this session (the
// saver's --check says so, else its reason is shown and nothing is written), the autostart entry
// written and the watcher (re)started; when the row was turned off, the entry removed and the
// watcher ended. True when the window waits for the saver (and `then` is called once it has
// answered), false when there was nothing to wait for.
bool ApplyIdleRow(SettingsWindow& w, std::function<void()> then) {
  GtkWindow* owner = GTK_WINDOW(w.window);
  if (!gtk_check_button_get_active(GTK_CHECK_BUTTON(w.idle))) {
    if (!w.idleWasOn) {
      return false;
    }
    if (std::remove(w.autostartPath.c_str()) != 0 && errno != ENOENT) {
      RunMessage(owner, Format(Tr("Cannot remove %s: %s"), w.autostartPath, std::strerror(errno)));
    }
    if (w.saver.empty()) {
      RunMessage(owner, Tr("The saver poromeki is not beside the settings window."));
      return false;
    }
    // Ending the watcher takes as long as it and its saver take to go.
    RunSaverAsync(w, {"--idle-stop"}, [&w, then](const SaverResult& result) {
      if (!result.ran) {
        RunMessage(GTK_WINDOW(w.window), result.output);
      } else if (!result.ok) {
        RunMessage(GTK_WINDOW(w.window),
                   Format(Tr("poromeki %s failed: %s"), "--idle-stop", result.output));
      }
      then();
    });
    return true;
  }
  const char* text = gtk_editable_get_text(GTK_EDITABLE(w.idleMinutes));
  const long minutes = std::strlen(text) <= 5 ? std::strtol(text, nullptr, 10) : 0;
  if (minutes < kIdleMinutesMin || minutes > kIdleMinutesMax) {
    RunMessage(owner, Tr("Idle time out of range (1 to 1440 minutes)"));
    return false;
  }
  if (w.saver.empty()) {
    RunMessage(owner, Tr("The saver poromeki is not beside the settings window."));
    return false;
  }
  if (const std::string refusal = PathRefusal(w.saver); !refusal.empty()) {
    RunMessage(owner, refusal);
    return false;
  }
  const int seconds = static_cast<int>(minutes * 60);
  RunSaverAsync(w, {"--idle", std::to_string(seconds), "--check"},
                [&w, seconds, then](const SaverResult& result) {
                  if (!result.ran) {
                    RunMessage(GTK_WINDOW(w.window), result.output);
                  } else if (!result.ok) {
                    RunMessage(GTK_WINDOW(w.window),
                               Format(Tr("The idle watcher cannot run in this session: %s"),
                                      ReasonOf(result.output)));
                  } else {
                    StartWatcher(w, seconds);
                  }
                  then();
                });
  return true;
}

// The XScreenSaver button: the saver adds itself to the user's list and says how it went.
void OnAddToXscreensaver(GtkButton*, gpointer data) {
  SettingsWindow& w = *static_cast<SettingsWindow*>(data);
  std::string output;
  if (RunSaver(w, "--add-to-xscreensaver", &output, false)) {
    RunMessage(GTK_WINDOW(w.window), Tr("Poromeki is in XScreenSaver's list."), false);
  } else {
    RunMessage(GTK_WINDOW(w.window),
               Format(Tr("Poromeki could not be added to XScreenSaver's list: %s"), output));
  }
}

void Finish(SettingsWindow& w, bool confirmed) {
  if (w.done) {
    return;
  }
  w.done = true;
  w.confirmed = confirmed;
  if (confirmed) {
    GtkSettingsControls controls(w);
    ReadSettingsControls(w.settings, controls);
    // Chosen against what the file held (not what an OK whose save failed made of it).
    w.settings.monitors = w.loadedMonitors;
    for (int i = 0; i < 3; ++i) {
      if (gtk_check_button_get_active(GTK_CHECK_BUTTON(w.monitors[i])))
        ChooseMonitors(w.settings, static_cast<MonitorChoice>(MonitorsOneAcross + i),
                       kLinuxMonitorsDefault);
    }
    FileProfileStore store(w.path);
    SaveSettings(w.settings, store);
    // A save that did not reach the file is said so, and the window stays: the user may put the
    // file right and press OK again, or cancel.
    if (store.SaveFailed()) {
      RunMessage(GTK_WINDOW(w.window), T(kTextSaveFailedMessage));
      w.done = false;
      return;
    }
    if (ApplyIdleRow(w, [&w] { g_main_loop_quit(w.loop); })) {
      // Drawn as waiting, and taking no more input, until the saver has answered.
      gtk_widget_set_sensitive(gtk_window_get_child(GTK_WINDOW(w.window)), FALSE);
      return;
    }
  }
  g_main_loop_quit(w.loop);
}

void OnOk(GtkButton*, gpointer data) {
  Finish(*static_cast<SettingsWindow*>(data), true);
}

void OnCancel(GtkButton*, gpointer data) {
  Finish(*static_cast<SettingsWindow*>(data), false);
}

gboolean OnCloseRequest(GtkWindow*, gpointer data) {
  Finish(*static_cast<SettingsWindow*>(data), false);
  return TRUE;  // the window goes when the program ends
}

bool FocusIn(GtkWidget* focus, GtkWidget* widget) {
  return focus != nullptr && widget != nullptr &&
         (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

// The checked one of a group of radio buttons (the first where none is).
GtkWidget* Checked(GtkWidget* const (&group)[3]) {
  for (GtkWidget* button : group) {
    if (gtk_check_button_get_active(GTK_CHECK_BUTTON(button)))
      return button;
  }
  return group[0];
}

bool FocusInGroup(GtkWidget* focus, GtkWidget* const (&group)[3]) {
  return std::any_of(std::begin(group), std::end(group),
                     [focus](GtkWidget* button) { return FocusIn(focus, button); });
}

// Where Tab (or Shift+Tab) goes from the focus, where that is not the toolkit's order: the
// settings (a group of radio buttons at its checked one), then the row below them, then OK and
// Cancel, and round to the settings again.
GtkWidget* NextFocus(SettingsWindow& w, GtkWidget* focus, bool back) {
  GtkWidget* rowLast = w.addToXscreensaver != nullptr ? w.addToXscreensaver : w.idleMinutes;
  if (!back) {
    if (FocusIn(focus, w.fire))
      return Checked(w.monitors);
    if (FocusInGroup(focus, w.monitors))
      return w.idle;
    if (FocusIn(focus, rowLast))
      return w.ok;
    if (FocusIn(focus, w.cancel))
      return Checked(w.layouts);
    return nullptr;
  }
  if (FocusIn(focus, w.ok))
    return rowLast;
  if (FocusIn(focus, w.idle))
    return Checked(w.monitors);
  if (FocusInGroup(focus, w.monitors))
    return w.fire;
  if (FocusInGroup(focus, w.layouts))
    return w.cancel;
  return nullptr;
}

// Return presses OK wherever the focus is, except on Cancel, the links and the XScreenSaver
// button, which take it themselves; Esc cancels.
gboolean OnKey(GtkEventControllerKey*, guint key, guint, GdkModifierType state, gpointer data) {
  SettingsWindow& w = *static_cast<SettingsWindow*>(data);
  if (key == GDK_KEY_Escape) {
    Finish(w, false);
    return TRUE;
  }
  if (key == GDK_KEY_Tab || key == GDK_KEY_KP_Tab || key == GDK_KEY_ISO_Left_Tab) {
    const bool back = key == GDK_KEY_ISO_Left_Tab || (state & GDK_SHIFT_MASK) != 0;
    if (GtkWidget* next = NextFocus(w, gtk_root_get_focus(GTK_ROOT(w.window)), back)) {
      gtk_widget_grab_focus(next);
      return TRUE;
    }
    return FALSE;
  }
  if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter) {
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(w.window));
    if (focus != nullptr &&
        (focus == w.cancel || GTK_IS_LINK_BUTTON(focus) || focus == w.addToXscreensaver)) {
      return FALSE;
    }
    Finish(w, true);
    return TRUE;
  }
  return FALSE;
}

// A link of the template showing its text, opened through the desktop's handler for its address.
void ShowLink(GtkWidget* link, const char* shown, LinkKind kind) {
  char target[kMailTargetSize];
  MakeLinkTarget(kind, shown, target, sizeof target);
  gtk_link_button_set_uri(GTK_LINK_BUTTON(link), target);
  gtk_button_set_label(GTK_BUTTON(link), shown);
}

// A picture compiled into the program, or null (with a warning) when it cannot be decoded.
GdkTexture* ResourceTexture(const char* name) {
  GError* error = nullptr;
  GBytes* bytes = g_resources_lookup_data(name, G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  GdkTexture* texture = bytes != nullptr ? gdk_texture_new_from_bytes(bytes, &error) : nullptr;
  if (bytes != nullptr) {
    g_bytes_unref(bytes);
  }
  if (error != nullptr) {
    g_warning("%s: %s", name, error->message);
    g_error_free(error);
  }
  return texture;
}

// The unit after the row's minutes in the plural form their number takes.
void OnIdleMinutesChanged(GtkEditable* field, gpointer data) {
  SettingsWindow& w = *static_cast<SettingsWindow*>(data);
  const char* text = gtk_editable_get_text(field);
  const unsigned long minutes = std::strlen(text) <= 5 ? std::strtoul(text, nullptr, 10) : 0;
  // TRANSLATORS: the text after the minutes of "start when idle for N minutes".
  gtk_label_set_text(GTK_LABEL(w.idleUnit), TrN("minute", "minutes", minutes));
}

// The monitors choice in force (the record's, or the Linux default where the file has none).
void FillMonitors(SettingsWindow& w) {
  const MonitorChoice choice = EffectiveMonitors(w.settings, kLinuxMonitorsDefault);
  gtk_check_button_set_active(GTK_CHECK_BUTTON(w.monitors[choice - MonitorsOneAcross]), TRUE);
}

// The idle row as the autostart entry has it: on with its minutes, or off with the default.
void FillIdleRow(SettingsWindow& w) {
  char* text = nullptr;
  gsize size = 0;
  std::optional<int> seconds;
  if (g_file_get_contents(w.autostartPath.c_str(), &text, &size, nullptr)) {
    seconds = IdleSecondsOfEntry(std::string_view(text, size));
    g_free(text);
  }
  w.idleWasOn = seconds.has_value();
  gtk_check_button_set_active(GTK_CHECK_BUTTON(w.idle), w.idleWasOn);
  const int minutes = seconds ? IdleMinutesOfSeconds(*seconds) : kIdleMinutesDefault;
  gtk_editable_set_text(GTK_EDITABLE(w.idleMinutes), std::to_string(minutes).c_str());
}

// The window's layout is its template (settings_window.ui, in the program's resources); the code
// adds what it does.
void Build(SettingsWindow& w) {
  auto* window = static_cast<PoromekiSettingsWindow*>(
      g_object_new(poromeki_settings_window_get_type(), nullptr));
  w.window = GTK_WIDGET(window);
  w.ok = window->ok;
  w.cancel = window->cancel;
  w.layouts[0] = window->layout12Hour;
  w.layouts[1] = window->layout24Hour;
  w.layouts[2] = window->layout24HourHM;
  w.interval = window->interval;
  w.step = window->step;
  w.bgm = window->bgm;
  w.fire = window->fire;
  w.monitors[0] = window->monitorsOneAcross;
  w.monitors[1] = window->monitorsEach;
  w.monitors[2] = window->monitorsMainOnly;
  w.idle = window->idle;
  w.idleMinutes = window->idleMinutes;
  w.idleUnit = window->idleUnit;

  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      css,
      ".poromeki-link { padding: 0; min-height: 0; }"
      ".poromeki-link label { color: #0000ff; text-decoration: underline; }",
      -1);
  gtk_style_context_add_provider_for_display(gtk_widget_get_display(w.window),
                                             GTK_STYLE_PROVIDER(css),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  if (GdkTexture* texture = ResourceTexture("/poromeki/poromeki.ico")) {
    gtk_image_set_from_paintable(GTK_IMAGE(window->icon), GDK_PAINTABLE(texture));
    g_object_unref(texture);
  }
  gtk_label_set_text(GTK_LABEL(window->version), POROMEKI_VERSION);
  ShowLink(window->homeLink, kHomePage, LinkKind::HomePage);
  ShowLink(window->mailLink, kMailAddress, LinkKind::Mail);

  for (GtkWidget* field : {w.interval, w.step, w.idleMinutes}) {
    g_signal_connect(TextOf(field), "insert-text", G_CALLBACK(KeepDigits), nullptr);
  }
  g_signal_connect(w.ok, "clicked", G_CALLBACK(OnOk), &w);
  g_signal_connect(w.cancel, "clicked", G_CALLBACK(OnCancel), &w);
  g_signal_connect(w.idleMinutes, "changed", G_CALLBACK(OnIdleMinutesChanged), &w);
  OnIdleMinutesChanged(GTK_EDITABLE(w.idleMinutes), &w);
  if (char* xscreensaver = g_find_program_in_path("xscreensaver")) {
    g_free(xscreensaver);
    w.addToXscreensaver = window->addToXscreensaver;
    gtk_widget_set_visible(w.addToXscreensaver, TRUE);
    g_signal_connect(w.addToXscreensaver, "clicked", G_CALLBACK(OnAddToXscreensaver), &w);
  }

  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(OnKey), &w);
  gtk_widget_add_controller(w.window, keys);
  g_signal_connect(w.window, "close-request", G_CALLBACK(OnCloseRequest), &w);

  // The mascot cursor over the window itself; the controls keep their own.
  if (GdkTexture* cursorPicture = ResourceTexture("/poromeki/poromeki.cur")) {
    GdkCursor* cursor = gdk_cursor_new_from_texture(cursorPicture, 0, 0, nullptr);
    gtk_widget_set_cursor(w.window, cursor);
    GdkCursor* arrow = gdk_cursor_new_from_name("default", nullptr);
    for (GtkWidget* control :
         {w.ok, w.cancel, w.layouts[0], w.layouts[1], w.layouts[2], w.bgm, w.fire, w.monitors[0],
          w.monitors[1], w.monitors[2], w.idle, w.addToXscreensaver}) {
      if (control != nullptr)
        gtk_widget_set_cursor(control, arrow);
    }
    g_object_unref(arrow);
    g_object_unref(cursor);
    g_object_unref(cursorPicture);
  }
}

const char* const kUsage =
    N_("usage: poromeki-settings [--settings FILE]\n"
       "  the settings window of poromeki; OK saves the settings file, Cancel or Esc does not\n"
       "  --settings  the settings file (default: the user's own)\n");

}  // namespace
}  // namespace poromeki

// (Last: the X11 headers define names such as None.)
#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

int main(int argc, char** argv) {
  using namespace poromeki;
  InitTranslation();
  std::optional<std::string> path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--settings" || arg == "-settings") && i + 1 < argc) {
      path = argv[++i];
    } else if (arg.rfind("--settings=", 0) == 0) {
      path = arg.substr(11);
    } else if (arg == "--help" || arg == "-help" || arg == "-h") {
      std::fputs(Tr(kUsage), stdout);
      return 0;
    } else {
      std::fprintf(stderr, Tr("poromeki-settings: unknown option %s\n"), arg.c_str());
      std::fputs(Tr(kUsage), stderr);
      return 2;
    }
  }
  // The application's id names the window to the desktop: the X11 class (from the program's
  // name and class), the Wayland app id (from the application).
  g_set_prgname(kAppId);
  if (!gtk_init_check()) {
    std::fputs(Tr("poromeki-settings: cannot open the display\n"), stderr);
    return 1;
  }
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    gdk_x11_display_set_program_class(gdk_display_get_default(), kAppId);
  }
#endif
  gtk_window_set_default_icon_name(kAppId);
  // Not unique: each run edits the file it was given, and none hands over to another.
  GtkApplication* application = gtk_application_new(kAppId, G_APPLICATION_NON_UNIQUE);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
    g_warning("%s", error->message);
    g_error_free(error);
  }
  g_resources_register(poromeki_settings_get_resource());

  SettingsWindow w;
  w.path = path ? *path : DefaultSettingsPath();
  w.saver = FindSaver();
  w.autostartPath = IdleAutostartPath(g_get_user_config_dir());
  {
    FileProfileStore store(w.path);
    LoadSettings(w.settings, store);
    w.loadedMonitors = w.settings.monitors;
  }
  w.loop = g_main_loop_new(nullptr, FALSE);
  Build(w);
  gtk_window_set_application(GTK_WINDOW(w.window), application);
  GtkSettingsControls controls(w);
  FillSettingsControls(w.settings, controls);
  FillMonitors(w);
  FillIdleRow(w);
  gtk_window_present(GTK_WINDOW(w.window));
  gtk_widget_grab_focus(w.ok);
  g_main_loop_run(w.loop);
  gtk_window_destroy(GTK_WINDOW(w.window));
  g_main_loop_unref(w.loop);
  g_object_unref(application);
  return 0;
}
