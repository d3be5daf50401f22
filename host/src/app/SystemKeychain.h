#pragma once

#include "account/Keychain.h"

namespace lumora {

// The operating system's credential store through QtKeychain: the Windows
// Credential Manager on Windows, the Secret Service on Linux. One entry per
// account under the service "L.LUMORA". The backend is driven from the UI
// thread only; callers on other threads wait for it.
class SystemKeychain : public Keychain {
public:
    static constexpr const char *Service = "L.LUMORA";
    Result<QString> read(const QString &account) override;
    Result<void> write(const QString &account, const QString &secret) override;
    Result<void> remove(const QString &account) override;
};

}  // namespace lumora
