#pragma once

class QNetworkAccessManager;

namespace lumora {

class CommandTable;

// `http.fetch`: the pages' HTTP client. Only http and https addresses; the
// request runs asynchronously on `network` (which lives on the UI thread).
// Any HTTP status is an answer; only a failed transfer is an error.
void addHttp(CommandTable &table, QNetworkAccessManager &network);

}  // namespace lumora
