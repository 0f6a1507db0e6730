#pragma once

#include <QString>

// The stored form of account passwords: a salted PBKDF2-SHA256 hash
// "pbkdf2-sha256$<iterations>$<salt>$<key>" (salt and key in Base64). Databases
// of older versions hold the Base64 form of the password instead; such a value
// still verifies and is replaced by a hash at the account's next log-in.
//
// In memory an account read from the database carries its stored credential,
// never the clear password: a hash as stored, or a legacy value marked with the
// prefix "base64$" so it is not mistaken for a new clear password. Anything else
// in PTZAccount::password is a clear password that the next write hashes.
class AccountPassword
{
public:
    static constexpr const char *HashPrefix = "pbkdf2-sha256$";
    static constexpr const char *LegacyPrefix = "base64$";
    static constexpr int DefaultIterations = 120000;
    static constexpr int SaltBytes = 16;
    static constexpr int KeyBytes = 32;

    // A new salted hash of a clear password.
    static QString hash(const QString &clearPassword);
    static QString hash(const QString &clearPassword, int iterations);

    // True for a well-formed hash text.
    static bool isHash(const QString &text);
    // True for the in-memory form of a legacy stored value.
    static bool isLegacy(const QString &text);

    // The text to store for an in-memory password: a hash stays, a legacy value
    // goes back to its stored Base64 text, a clear password is hashed.
    static QString toStoredForm(const QString &memoryPassword);
    // The in-memory form of a value read from the Password column.
    static QString fromStoredForm(const QString &storedValue);

    // Checks a typed password against a stored credential (in memory or column
    // form). A legacy value sets *legacy when given.
    static bool verify(const QString &credential, const QString &typedPassword, bool *legacy = nullptr);

    // Iterations for new hashes (tests lower it; 0 or less restores the default).
    static void setIterations(int iterations);
    static int iterations();
};
