// Every value the program keeps in its settings file, with its key, type
// and default: this is the whole list. Values are read and written only
// through Settings, which openSettings() gives. The file itself (an INI file
// per user, section "Settings", every value stored as text) is
// userdata/settingsstore.h's business.
#pragma once

#include "userdata/settingsstore.h"

#include <QMap>
#include <QString>

#include <functional>

// A value stored as text; `defaultValue` is what a read gives when the value
// is missing or unreadable.
struct TextSetting {
    const char *key;
    const char *defaultValue;
};

// A value stored as a decimal integer's text; a read gives `defaultValue`
// when the value is missing or its text is not such an integer.
struct IntegerSetting {
    const char *key;
    int defaultValue;
};

// Plain strings and numbers only: the update check's worker reads these and
// may still run while the program's statics are destroyed at exit.
namespace Setting {
// The board size of the last Start Game. 0 means none remembered; a count
// outside 2 to 10 is ignored when read (userdata/rememberedchoices.h).
inline constexpr IntegerSetting Columns {"Columns", 0};
inline constexpr IntegerSetting Rows {"Rows", 0};
// The folder of the last picture chosen, as an absolute path; empty: none.
inline constexpr TextSetting PictureFolder {"PictureFolder", ""};
// The main window's client size when the player last quit, in pixels; 0
// means none remembered. It opens at that size again, as far as the screen
// allows (app/windowfit.h).
inline constexpr IntegerSetting WindowWidth {"WindowWidth", 0};
inline constexpr IntegerSetting WindowHeight {"WindowHeight", 0};
// How a picture that is not square goes on the board: 0 stretched over it,
// anything else by a square part the player chooses.
inline constexpr IntegerSetting SquarePart {"SquarePart", 0};
// Whether every tile shows the number of its home: 0 no, anything else yes.
inline constexpr IntegerSetting TileNumbers {"TileNumbers", 0};
// The language chosen in the language window ("German"); empty: none
// chosen, the desktop's preferred language is taken.
inline constexpr TextSetting Language {"Language", ""};

// Whether Start Game, a new picture, a drop or a paste ask before they end a
// game that has moves: 0 never (the player chose "Don't ask again"),
// anything else yes.
inline constexpr IntegerSetting AskBeforeAbandoning {"AskBeforeAbandoning", 1};

// How long a glide takes, in milliseconds: 1000 (Normal) or 250 (Quick).
// Any other value reads as Normal (userdata/rememberedchoices.h).
inline constexpr IntegerSetting GlideMilliseconds {"GlideMilliseconds", 1000};

// The kind of game Start Game deals: "swap", "slide" or "shift" (see
// game/gamekind.h); any other text reads as swap.
inline constexpr TextSetting GameKindSetting {"GameKind", "swap"};
// Whether Swap deals its tiles turned too (Game > Turned Tiles): 0 no,
// anything else yes.
inline constexpr IntegerSetting TurnedTiles {"TurnedTiles", 0};

// Whether the update notice may show: 0 off, anything else on.
inline constexpr IntegerSetting ShowUpdate {"ShowUpdate", 1};
// Runs of the installed version, counted by the update check.
inline constexpr IntegerSetting HowMany {"HowMany", 0};
// The version HowMany counts; another version starts the count again.
inline constexpr TextSetting InstalledVersion {"InstalledVersion", ""};
// The day of the last valid reply, in the user's short date format (compared
// as text, never parsed), and how many valid replies came that day.
inline constexpr TextSetting LastUpdateCheck {"LastUpdateCheck", ""};
inline constexpr IntegerSetting LastUpdateCheckCount {"LastUpdateCheckCount", 0};
// The newest version and its download address (scrambled, see
// online/scrambledaddress.h) as the last valid reply named them.
inline constexpr TextSetting CurrentVersion {"CurrentVersion", ""};
inline constexpr TextSetting CurrentURL {"CurrentURL", ""};
} // namespace Setting

// This program's settings file: appSettingsPath() of appIdentity().title.
// Empty when the user has no configuration folder. Call it on the GUI
// thread; a worker thread is handed the path.
QString programSettingsPath();

// One settings file, opened for a few reads and writes. Holds no open
// handle: every call goes to the file, so several may be used side by side,
// on different threads too.
class Settings {
public:
    const QString &fileName() const { return m_store.fileName(); }

    // Throw DecodeError when the stored value is not plain text (the file
    // holds a list or a typed value there).
    QString read(TextSetting setting) const;
    int read(IntegerSetting setting) const;

    // Write the value and flush the file; throw OsError when it could not be
    // written (the file stays as it was).
    void write(TextSetting setting, const QString &value);
    void write(IntegerSetting setting, int value);
    // Several values at once (key to text), in one write of the file.
    void write(const QMap<QString, QString> &values);

private:
    friend Settings openSettings(const QString &path);
    explicit Settings(IniSettingsStore store);

    IniSettingsStore m_store;
};

// The one way to open the settings: the file at `path`, this program's own
// unless a worker thread passes the path it was handed, with its folder
// created when missing. Nobody keeps it open: each user opens its own when it
// needs it. Throws OsError when `path` is empty or the folder cannot be made.
Settings openSettings(const QString &path = programSettingsPath());

// Called on the GUI thread with why a change could not be stored.
using SettingFailed = std::function<void(const QString &why)>;

// Writes `values` (key to text) to this program's settings in the
// background, on the program's FileWriter (userdata/filewriter.h), where one
// is alive: reads see them at once, and `failed` hears of a write that could
// not be made. Without a writer they are written at once, throwing OsError.
// Call it on the GUI thread.
void changeProgramSettings(const QMap<QString, QString> &values, const SettingFailed &failed);

// Write ShowUpdate 0 / 1 to this program's settings, as
// changeProgramSettings() does.
void turnUpdateNoticesOff(const SettingFailed &failed = {});
void turnUpdateNoticesOn(const SettingFailed &failed = {});
