/*
 * Turns the YAML text of a logging configuration into a Config, or into an error with the reason.
 * parseConfig() walks the document and hands filters, policies and loggers to helpers that fill in
 * one AppenderConfig or LoggerConfig. Problems take one of two routes: a text added to the
 * fallbacks list lets parsing go on, while an exception from any depth ends in parseConfig()'s
 * catch and rejects the whole document. Appender references are checked last, once every appender
 * is known. Patterns are stored already translated, so later code sees only spdlog's syntax.
 */
#include "logging/LogConfig.h"
#include "logging/LogFormat.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <regex>

namespace lumora::log {

namespace {

// Written in the configuration's own syntax, so it has to go through translatePattern() before
// use. The result is "%Y-%m-%d %H:%M:%S %l %n - %v".
const char *DefaultPattern = "{d(%Y-%m-%d %H:%M:%S)} {l} {t} - {m}{n}";

// Case does not matter. Unknown or empty text gives nullopt, which the callers turn into an error
// rather than a default level.
std::optional<spdlog::level::level_enum> parseLevel(std::string s) {
    for (auto &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (s == "off") return spdlog::level::off;
    if (s == "error") return spdlog::level::err;
    if (s == "warn" || s == "warning") return spdlog::level::warn;
    if (s == "info") return spdlog::level::info;
    if (s == "debug") return spdlog::level::debug;
    if (s == "trace") return spdlog::level::trace;
    return std::nullopt;
}

// "10 mb", "512kb", "1048576" -> bytes
std::optional<std::size_t> parseSize(const std::string &s) {
    static const std::regex re(R"(^\s*(\d+)\s*([a-zA-Z]*)\s*$)");
    std::smatch m;
    if (!std::regex_match(s, m, re)) return std::nullopt;
    // A number too large for the type makes stoull throw, which parseConfig() reports like any
    // other bad value. The pattern admits digits only, so a sign or a fraction such as "1.5 mb"
    // has already been turned away.
    std::size_t n = std::stoull(m[1]);
    std::string unit = m[2];
    for (auto &c : unit) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (unit.empty() || unit == "b") return n;
    if (unit == "kb" || unit == "kib") return n * 1024;
    // Units are powers of 1024 in both spellings: "10 mb" and "10 mib" are both 10485760 bytes.
    if (unit == "mb" || unit == "mib") return n * 1024 * 1024;
    if (unit == "gb" || unit == "gib") return n * 1024 * 1024 * 1024;
    return std::nullopt;
}

// "30 seconds", "1 minute", "10s" -> seconds
std::optional<std::chrono::seconds> parseDuration(const std::string &s) {
    static const std::regex re(R"(^\s*(\d+)\s*([a-zA-Z]*)\s*$)");
    std::smatch m;
    if (!std::regex_match(s, m, re)) return std::nullopt;
    long n = std::stol(m[1]);
    std::string unit = m[2];
    // Units are compared as written, without lowering their case. The prefix tests accept "sec",
    // "secs" and "seconds" alike; "5 minutes" becomes 300, and "100 ms" matches no branch, so it
    // is refused instead of being taken for minutes.
    if (unit.empty() || unit == "s" || unit.rfind("sec", 0) == 0) return std::chrono::seconds(n);
    if (unit == "m" || unit.rfind("min", 0) == 0) return std::chrono::seconds(n * 60);
    if (unit == "h" || unit.rfind("hour", 0) == 0) return std::chrono::seconds(n * 3600);
    return std::nullopt;
}

// Gives up on the whole document, not just on this appender: the exception leaves every helper and
// becomes parseConfig()'s error. Use fallBack() where the appender can still work.
[[noreturn]] void refuse(const std::string &appender, const std::string &why) {
    throw std::runtime_error("appender " + appender + ": " + why);
}

// A missing key reads as an empty string, so callers handle "absent" and "unknown" in the same
// branch.
std::string text(const YAML::Node &n) { return n ? n.as<std::string>() : std::string(); }

using Fallbacks = std::vector<std::string>;

void fallBack(Fallbacks &out, const std::string &appender, const std::string &what) {
    out.push_back("appender " + appender + ": " + what);
}

// filters: [{kind: threshold, level: warn}, ...]; several thresholds: the
// strictest holds.
void parseFilters(const YAML::Node &filters, const std::string &name, AppenderConfig &a, Fallbacks &fb) {
    if (!filters.IsSequence()) refuse(name, "filters is not a list");
    for (const YAML::Node &f : filters) {
        const std::string kind = text(f["kind"]);
        if (kind != "threshold") {
            fallBack(fb, name, "unknown filter kind " + (kind.empty() ? "(none)" : kind) + ", left out");
            continue;
        }
        const auto level = parseLevel(text(f["level"]));
        if (!level) refuse(name, "unknown level in its threshold filter");
        // spdlog's levels grow with severity, so the larger one lets less through: warn followed
        // by info stays at warn.
        if (!a.threshold || *level > *a.threshold) a.threshold = level;
    }
}

// policy: {kind: compound, trigger: {kind: size, limit: ...}, roller: ...}
void parsePolicy(const YAML::Node &policy, const std::string &name, AppenderConfig &a, Fallbacks &fb) {
    // The policy is looked up without a check by the caller, so an absent one arrives here as an
    // undefined node.
    if (!policy || !policy.IsMap()) refuse(name, "a rolling_file needs a policy with a trigger and a roller");
    if (policy["kind"] && text(policy["kind"]) != "compound")
        refuse(name, "unknown policy kind " + text(policy["kind"]));
    const YAML::Node trigger = policy["trigger"];
    if (!trigger) refuse(name, "its policy has no trigger");
    if (text(trigger["kind"]) == "size") {
        const auto size = parseSize(text(trigger["limit"]));
        if (!size || *size == 0) refuse(name, "bad size limit");
        a.maxSize = *size;
    } else {
        // maxSize still has its default here, so the message says 10 MB: 10485760 / 1048576.
        fallBack(fb, name,
                 "unknown trigger kind " + text(trigger["kind"]) + ", rolling over at " +
                     std::to_string(a.maxSize / (1024ULL * 1024ULL)) + " MB instead");
    }

    const YAML::Node roller = policy["roller"];
    if (!roller) refuse(name, "its policy has no roller");
    const std::string kind = text(roller["kind"]);
    // Deleting needs no pattern, index or count, so this returns before those are read or checked.
    if (kind == "delete") {
        a.roller = AppenderConfig::Roller::Delete;
        return;
    }
    a.roller = AppenderConfig::Roller::FixedWindow;
    if (kind != "fixed_window") {
        // The index goes after the full name: "log/x.log" rolls to "log/x.log.{}". rollBase and
        // rollCount keep their defaults.
        a.rollPattern = a.path + ".{}";
        fallBack(fb, name,
                 "unknown roller kind " + kind + ", keeping " + std::to_string(a.rollCount) +
                     " files named " + a.rollPattern + " instead");
        return;
    }
    a.rollPattern = text(roller["pattern"]);
    if (roller["base"]) a.rollBase = roller["base"].as<std::size_t>();
    if (roller["count"]) a.rollCount = roller["count"].as<std::size_t>();
    if (a.rollPattern.empty()) refuse(name, "its fixed_window roller has no pattern");
    // Only the ending is removed, so "x.{}.log.gz" becomes "x.{}.log" and the index placeholder
    // survives. The message needs both names, hence the copy taken before the resize.
    for (const char *ext : {".gz", ".zst"}) {
        if (!a.rollPattern.ends_with(ext)) continue;
        const std::string compressed = a.rollPattern;
        a.rollPattern.resize(a.rollPattern.size() - std::string_view(ext).size());
        fallBack(fb, name,
                 "compressed rolled files (" + compressed + ") are not supported, keeping " + a.rollPattern +
                     " uncompressed");
    }
    // Several kept files need distinct names; with a count of 1 a fixed name is enough.
    if (a.rollCount > 1 && a.rollPattern.find("{}") == std::string::npos)
        refuse(name, "its roller pattern needs {} where the index goes");
}

// A key that is left out keeps the LoggerConfig default. An absent level stays empty, which lets
// configureLogger() take it from a less specific logger or the root, whereas a level that is
// present but unknown is an error.
LoggerConfig parseLogger(const YAML::Node &n, const std::string &name) {
    LoggerConfig lc;
    if (!n.IsMap()) throw std::runtime_error("logger " + name + " is not a mapping");
    if (n["level"]) {
        lc.level = parseLevel(n["level"].as<std::string>());
        if (!lc.level) throw std::runtime_error("logger " + name + ": unknown level");
    }
    if (n["appenders"]) lc.appenders = n["appenders"].as<std::vector<std::string>>();
    if (n["additive"]) lc.additive = n["additive"].as<bool>();
    return lc;
}

}  // namespace

// Copies plain text and replaces each {name(arg):format} with a spdlog flag. A highlight's
// argument is a pattern itself, so it is translated by a recursive call and put between spdlog's
// colour marks. Unknown names are written back in braces and show up literally in the log.
std::string translatePattern(const std::string &p) {
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        // A percent sign starts a flag in spdlog, so a literal one is doubled: "100%" becomes
        // "100%%".
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (c == '{' && i + 1 < p.size() && p[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < p.size() && p[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        // {name(arg):format}
        size_t close = i + 1;
        // Braces inside parentheses belong to the argument. In "{h({l})}" the first closing brace
        // is at depth 1 and is skipped; the second ends the placeholder.
        int depth = 0;
        for (; close < p.size(); ++close) {
            if (p[close] == '(')
                ++depth;
            else if (p[close] == ')')
                --depth;
            else if (p[close] == '}' && depth == 0)
                break;
        }
        // Without a closing brace there is no placeholder to read, so the remainder is copied and
        // the scan ends.
        if (close >= p.size()) {
            out += p.substr(i);
            break;
        }
        std::string body = p.substr(i + 1, close - i - 1);
        i = close;
        std::string fmtSpec;
        // A colon counts as the start of the format only when no parenthesis closes after it.
        // "{l:<5}" has the format "<5", but the colons in "{d(%H:%M:%S)}" are part of the date
        // argument.
        if (auto colon = body.rfind(':');
            colon != std::string::npos && body.find(')', colon) == std::string::npos) {
            fmtSpec = body.substr(colon + 1);
            body.erase(colon);
        }
        std::string name = body, arg;
        if (auto paren = body.find('('); paren != std::string::npos && body.back() == ')') {
            name = body.substr(0, paren);
            // The 2 stands for both parentheses: "d(%H:%M)" has 8 characters with the opening one
            // at 1, so the argument is the 5 characters "%H:%M".
            arg = body.substr(paren + 1, body.size() - paren - 2);
        }
        // width/alignment: "<5", ">5", "5"
        std::string pad;
        if (!fmtSpec.empty()) {
            char align = '>';
            size_t k = 0;
            if (fmtSpec[0] == '<' || fmtSpec[0] == '>' || fmtSpec[0] == '^') {
                align = fmtSpec[0];
                k = 1;
            }
            std::string width = fmtSpec.substr(k);
            // Only a plain width is carried over; anything else, such as a precision, leaves the
            // flag unpadded. "<5" on a level gives "%-5l", "^5" gives "%=5l" and ">5" or "5" gives
            // "%5l".
            if (!width.empty() && std::all_of(width.begin(), width.end(), ::isdigit))
                pad = (align == '<' ? "-" : align == '^' ? "=" : "") + width;
        }
        auto flag = [&](const char *f) { out += '%' + pad + f; };
        if (name == "d" || name == "date") {
            // chrono's fractional seconds are spelled differently in spdlog
            std::string f = arg.empty() ? "%Y-%m-%dT%H:%M:%S" : arg;
            // Each spelling searched for is 4 characters long, which is the 4 in replace().
            // "%S%.3f" becomes "%S.%e"; no replacement contains a searched spelling, so the inner
            // loop ends.
            for (auto [from, to] : {std::pair{"%.3f", ".%e"}, {"%.6f", ".%f"}, {"%.9f", ".%F"}})
                for (size_t at; (at = f.find(from)) != std::string::npos;) f.replace(at, 4, to);
            // The percent signs of a date stay single because they are meant as spdlog flags. A
            // width given for a date is not applied.
            out += f;
        } else if (name == "l" || name == "level")
            flag("l");
        else if (name == "t" || name == "target")
            flag("n");
        else if (name == "M" || name == "module")
            flag(ModuleFlag);
        else if (name == "m" || name == "message")
            flag("v");
        else if (name == "n") {
        }  // spdlog ends every line itself
        else if (name == "L" || name == "line")
            flag("#");
        else if (name == "f" || name == "file")
            flag("s");
        else if (name == "T" || name == "thread" || name == "I" || name == "thread_id")
            flag("t");
        else if (name == "P" || name == "pid")
            flag("P");
        else if (name == "h" || name == "highlight")
            out += "%^" + translatePattern(arg) + "%$";
        else
            out += "{" + body + "}";
    }
    return out;
}

Result<Config> parseConfig(const std::string &yaml) {
    try {
        YAML::Node doc = YAML::Load(yaml);
        // An empty document is a null node and is refused here too.
        if (!doc.IsMap()) throw std::runtime_error("the document is not a mapping");
        Config cfg;
        if (doc["refresh_rate"]) {
            cfg.refreshRate = parseDuration(doc["refresh_rate"].as<std::string>());
            if (!cfg.refreshRate) throw std::runtime_error("refresh_rate is not a duration");
        }
        if (YAML::Node apps = doc["appenders"]) {
            if (!apps.IsMap()) throw std::runtime_error("appenders is not a mapping");
            for (const auto &kv : apps) {
                const auto name = kv.first.as<std::string>();
                const YAML::Node &n = kv.second;
                AppenderConfig a;
                if (!n["kind"]) throw std::runtime_error("appender " + name + " has no kind");
                a.kind = n["kind"].as<std::string>();
                if (a.kind != "console" && a.kind != "file" && a.kind != "rolling_file") {
                    fallBack(cfg.fallbacks, name,
                             "unknown kind " + a.kind + ", writing to the console instead");
                    // Changed before the path check, so an appender of an unknown kind does not
                    // need a path.
                    a.kind = "console";
                }
                if (a.kind != "console") {
                    if (!n["path"]) throw std::runtime_error("appender " + name + " has no path");
                    a.path = n["path"].as<std::string>();
                }
                if (n["target"]) a.toStderr = n["target"].as<std::string>() == "stderr";
                if (n["append"]) a.append = n["append"].as<bool>();
                // Stays in force when the encoder is absent, is of another kind or gives no
                // pattern.
                std::string pattern = DefaultPattern;
                if (YAML::Node enc = n["encoder"]) {
                    if (enc["kind"] && enc["kind"].as<std::string>() != "pattern")
                        fallBack(cfg.fallbacks, name,
                                 "unknown encoder kind " + enc["kind"].as<std::string>() +
                                     ", using the default pattern");
                    else if (enc["pattern"])
                        pattern = enc["pattern"].as<std::string>();
                }
                a.pattern = translatePattern(pattern);
                if (YAML::Node filters = n["filters"]) parseFilters(filters, name, a, cfg.fallbacks);
                if (a.kind == "rolling_file") parsePolicy(n["policy"], name, a, cfg.fallbacks);
                cfg.appenders[name] = a;
            }
        }
        if (YAML::Node root = doc["root"]) cfg.root = parseLogger(root, "root");
        if (YAML::Node loggers = doc["loggers"]) {
            if (!loggers.IsMap()) throw std::runtime_error("loggers is not a mapping");
            for (const auto &kv : loggers)
                cfg.loggers[kv.first.as<std::string>()] = parseLogger(kv.second, kv.first.as<std::string>());
        }
        // Runs after both sections are read, so the order of keys in the document does not matter.
        auto check = [&](const LoggerConfig &lc, const std::string &who) {
            for (const auto &a : lc.appenders)
                if (!cfg.appenders.count(a)) throw std::runtime_error(who + " names unknown appender " + a);
        };
        check(cfg.root, "root");
        for (const auto &[n, lc] : cfg.loggers) check(lc, "logger " + n);
        return cfg;
    } catch (const std::exception &e) {
        // yaml-cpp's syntax and conversion errors derive from std::exception as well, so they
        // arrive here with the helpers' own.
        return fail(QStringLiteral("invalid"), QString::fromStdString(e.what()));
    }
}

// Built without parsing, so it is available even when the file is not. The key "stdout" and the
// name in the root's list must stay the same, or the root logger finds no sink.
Config builtinConfig() {
    Config c;
    AppenderConfig console;
    console.kind = "console";
    console.pattern = translatePattern(DefaultPattern);
    c.appenders["stdout"] = console;
    c.root.level = spdlog::level::info;
    c.root.appenders = {"stdout"};
    return c;
}

}  // namespace lumora::log
