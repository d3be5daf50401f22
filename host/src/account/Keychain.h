#pragma once

#include "core/Result.h"

#include <QString>

namespace lumora {

// Saved passwords, in the operating system's credential store. Calls wait
// for the store's answer, and come from several worker threads at once:
// an implementation serialises them itself.
class Keychain {
public:
    // Error codes: no entry for the account, or the store failed or did not answer.
    static constexpr auto Absent = "absent";
    static constexpr auto Failed = "keychain";

    virtual ~Keychain() = default;
    virtual Result<QString> read(const QString &account) = 0;
    virtual Result<void> write(const QString &account, const QString &secret) = 0;
    // Removing an entry that is not there is an Error with the code Absent.
    virtual Result<void> remove(const QString &account) = 0;
};

}  // namespace lumora
