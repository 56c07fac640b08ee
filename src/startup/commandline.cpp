// The command line's few words.
#include "startup/commandline.h"

// Sorts the arguments in one pass into help, version, a refusal with its reason, or at most one
// picture to open. Help and version return at once, whichever comes first, even after a refused
// argument; the first problem found is the one kept.
CommandLine readCommandLine(const QList<QByteArray> &arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const QByteArray &argument : arguments) {
        if (!optionsEnded && (argument == "--help" || argument == "-h"))
            return {CommandLine::Action::Help, std::nullopt, QString()};
        if (!optionsEnded && (argument == "--version" || argument == "-v"))
            return {CommandLine::Action::Version, std::nullopt, QString()};
        // Only the first "--" is dropped; after it "-h" or a second "--" is a picture name.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (line.action == CommandLine::Action::Refuse)
            continue; // a later --help still answers
        // A lone "-" is no option and falls through to be taken as a picture name.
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
            // Kept as raw bytes, so a name that doesn't decode stays intact.
            line.picture = argument;
        }
    }
    // With "a.png b.png" the first name is already stored when the second is refused.
    if (line.action == CommandLine::Action::Refuse)
        line.picture.reset();
    return line;
}

QString commandLineHelp(const QString &program)
{
    // The options are spelled out again here, so a change in readCommandLine() needs one here too.
    return QStringLiteral("Usage: %1 [PICTURE]\n"
                          "A picture puzzle: the picture is cut into tiles that you put back in place.\n"
                          "\n"
                          "  PICTURE        start with this picture (PNG, JPEG, GIF or BMP); when the game\n"
                          "                 already runs, its window opens the picture instead\n"
                          "  -h, --help     show this help and end\n"
                          "  -v, --version  show the version and end\n")
        .arg(program);
}
