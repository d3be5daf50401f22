#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace lumora {

// A semantic version: MAJOR.MINOR.PATCH with optional pre-release
// identifiers ("-beta.2") and build metadata ("+abc", ignored for ordering).
struct Semver {
    quint64 major = 0;
    quint64 minor = 0;
    quint64 patch = 0;
    QStringList preRelease;

    // Parses "1.3.1", "v2.0.0-rc.1+build.5". Leading zeros in numeric parts
    // and empty identifiers are rejected.
    static std::optional<Semver> parse(const QString &text);

    // Negative, zero or positive as a orders before, with or after b.
    // A pre-release orders before its release; pre-release identifiers
    // compare numerically when both are numbers, numbers before words,
    // words in ASCII order, and a shorter list first when one is a prefix
    // of the other.
    static int compare(const Semver &a, const Semver &b);

    QString toString() const;
};

inline bool operator<(const Semver &a, const Semver &b) { return Semver::compare(a, b) < 0; }
inline bool operator==(const Semver &a, const Semver &b) { return Semver::compare(a, b) == 0; }

}  // namespace lumora
