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
        Refuse, // print `problem` and the usage on stderr, and end with status 2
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
// "-x.png". Qt's own options (see isQtOption()) are passed over with their
// values, so the line can be read whole before the application object
// takes them: nothing on it needs a display to be refused. An unknown
// option or a second picture is refused.
CommandLine readCommandLine(const QList<QByteArray> &arguments);

// How many arguments Qt's option at the front of `arguments` takes up (the
// option and its value), or 0 when it is none of Qt's. As Qt does, "--x"
// reads as "-x".
qsizetype qtOptionLength(const QList<QByteArray> &arguments, qsizetype at);

// The usage text for `program` (the name the game was started by).
QString commandLineHelp(const QString &program);
