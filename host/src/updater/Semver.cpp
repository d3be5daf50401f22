/*
 * Parses version texts into numbers and identifiers and orders them. Parsing rejects malformed
 * parts up front, and the comparison depends on that: it compares numeric identifiers as text,
 * which works only without leading zeros.
 */
#include "updater/Semver.h"

namespace lumora {

namespace {

bool isDigits(const QString &s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Accepts "0" but not "01". A value above the 64-bit range, such as 18446744073709551616, fails
// instead of wrapping.
std::optional<quint64> number(const QString &s) {
    if (!isDigits(s) || (s.size() > 1 && s.front() == u'0')) return std::nullopt;
    bool ok = false;
    const quint64 v = s.toULongLong(&ok);
    return ok ? std::optional<quint64>(v) : std::nullopt;
}

// Build metadata may have leading zeros ("+001"), pre-release numbers may not ("-01").
bool validIdentifiers(const QString &dotted, bool rejectLeadingZeros) {
    for (const QString &id : dotted.split(u'.')) {
        if (id.isEmpty()) return false;
        for (QChar c : id) {
            const bool ok =
                (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
            if (!ok) return false;
        }
        if (rejectLeadingZeros && isDigits(id) && id.size() > 1 && id.front() == u'0') return false;
    }
    return true;
}

int compareIdentifier(const QString &a, const QString &b) {
    const bool an = isDigits(a), bn = isDigits(b);
    if (an && bn) {
        // The longer number is the larger, so 9 sorts before 10. Nothing is converted, so long
        // digit runs cannot overflow.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // no leading zeros
        return QString::compare(a, b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    if (an != bn) return an ? -1 : 1;
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<Semver> Semver::parse(const QString &input) {
    QString text = input.trimmed();
    if (text.startsWith(u'v') || text.startsWith(u'V')) text.remove(0, 1);

    // Build metadata is cut off before looking for a dash, because it may contain one: "1.0.0+a-b"
    // has no pre-release.
    const qsizetype plus = text.indexOf(u'+');
    if (plus >= 0) {
        if (!validIdentifiers(text.mid(plus + 1), false)) return std::nullopt;
        text.truncate(plus);
    }
    QString pre;
    // Only the first dash separates; later ones belong to the identifiers, so "1.0.0-x-y" has the
    // single identifier "x-y".
    const qsizetype dash = text.indexOf(u'-');
    if (dash >= 0) {
        pre = text.mid(dash + 1);
        if (!validIdentifiers(pre, true)) return std::nullopt;
        text.truncate(dash);
    }
    const QStringList core = text.split(u'.');
    if (core.size() != 3) return std::nullopt;
    const auto ma = number(core[0]), mi = number(core[1]), pa = number(core[2]);
    if (!ma || !mi || !pa) return std::nullopt;

    Semver v;
    v.major = *ma;
    v.minor = *mi;
    v.patch = *pa;
    if (dash >= 0) v.preRelease = pre.split(u'.');
    return v;
}

int Semver::compare(const Semver &a, const Semver &b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // An empty list marks a release; parse never leaves it empty when there was a dash.
    const bool aPre = !a.preRelease.isEmpty(), bPre = !b.preRelease.isEmpty();
    if (aPre != bPre) return aPre ? -1 : 1;
    const qsizetype n = std::min(a.preRelease.size(), b.preRelease.size());
    for (qsizetype i = 0; i < n; ++i)
        if (const int c = compareIdentifier(a.preRelease[i], b.preRelease[i])) return c;
    // With equal leading identifiers the shorter list comes first: 1.0.0-alpha before
    // 1.0.0-alpha.1.
    if (a.preRelease.size() != b.preRelease.size()) return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
    return 0;
}

// Build metadata and a leading "v" are not stored, so "v1.2.0+5" comes back as "1.2.0".
QString Semver::toString() const {
    QString s = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    if (!preRelease.isEmpty()) s += u'-' + preRelease.join(u'.');
    return s;
}

}  // namespace lumora
