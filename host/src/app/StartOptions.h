#pragma once

#include <QString>

namespace lumora {

// What the command line asks of a start. Switches the program does not know
// are left alone: Qt and the web engine read their own from the same line.
struct StartOptions {
    bool help = false;        // --help, -h: print the usage and end
    bool version = false;     // --version: print the version and end
    bool dataFolder = false;  // --data-folder: work in the user's data folder (the menu entry)
    bool byAddin = false;     // --by-addin: the presentation add-in started the program

    static StartOptions parse(int argc, char **argv);

    // A person started the program (the menu entry), so it shows its main
    // window; the add-in's start keeps the windows hidden until it says
    // "00", and so does a plain start (a terminal, the tests).
    bool showsMainAtStart() const { return dataFolder && !byAddin; }
    // Answered and done before anything is made or opened.
    bool answersOnly() const { return help || version; }
};

inline constexpr const char *ByAddinSwitch = "--by-addin";

// The text --help prints.
QString usageText(const QString &program);
// The text --version prints: the version, and for a development build what
// makes it one.
QString versionText();

}  // namespace lumora
