#pragma once

#include <QString>

#include <optional>

namespace lumora {

// Saved passwords, in the operating system's credential store.
class Keychain {
public:
    virtual ~Keychain() = default;
    // Nothing when there is no entry or it cannot be read.
    virtual std::optional<QString> read(const QString &account) = 0;
    virtual bool write(const QString &account, const QString &secret) = 0;
    virtual bool remove(const QString &account) = 0;
};

// QtKeychain: the Windows Credential Manager on Windows, the Secret Service
// on Linux. One entry per account under the service "L.LUMORA".
class SystemKeychain : public Keychain {
public:
    static constexpr const char *Service = "L.LUMORA";
    std::optional<QString> read(const QString &account) override;
    bool write(const QString &account, const QString &secret) override;
    bool remove(const QString &account) override;
};

}  // namespace lumora
