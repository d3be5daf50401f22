/*
 * Carries HTTP jobs on one thread that drives a libcurl multi handle. submit() queues a job under
 * the mutex and wakes the thread; run() takes the queue, sets up an easy handle for each job, and
 * passes the outcome to the job's callback or sends the next hop of a redirect through the same
 * setup. The queue and the stop flag are shared under the mutex, while the transfers in progress
 * belong to the thread alone. Cancelling goes through the flag in the job's TransferState,
 * followed by a wake-up. await() is the blocking form of submit().
 */
#include "net/HttpTransport.h"

#include "logging/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <future>
#include <map>
#include <system_error>

namespace lumora {

namespace {

CURLM *multiOf(void *m) { return static_cast<CURLM *>(m); }

bool sameName(const QByteArray &a, const char *b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool hasHeader(const HeaderList &headers, const char *name) {
    return std::any_of(headers.begin(), headers.end(),
                       [name](const auto &h) { return sameName(h.first, name); });
}

void dropHeaders(HeaderList &headers, std::initializer_list<const char *> names) {
    headers.removeIf([&](const auto &h) {
        return std::any_of(names.begin(), names.end(), [&](const char *n) { return sameName(h.first, n); });
    });
}

// The origin libcurl itself reads in `url`, in the form originOf() gives, so
// a difference between its parser and QUrl's cannot send a request elsewhere.
QString curlOrigin(const QByteArray &url) {
    CURLU *u = curl_url();
    QString origin;
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    // If any step fails the origin stays empty, which never equals the non-empty one configure()
    // expects, so the request is refused.
    if (curl_url_set(u, CURLUPART_URL, url.constData(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        QString h = QString::fromLatin1(host).toLower();
        // libcurl gives an IPv6 host in brackets and QUrl::host() gives it without them: "[::1]"
        // becomes "::1" here, or the two origins would never match.
        if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
        origin = QStringLiteral("%1://%2:%3")
                     .arg(QString::fromLatin1(scheme).toLower(), h, QString::fromLatin1(port));
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(u);
    return origin;
}

// originOf() with the host as it goes on the wire (its ASCII form).
QString wireOrigin(const QUrl &url) {
    if (originOf(url).isEmpty()) return {};
    const QString scheme = url.scheme().toLower();
    // The encoded URL handed to libcurl has a non-ASCII host in its ASCII form, so the expected
    // side needs that form too.
    QString host = QString::fromLatin1(QUrl::toAce(url.host())).toLower();
    if (host.isEmpty()) host = url.host().toLower();  // an address, not a name
    return QStringLiteral("%1://%2:%3")
        .arg(scheme, host)
        .arg(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

// Other 3xx answers, such as 304, are handed to the caller as they are.
bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Fills in the default port, so an https URL without a port equals one that spells out 443. The
// result is empty for other schemes and for a URL without a host, and callers test for that.
QString originOf(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https")  ? 443
                            : scheme == QLatin1String("http") ? 80
                                                              : -1;
    if (defaultPort < 0 || url.host().isEmpty()) return {};
    return QStringLiteral("%1://%2:%3").arg(scheme, url.host().toLower()).arg(url.port(defaultPort));
}

// One job from submit() to its outcome, kept through all redirect hops. libcurl holds plain
// pointers to this object, its error buffer, header list and body bytes, so it stays at one heap
// address and must outlive the transfer.
struct HttpTransport::Running {
    HttpJob job;
    Done done;
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    curl_mime *mime = nullptr;
    QByteArray urlText;
    char errors[CURL_ERROR_SIZE] = {};
    QByteArray body;
    bool lengthChecked = false;
    QString refused;  // why the host gave the transfer up
    int hops = 0;

    ~Running() {
        if (mime) curl_mime_free(mime);
        curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }

    void finish(HttpOutcome::Kind kind, const QString &error = {}) {
        HttpOutcome o;
        o.kind = kind;
        o.error = error;
        // Only the size check in onBody() fills `refused`, so a refused address or redirect is not
        // reported as too large.
        o.tooLarge = kind == HttpOutcome::Refused && !refused.isEmpty();
        o.url = job.url;
        done(std::move(o));
    }

    // Sets the easy handle up for the job as it stands (the first request or
    // the next hop); an error saying why it may not be sent.
    Result<void> configure();
};

namespace {

// Collects the reply up to the job's limit. The announced length is looked at once, on the first
// piece, to give up early; it may be missing, so each piece is counted as well. With a limit of
// 1000 and 900 bytes held, a piece of 100 is taken and one of 101 ends the transfer.
size_t onBody(char *data, size_t size, size_t count, void *user) {
    auto &r = *static_cast<HttpTransport::Running *>(user);
    const qint64 length = qint64(size) * qint64(count);
    const qint64 cap = r.job.maxReplyBytes;
    const auto giveUp = [&] {
        r.refused = QStringLiteral("the reply is larger than %1 bytes").arg(cap);
        return size_t(CURL_WRITEFUNC_ERROR);
    };
    if (!r.lengthChecked) {
        r.lengthChecked = true;
        curl_off_t announced = -1;
        curl_easy_getinfo(r.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > cap) return giveUp();
        if (announced > 0) r.body.reserve(qsizetype(announced));
    }
    if (r.body.size() + length > cap) return giveUp();
    r.body.append(data, qsizetype(length));
    return size * count;
}

// A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which settle()
// reports as cancelled. The upload total is 0 while it is unknown and then leaves the stored total
// alone.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow) {
    auto &r = *static_cast<HttpTransport::Running *>(user);
    TransferState &s = *r.job.state;
    if (s.cancelled) return 1;
    if (upTotal > 0) s.total = upTotal;
    s.sent = upNow;
    return 0;
}

}  // namespace

Result<void> HttpTransport::Running::configure() {
    // User info never goes out: the page's headers are all the request carries.
    urlText = job.url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    const QString expected = wireOrigin(job.url);
    if (expected.isEmpty() || curlOrigin(urlText) != expected)
        return fail(QStringLiteral("refused"),
                    QStringLiteral("url not allowed: %1 is not read the same way by the network layer")
                        .arg(originOf(job.url)));

    // A later hop uses the same handle again. The reset clears the options of the hop before, so a
    // POST that became a GET does not keep its body; the handle must already be out of the multi
    // handle, which run() sees to.
    if (!easy)
        easy = curl_easy_init();
    else
        curl_easy_reset(easy);
    if (!easy)
        return fail(QStringLiteral("failed"), QStringLiteral("the network layer could not start a request"));
    // A redirect's own body and length check must not count towards the reply of the next hop.
    errors[0] = 0;
    body.clear();
    lengthChecked = false;

    curl_easy_setopt(easy, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // Given up once no byte has moved for the time allowed (connecting included).
    const long seconds = std::max(1L, long(job.timeoutMs / 1000));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(job.timeoutMs));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);

    // The page's headers as they are; libcurl's own Accept and Expect (and
    // the form-urlencoded Content-Type of a bare body) are taken out.
    curl_slist_free_all(headers);
    headers = nullptr;
    for (const auto &[name, value] : job.headers) {
        // "Name;" is how libcurl is told to send a header with an empty value.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        headers = curl_slist_append(headers, line.constData());
    }
    if (!hasHeader(job.headers, "accept")) headers = curl_slist_append(headers, "Accept:");
    if (!hasHeader(job.headers, "expect")) headers = curl_slist_append(headers, "Expect:");
    // A form keeps libcurl's own Content-Type, because that header carries the boundary between
    // the parts.
    if (!job.form && !hasHeader(job.headers, "content-type"))
        headers = curl_slist_append(headers, "Content-Type:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    if (mime) curl_mime_free(mime);
    mime = nullptr;
    const QByteArray &method = job.method;
    const bool post = method == "POST";
    // Tested first, so a HEAD request sends no body even when the job has data or a form.
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (job.form) {
        mime = curl_mime_init(easy);
        for (const FormPart &f : *job.form) {
            curl_mimepart *part = curl_mime_addpart(mime);
            // libcurl copies the name, the bytes, the file name and the type, so these temporaries
            // need not outlive their calls.
            curl_mime_name(part, f.name.toUtf8().constData());
            curl_mime_data(part, f.data.constData(), size_t(f.data.size()));
            if (f.fileName) curl_mime_filename(part, f.fileName->toUtf8().constData());
            if (f.mime) curl_mime_type(part, f.mime->toUtf8().constData());
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
        // The form option alone makes the request a POST; this changes only the method word and
        // leaves the body as it is.
        if (!post) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (job.data || method == "PUT" || method == "PATCH" || post) {
        // A body, or the empty one these methods carry (Content-Length: 0).
        static const QByteArray none("");
        // libcurl reads these bytes in place during the transfer, so the reference must be to the
        // job's own data or to the static empty array, not to a local copy. The explicit size lets
        // a body contain zero bytes.
        const QByteArray &bytes = job.data ? *job.data : none;
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bytes.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bytes.constData());
        if (!post) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    }
    return {};
}

HttpTransport::HttpTransport() {
    // A static local, so libcurl is initialised once per process however many transports are made.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        log::error(log::Commands, "libcurl did not start: {}", curl_easy_strerror(initialised));
    multi_ = curl_multi_init();
    // As many connections to one service at a time as a browser opens.
    curl_multi_setopt(multiOf(multi_), CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
    // Started last, because run() uses multi_ from its first lines.
    thread_ = std::thread([this] { run(); });
}

HttpTransport::~HttpTransport() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Cuts short the poll in run(), which could otherwise sleep for up to a second. The multi
    // handle is freed only after the join, since the thread uses it until it returns.
    curl_multi_wakeup(multiOf(multi_));
    thread_.join();
    curl_multi_cleanup(multiOf(multi_));
}

void HttpTransport::submit(HttpJob job, Done done) {
    auto r = std::make_unique<Running>();
    r->job = std::move(job);
    r->done = std::move(done);
    {
        std::unique_lock lock(mutex_);
        if (stopping_) {
            // The callback runs without the lock: if it called submit() again, it would wait for a
            // mutex its own thread holds.
            lock.unlock();
            return r->finish(HttpOutcome::Cancelled);
        }
        queued_.push_back(std::move(r));
    }
    curl_multi_wakeup(multiOf(multi_));
}

void HttpTransport::wake() { curl_multi_wakeup(multiOf(multi_)); }

// Callers share one transport for as long as somebody holds it. Only a weak pointer is kept here,
// so the last holder's release destroys the transport and joins its thread, and the next call
// makes a new one.
std::shared_ptr<HttpTransport> HttpTransport::shared() {
    static std::mutex mutex;
    static std::weak_ptr<HttpTransport> current;
    std::lock_guard lock(mutex);
    std::shared_ptr<HttpTransport> t = current.lock();
    if (!t) {
        t = std::make_shared<HttpTransport>();
        current = t;
    }
    return t;
}

// Blocks until the outcome arrives, so it must not be called on the transport's own thread, which
// would then wait for itself. Stopping does not end the wait directly: it cancels the job, and the
// transport answers with a Cancelled outcome.
HttpOutcome HttpTransport::await(HttpJob job, std::stop_token stop) {
    // Shared: the transport's thread may still be inside set_value when get() returns.
    auto outcome = std::make_shared<std::promise<HttpOutcome>>();
    std::future<HttpOutcome> arrived = outcome->get_future();
    // Copied before the job is moved away, because the stop callback still needs it.
    const std::shared_ptr<TransferState> state = job.state;
    submit(std::move(job), [outcome](HttpOutcome o) { outcome->set_value(std::move(o)); });
    // Runs on the thread that stops; the transport notices at once.
    const std::stop_callback cancel(stop, [this, state] {
        state->cancelled = true;
        wake();
    });
    return arrived.get();
}

std::function<Result<void>(const QUrl &)> noDowngrade(const QUrl &from) {
    const auto isSecure = [](const QUrl &url) {
        return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    };
    // Each hop is judged against the one before it.
    return [isSecure, secure = isSecure(from)](const QUrl &to) mutable -> Result<void> {
        const bool toSecure = isSecure(to);
        if (secure && !toSecure)
            return fail(QStringLiteral("refused"),
                        QStringLiteral("redirect to %1 not allowed: from https to plain http")
                            .arg(originOf(to).isEmpty() ? to.scheme() : originOf(to)));
        // From http to https to http, the first hop passes and sets this to true, so the second is
        // refused although the chain began with plain http.
        secure = toSecure;
        return {};
    };
}

void HttpTransport::run() {
    CURLM *multi = multiOf(multi_);
    // Keyed by the easy handle, since that is what libcurl's completion message names.
    std::map<CURL *, std::unique_ptr<Running>> active;
    const auto begin = [&](std::unique_ptr<Running> r) {
        if (r->job.state->cancelled) return r->finish(HttpOutcome::Cancelled);
        if (const Result<void> ready = r->configure(); !ready)
            return r->finish(HttpOutcome::Refused, ready.error().text);
        if (const CURLMcode added = curl_multi_add_handle(multi, r->easy); added != CURLM_OK)
            return r->finish(HttpOutcome::Failed, QString::fromUtf8(curl_multi_strerror(added)));
        // Read before the move, which leaves r empty.
        CURL *easy = r->easy;
        active.emplace(easy, std::move(r));
    };
    // A transfer that ended: the answer, or the next hop of a redirect.
    const auto settle = [&](std::unique_ptr<Running> r, CURLcode code) {
        // Checked before the result code, because giving up on the size reaches libcurl as a write
        // error and would otherwise be reported as a failed transfer.
        if (!r->refused.isEmpty()) return r->finish(HttpOutcome::Refused, r->refused);
        // A job cancelled just as its transfer ended still counts as cancelled, even when the code
        // says success.
        if (r->job.state->cancelled || code == CURLE_ABORTED_BY_CALLBACK)
            return r->finish(HttpOutcome::Cancelled);
        if (code == CURLE_OPERATION_TIMEDOUT)
            return r->finish(HttpOutcome::Failed, QStringLiteral("request timed out: no data for %1 s")
                                                      .arg(std::max(1, r->job.timeoutMs / 1000)));
        if (code != CURLE_OK) {
            QString text = QString::fromUtf8(r->errors[0] ? r->errors : curl_easy_strerror(code));
            long os = 0;  // what the system said, e.g. "Connection refused"
            curl_easy_getinfo(r->easy, CURLINFO_OS_ERRNO, &os);
            if (os != 0)
                text += QStringLiteral(" (%1)").arg(
                    QString::fromStdString(std::system_category().message(int(os))));
            return r->finish(HttpOutcome::Failed, text);
        }
        long status = 0;
        curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &status);
        // libcurl gives the redirect target as an absolute URL, or null when the answer names
        // none; a 301 without a Location header is therefore delivered as an ordinary answer. The
        // text belongs to the handle, so it is copied into `to` before the handle is reset for the
        // next hop.
        char *location = nullptr;
        curl_easy_getinfo(r->easy, CURLINFO_REDIRECT_URL, &location);
        if (isRedirect(status) && location) {
            // With a limit of 10, the tenth redirect is followed and the eleventh fails.
            if (++r->hops > MaxRedirects)
                return r->finish(HttpOutcome::Failed, QStringLiteral("too many redirects"));
            const QUrl to(QString::fromUtf8(location));
            if (const Result<void> admitted = r->job.admitRedirect(to); !admitted)
                return r->finish(HttpOutcome::Refused, admitted.error().text);
            HttpJob &job = r->job;
            // As browsers do: a POST moved by 301 or 302, and anything but
            // GET or HEAD sent on by 303, goes on as a GET without its body.
            if (((status == 301 || status == 302) && job.method == "POST") ||
                (status == 303 && job.method != "GET" && job.method != "HEAD")) {
                job.method = "GET";
                job.data.reset();
                job.form.reset();
                dropHeaders(job.headers, {"content-type", "content-length", "content-encoding",
                                          "content-language", "content-location"});
            }
            // Credentials are for the origin the page addressed.
            if (originOf(to) != originOf(job.url)) dropHeaders(job.headers, {"authorization"});
            // Changed only now: the origin comparison above needs the address of the hop before,
            // and a refused redirect reports that address too.
            job.url = to;
            return begin(std::move(r));
        }
        HttpOutcome o;
        o.kind = HttpOutcome::Answer;
        o.url = r->job.url;
        o.status = int(status);
        curl_header *prev = nullptr;
        // -1 asks for the headers of the handle's last request. A repeated header gives one entry
        // each time, and the name and value are copied because libcurl owns them.
        while (curl_header *h = curl_easy_nextheader(r->easy, CURLH_HEADER, -1, prev)) {
            o.headers.append({QByteArray(h->name), QByteArray(h->value)});
            prev = h;
        }
        o.body = std::move(r->body);
        r->done(std::move(o));
    };

    for (;;) {
        // The whole queue is taken in one swap, so setup and callbacks run without the lock and
        // submit() does not wait for them.
        std::deque<std::unique_ptr<Running>> fresh;
        bool stopping = false;
        {
            std::lock_guard lock(mutex_);
            fresh.swap(queued_);
            stopping = stopping_;
        }
        if (stopping) {
            for (auto &r : fresh) r->finish(HttpOutcome::Cancelled);
            for (auto &[easy, r] : active) {
                // Each handle leaves the multi handle before `active` is destroyed on return and
                // frees it; the destructor cleans up the multi handle after that.
                curl_multi_remove_handle(multi, easy);
                r->finish(HttpOutcome::Cancelled);
            }
            return;
        }
        for (auto &r : fresh) begin(std::move(r));
        // Ends cancelled transfers on each round, without waiting for libcurl to call
        // onProgress().
        for (auto it = active.begin(); it != active.end();) {
            if (!it->second->job.state->cancelled) {
                ++it;
                continue;
            }
            curl_multi_remove_handle(multi, it->first);
            it->second->finish(HttpOutcome::Cancelled);
            it = active.erase(it);
        }

        int running = 0;
        if (const CURLMcode m = curl_multi_perform(multi, &running); m != CURLM_OK)
            log::error(log::Commands, "http transport: {}", curl_multi_strerror(m));
        int left = 0;
        while (CURLMsg *msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // Handle and code are copied first, because the message is no longer valid once the
            // handle is removed.
            CURL *easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            curl_multi_remove_handle(multi, easy);
            auto it = active.find(easy);
            if (it == active.end()) continue;
            std::unique_ptr<Running> r = std::move(it->second);
            // Erased before settle(), which may add the same handle again for the next hop; a
            // later erase would drop that new entry.
            active.erase(it);
            settle(std::move(r), code);
        }
        // Sleeps until there is network activity, a wake-up or a second has passed. A wake-up sent
        // before the poll begins still ends it at once, so a job queued since the swap above is
        // not left waiting.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

}  // namespace lumora
