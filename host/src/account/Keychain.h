#pragma once

#include <QString>

#include <optional>

namespace lumora {

// Saved passwords, in the operating system's credential store. Calls wait
// for the store's answer, and come from several worker threads at once:
// an implementation serialises them itself.
class Keychain {
public:
    virtual ~Keychain() = default;
    // Nothing when there is no entry or it cannot be read.
    virtual std::optional<QString> read(const QString &account) = 0;
    virtual bool write(const QString &account, const QString &secret) = 0;
    virtual bool remove(const QString &account) = 0;
};

}  // namespace lumora
