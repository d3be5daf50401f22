#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace lumora {

// "http://host:port" of an address, with the scheme's default port filled
// in; empty for anything but http and https.
QString originOf(const QUrl &url);

// One field of a multipart form body.
struct FormPart {
    QString name;
    QByteArray data;
    std::optional<QString> fileName;
    std::optional<QString> mime;
};

// What the page and the transport share about one request while it runs.
struct TransferState {
    std::atomic<qint64> sent{0};
    std::atomic<qint64> total{-1};  // -1 while unknown
    std::atomic_bool cancelled{false};
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// A request as it leaves: these headers and no others, apart from Host and
// the framing of the body (Content-Length, and a form's own Content-Type).
struct HttpJob {
    QUrl url;
    QByteArray method;  // upper case
    HeaderList headers;
    std::optional<QByteArray> data;             // a body of bytes
    std::optional<std::vector<FormPart>> form;  // or a multipart form
    qint64 maxReplyBytes = 0;
    int timeoutMs = 30000;  // without data moving
    // Asked of every redirect before it is followed: an error saying why it
    // may not be.
    std::function<Result<void>(const QUrl &)> admitRedirect;
    std::shared_ptr<TransferState> state = std::make_shared<TransferState>();
};

struct HttpOutcome {
    enum Kind { Answer, Cancelled, Refused, Failed } kind = Failed;
    QString error;          // for Refused and Failed
    bool tooLarge = false;  // Refused: the reply passed maxReplyBytes
    QUrl url;               // the last address asked
    int status = 0;
    HeaderList headers;  // of the final response, as they came
    QByteArray body;
};

// A redirect rule for the host's own requests: a hop from https to plain
// http is refused; anything else is followed.
std::function<Result<void>(const QUrl &)> noDowngrade(const QUrl &from);

// The one HTTP client of the host: the pages' requests and the host's own
// (the account service, the updater) run on a thread of its own, with
// libcurl (whose requests carry only the headers they are given, unlike the
// Qt network layer, which adds Accept-Language, Accept-Encoding, Connection
// and User-Agent to all). Redirects are followed here, hop by hop, each
// asked of the job's `admitRedirect` before anything is sent. `done` is
// called once per job, on the transport's thread; it must not drop the last
// reference to the transport.
class HttpTransport {
public:
    using Done = std::function<void(HttpOutcome)>;

    HttpTransport();
    // Ends the thread; jobs still running finish as Cancelled.
    ~HttpTransport();
    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    // The transport the host's own requests share; it lives while anybody
    // holds it.
    static std::shared_ptr<HttpTransport> shared();

    void submit(HttpJob job, Done done);
    // Wakes the thread to notice a cancelled job at once.
    void wake();

    // Runs `job` and waits for its outcome on the calling thread (a worker,
    // never the transport's own); `stop` cancels it. No event loop runs.
    HttpOutcome await(HttpJob job, std::stop_token stop = {});

    static constexpr int MaxRedirects = 10;

    struct Running;

private:
    void run();

    std::mutex mutex_;
    std::deque<std::unique_ptr<Running>> queued_;
    bool stopping_ = false;
    void *multi_ = nullptr;  // CURLM
    std::thread thread_;
};

}  // namespace lumora
