// The command line's few words.
#include "startup/commandline.h"

#include <array>
#include <string_view>

namespace {
// The options QApplication and its X11 and Wayland platforms take off the
// line themselves (Qt 6): followed by a value, ...
constexpr std::array<std::string_view, 17> QtOptionsWithValue {"-platform", "-platformpluginpath", "-platformtheme",
    "-plugin", "-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-geometry", "-title", "-icon", "-session",
    "-style", "-stylesheet", "-display", "-name", "-visual", "-qmljsdebugger"};
// ... standing alone, ...
constexpr std::array<std::string_view, 5> QtOptionsAlone {
    "-reverse", "-widgetcount", "-nograb", "-dograb", "-testability"};
// ... and with their value after "=".
constexpr std::array<std::string_view, 3> QtOptionsWithEquals {"-style=", "-stylesheet=", "-qmljsdebugger="};

// Matches the whole word only: "-style" is found, "-style=fusion" is not, which is why options
// with "=" are tested by prefix instead.
template <std::size_t N> bool listed(const std::array<std::string_view, N> &options, std::string_view option)
{
    for (std::string_view known : options)
        if (option == known)
            return true;
    return false;
}
} // namespace

qsizetype qtOptionLength(const QList<QByteArray> &arguments, qsizetype at)
{
    // An index outside the list counts as no option, so callers need not check the range first.
    if (at < 0 || at >= arguments.size())
        return 0;
    std::string_view option(arguments[at].constData(), std::size_t(arguments[at].size()));
    // "--platform" loses one dash and reads as "-platform". The size test keeps a bare "--" whole;
    // it then matches no list and gives 0.
    if (option.size() > 2 && option.starts_with("--"))
        option.remove_prefix(1);
    if (!option.starts_with('-'))
        return 0;
    if (listed(QtOptionsAlone, option))
        return 1;
    // The value sits in the same argument, so "-style=fusion" takes up one place, not two.
    for (std::string_view prefix : QtOptionsWithEquals)
        if (option.starts_with(prefix))
            return 1;
    // Qt takes an option whose value is missing all the same.
    if (listed(QtOptionsWithValue, option))
        return at + 1 < arguments.size() ? 2 : 1;
    return 0;
}

CommandLine readCommandLine(const QList<QByteArray> &arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments[i];
        // Returns a fresh result, so a picture or a refusal noted earlier on the line is dropped.
        // Of help and version, the one named first wins.
        if (!optionsEnded && (argument == "--help" || argument == "-h"))
            return {CommandLine::Action::Help, std::nullopt, QString()};
        if (!optionsEnded && (argument == "--version" || argument == "-v"))
            return {CommandLine::Action::Version, std::nullopt, QString()};
        // Only the first "--" is swallowed; a second one is read as a picture name.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded) {
            if (const qsizetype qtLength = qtOptionLength(arguments, i); qtLength > 0) {
                // The loop's own ++i takes the last step: "-platform xcb" at 0 has length 2, so i
                // becomes 1 here and 2 for the next round. A value is never looked at, so even
                // "--help" is skipped in that place.
                i += qtLength - 1;
                continue;
            }
        }
        // Keeps the first problem found as the one reported.
        if (line.action == CommandLine::Action::Refuse)
            continue; // a later --help still answers
        // A lone "-" passes as a picture name, and so does "-x.png" once "--" has ended the
        // options.
        if (!optionsEnded && argument.startsWith('-') && argument != "-") {
            line.action = CommandLine::Action::Refuse;
            line.problem = QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argument));
        } else if (argument.isEmpty()) {
            line.action = CommandLine::Action::Refuse;
            line.problem = QStringLiteral("an empty picture name");
        } else if (line.picture) {
            line.action = CommandLine::Action::Refuse;
            line.problem = QStringLiteral("only one picture can be opened");
        } else {
            // The raw bytes are kept, since a file name need not be valid text; only the message
            // above is converted for display.
            line.picture = argument;
        }
    }
    // With "a.png b.png" the first name is already stored when the second is refused; a refused
    // line carries no picture.
    if (line.action == CommandLine::Action::Refuse)
        line.picture.reset();
    return line;
}

QString commandLineHelp(const QString &program)
{
    return QStringLiteral("Usage: %1 [QT-OPTIONS] [PICTURE]\n"
                          "A picture puzzle: the picture is cut into tiles that you put back in place.\n"
                          "\n"
                          "  PICTURE        start with this picture (PNG, JPEG, GIF or BMP); when the game\n"
                          "                 already runs, its window opens the picture instead\n"
                          "  -h, --help     show this help and end\n"
                          "  -v, --version  show the version and end\n"
                          "\n"
                          "Qt's own options, such as -platform NAME or -style NAME, are taken too.\n")
        .arg(program);
}
