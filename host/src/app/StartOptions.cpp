/*
 * Turns the command line into flags and builds the texts for the two switches that only print
 * something. Nothing is printed here; the functions return their results to the caller. Unknown
 * switches pass without an error.
 */
#include "app/StartOptions.h"

#include "BuildConfig.h"
#include "app/DataFolder.h"

#include <cstring>

namespace lumora {

StartOptions StartOptions::parse(int argc, char **argv) {
    StartOptions o;
    // This flag comes from startedForDataFolder(), not from the loop below, which has no case for
    // it.
    o.dataFolder = startedForDataFolder(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!a) continue;
        // Whole arguments are compared, so "--help=x" sets nothing. Switches may come in any
        // order, and repeating one changes nothing.
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)
            o.help = true;
        else if (std::strcmp(a, "--version") == 0)
            o.version = true;
        else if (std::strcmp(a, ByAddinSwitch) == 0)
            o.byAddin = true;
    }
    return o;
}

QString usageText(const QString &program) {
    // The program name is cut to its last path part: "/usr/bin/lumora" becomes "lumora". Both
    // values go in with one arg() call, so a "%2" inside the name is not expanded.
    return QStringLiteral(
               "Usage: %1 [--data-folder] [--by-addin]\n"
               "\n"
               "Desktop companion of the LUMORA presentation add-in.\n"
               "\n"
               "  --data-folder  keep the store, the logging configuration and the logs in\n"
               "                 the user's data folder (%2); otherwise the\n"
               "                 folder the program is started in is used\n"
               "  --by-addin     started by the presentation add-in: the windows stay hidden\n"
               "                 until the add-in shows them\n"
               "  --version      print the version and exit\n"
               "  -h, --help     print this help and exit\n"
               "\n"
               "A second start in the same data folder shows the running program's main\n"
               "window and exits. See lumora(1).\n")
        .arg(program.section(QLatin1Char('/'), -1), QStringLiteral("~/.local/share/LUMORA"));
}

QString versionText() {
    QString text = QStringLiteral("lumora %1").arg(QStringLiteral(LUMORA_BUILD_PACKAGE_VERSION));
    if (!LUMORA_BUILD_RELEASE)
        text +=
            QStringLiteral(" (development build: services at %1)").arg(QStringLiteral(LUMORA_BUILD_SERVICES));
    return text + QLatin1Char('\n');
}

}  // namespace lumora
