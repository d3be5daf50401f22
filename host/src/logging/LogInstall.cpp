#include "logging/LogInstall.h"

#include "logging/Log.h"
#include "logging/LogFormat.h"
#include "logging/RollingFileSink.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <thread>
#include <unordered_map>

namespace lumora::log {

namespace {

// ---- installed state ---------------------------------------------------------

spdlog::sink_ptr makeSink(const AppenderConfig &a) {
    spdlog::sink_ptr sink;
    if (a.kind == "console") {
        if (a.toStderr)
            sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        else
            sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    } else {
        makeOwnerOnlyFolders(std::filesystem::path(a.path).parent_path().string());
        makeOwnerOnlyFile(a.path);
        if (a.kind == "file")
            sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(a.path, !a.append);
        else
            sink = std::make_shared<RollingFileSink>(a);
    }
    sink->set_formatter(makeFormatter(a.pattern));
    sink->set_level(a.threshold.value_or(spdlog::level::trace));
    return sink;
}

using Sinks = std::unordered_map<std::string, spdlog::sink_ptr>;

// Opens every appender it can; says why for each one it cannot.
Sinks makeSinks(const Config &config, std::vector<std::string> *problems) {
    Sinks sinks;
    for (const auto &[name, a] : config.appenders) {
        try {
            sinks[name] = makeSink(a);
        } catch (const std::exception &e) {
            if (problems) problems->push_back("appender " + name + " unusable: " + e.what());
        }
    }
    return sinks;
}

struct Installed {
    std::mutex mutex;
    Config config = builtinConfig();
    Sinks sinks = makeSinks(config, nullptr);  // the console cannot fail
    std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> loggers;
};

Installed &state() {
    static Installed s;
    return s;
}

// Flushes batched lines half a second after the first of them, and once more
// when the process ends normally (static destruction), so no line is lost.
// With nothing logged it sleeps: an idle program does not wake for it.
class Flusher {
public:
    Flusher()
        : thread_([this](std::stop_token stop) {
              std::unique_lock lock(mutex_);
              while (!stop.stop_requested()) {
                  if (!wake_.wait(lock, stop, [this] { return pending_.load(); })) break;
                  wake_.wait_for(lock, stop, std::chrono::milliseconds(500), [] { return false; });
                  pending_ = false;
                  lock.unlock();
                  flush();
                  lock.lock();
              }
          }) {
        running_ = this;
    }
    ~Flusher() {
        running_ = nullptr;
        thread_.request_stop();
        thread_.join();
        flush();
    }

    // A line was written somewhere: flush soon. Lines written while the
    // process ends, after the flusher is gone, wait for the last flush.
    static void note() {
        Flusher *f = running_;
        if (!f || f->pending_.exchange(true)) return;
        std::lock_guard lock(f->mutex_);
        f->wake_.notify_one();
    }

private:
    static inline std::atomic<Flusher *> running_{nullptr};
    std::atomic<bool> pending_{false};
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;
};

void startFlusher() {
    state();                 // made first, so it outlives the flusher
    static Flusher flusher;  // its last flush runs at normal exit
}

// Sits beside the real sinks of every logger and tells the flusher that a
// line went out; writes nothing itself.
class FlushNotice final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg &) override { Flusher::note(); }
    void flush_() override {}
};

const spdlog::sink_ptr &flushNotice() {
    static const spdlog::sink_ptr notice = std::make_shared<FlushNotice>();
    return notice;
}

// A logger named "a::b" also configures "a::b::c"; the most specific wins.
void configureLogger(Installed &st, spdlog::logger &lg, const std::string &target) {
    std::vector<const LoggerConfig *> chain;  // most specific first
    std::string name = target;
    while (true) {
        auto it = st.config.loggers.find(name);
        if (it != st.config.loggers.end()) chain.push_back(&it->second);
        auto pos = name.rfind("::");
        if (pos == std::string::npos) break;
        name.erase(pos);
    }
    std::optional<spdlog::level::level_enum> level;
    std::vector<std::string> appenderNames;
    bool reachRoot = true;
    for (const LoggerConfig *lc : chain) {
        if (!level) level = lc->level;
        appenderNames.insert(appenderNames.end(), lc->appenders.begin(), lc->appenders.end());
        if (!lc->additive) {
            reachRoot = false;
            break;
        }
    }
    if (!level) level = st.config.root.level.value_or(spdlog::level::info);
    if (reachRoot)
        appenderNames.insert(appenderNames.end(), st.config.root.appenders.begin(),
                             st.config.root.appenders.end());
    auto &sinks = lg.sinks();
    for (const auto &n : appenderNames) {
        auto it = st.sinks.find(n);
        if (it != st.sinks.end() && std::find(sinks.begin(), sinks.end(), it->second) == sinks.end())
            sinks.push_back(it->second);
    }
    if (std::find(sinks.begin(), sinks.end(), flushNotice()) == sinks.end()) sinks.push_back(flushNotice());
    lg.set_level(*level);
    // Warnings and errors reach the file at once; the rest in batches.
    lg.flush_on(spdlog::level::warn);
}

}  // namespace

void flush() {
    std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks;
    {
        Installed &st = state();
        std::lock_guard lock(st.mutex);
        for (auto &[name, sink] : st.sinks) sinks.push_back(sink);
    }
    for (auto &sink : sinks) {
        try {
            sink->flush();
        } catch (const std::exception &) {
            // A file that cannot be written now is tried again at the next flush.
        }
    }
}

bool install(const Config &config) {
    startFlusher();
    std::vector<std::string> problems;
    Sinks sinks = makeSinks(config, &problems);
    // With no appender at all to write to, every line would be lost: the
    // console takes over.
    const bool fallback = sinks.empty() && !config.appenders.empty();
    const Config &effective = fallback ? builtinConfig() : config;
    if (fallback) sinks = makeSinks(effective, nullptr);
    {
        Installed &st = state();
        std::lock_guard lock(st.mutex);
        st.config = effective;
        st.sinks = std::move(sinks);
        // Fresh logger objects: a line being written on another thread keeps
        // the old one alive until it is done.
        for (auto &[target, lg] : st.loggers) {
            auto fresh = std::make_shared<spdlog::logger>(target);
            configureLogger(st, *fresh, target);
            lg = fresh;
        }
    }
    for (const std::string &p : problems) warn(Base, "logging: {}", p);
    if (fallback) warn(Base, "logging: no appender could be opened; logging to the console");
    return !fallback;
}

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
    Installed &st = state();
    std::lock_guard lock(st.mutex);
    std::string key(target);
    auto it = st.loggers.find(key);
    if (it != st.loggers.end()) return it->second;
    auto lg = std::make_shared<spdlog::logger>(key);
    configureLogger(st, *lg, key);
    st.loggers.emplace(key, lg);
    return lg;
}

std::optional<std::chrono::seconds> installedRefreshRate() {
    Installed &st = state();
    std::lock_guard lock(st.mutex);
    return st.config.refreshRate;
}

bool installWithWarnings(const Config &config, const std::string &path) {
    const bool installed = install(config);
    for (const std::string &f : config.fallbacks) warn(Base, "logging configuration {}: {}", path, f);
    return installed;
}

bool configureFromFile(const std::string &path) {
    std::ifstream in(path);
    if (!in) {
        install(builtinConfig());
        warn(Base, "logging configuration {} is missing; logging to the console", path);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto cfg = parseConfig(ss.str());
    if (!cfg) {
        install(builtinConfig());
        warn(Base, "logging configuration {} is unusable ({}); logging to the console", path,
             cfg.error().text);
        return false;
    }
    return installWithWarnings(*cfg, path);
}

}  // namespace lumora::log
