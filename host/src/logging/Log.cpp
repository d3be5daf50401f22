/*
 * Writes each line to standard output under one mutex, so lines from several threads do not mix;
 * QString goes out as UTF-8.
 */
#include "logging/Log.h"

#include <iostream>
#include <mutex>

namespace lumora::log {

void print(std::string_view line) {
    static std::mutex m;
    std::lock_guard lock(m);
    std::cout << line << std::endl;
}

void print(const QString &line) {
    const QByteArray utf8 = line.toUtf8();
    print(std::string_view(utf8.constData(), size_t(utf8.size())));
}

}  // namespace lumora::log
