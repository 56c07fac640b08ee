// What the game is asked for on its command line: a picture to start with,
// or only its help or version on the terminal.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct CommandLine {
    enum class Action {
        Play, // open the window, with `picture` when one was named
        Help, // print commandLineHelp() and end
        Version, // print the version and end
        Refuse, // print `problem` and the help's first line, and end with status 2
    };
    Action action = Action::Play;
    // The picture's path as the system gave it: any bytes, relative to the
    // folder the game was started in unless it starts with "/".
    std::optional<QByteArray> picture;
    QString problem;
};

// Reads the arguments after the program's name. --help (-h) or --version
// (-v) anywhere wins over everything else, so they answer whatever else is
// on the line; "--" ends the options, so that a picture may be named
// "-x.png". An unknown option or a second picture is refused.
CommandLine readCommandLine(const QList<QByteArray> &arguments);

// The usage text for `program` (the name the game was started by).
QString commandLineHelp(const QString &program);
