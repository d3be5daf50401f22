#include "logging/Log.h"

#include "logging/LogText.h"

#include <iostream>
#include <mutex>

namespace lumora::log {

void print(std::string_view line) {
    static std::mutex m;
    // A value printed here may be anything a page stored: a prefix, one line.
    const std::string safe = escapedForLog(line, MaxPrintBytes);
    std::lock_guard lock(m);
    std::cout << safe << std::endl;
}

void print(const QString &line) {
    const QByteArray utf8 = line.toUtf8();
    print(std::string_view(utf8.constData(), size_t(utf8.size())));
}

}  // namespace lumora::log
