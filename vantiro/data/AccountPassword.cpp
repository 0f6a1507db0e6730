/*
 * Turns clear passwords into text that describes itself and checks typed passwords against it.
 * hash() draws a salt, derives a key and writes both beside the iteration count, so verify() can
 * repeat the derivation from the text alone, even after setIterations() changed the count for new
 * hashes. toStoredForm() and fromStoredForm() convert between the column's text and the marked
 * text held in memory.
 */
#include "AccountPassword.h"

#include "CoreUtil.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>

namespace {
// Atomic, so a hash being made on one thread reads a whole value while another thread changes it.
std::atomic<int> currentIterations{AccountPassword::DefaultIterations};

// Iterations a stored hash may claim; bounds the work a crafted value can cause.
constexpr int MinIterations = 1;
constexpr int MaxIterations = 10000000;

struct ParsedHash
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// Accepts exactly three parts after the prefix: a count from 1 to 10000000, a salt of 16 bytes and
// a key of 32. out is written only at the end, so a refused text leaves it unchanged.
bool parseHash(const QString &text, ParsedHash &out)
{
    if (!text.startsWith(QLatin1String(AccountPassword::HashPrefix)))
        return false;
    const QStringList parts = text.mid(int(qstrlen(AccountPassword::HashPrefix))).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const int iterations = parts.at(0).toInt(&ok);
    if (!ok || iterations < MinIterations || iterations > MaxIterations)
        return false;
    // The strict option refuses stray characters, which the default Base64 decoding skips.
    const auto decodeStrict = [](const QString &part, QByteArray &bytes) {
        const auto result =
            QByteArray::fromBase64Encoding(part.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return false;
        bytes = result.decoded;
        return true;
    };
    QByteArray salt;
    QByteArray key;
    if (!decodeStrict(parts.at(1), salt) || !decodeStrict(parts.at(2), key))
        return false;
    if (salt.size() != AccountPassword::SaltBytes || key.size() != AccountPassword::KeyBytes)
        return false;
    out.iterations = iterations;
    out.salt = salt;
    out.key = key;
    return true;
}

QByteArray deriveKey(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              AccountPassword::KeyBytes);
}

// Compares in time independent of where the first difference is.
bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}
} // namespace

QString AccountPassword::hash(const QString &clearPassword)
{
    return hash(clearPassword, iterations());
}

QString AccountPassword::hash(const QString &clearPassword, int iterationCount)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // fillRange() writes 32-bit words, here 16 / 4 = 4 of them, so SaltBytes must stay a multiple
    // of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltBytes / 4);
    const QByteArray key = deriveKey(clearPassword, salt, iterationCount);
    return QLatin1String(HashPrefix) + QString::number(iterationCount) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

bool AccountPassword::isHash(const QString &text)
{
    ParsedHash parsed;
    return parseHash(text, parsed);
}

bool AccountPassword::isLegacy(const QString &text)
{
    return text.startsWith(QLatin1String(LegacyPrefix));
}

// Hashes and marked legacy values are sorted out first, so writing an account back does not hash
// its credential again. For example "base64$YWJj" goes back to "YWJj".
QString AccountPassword::toStoredForm(const QString &memoryPassword)
{
    if (isHash(memoryPassword))
        return memoryPassword;
    if (isLegacy(memoryPassword))
        return memoryPassword.mid(int(qstrlen(LegacyPrefix)));
    return hash(memoryPassword);
}

QString AccountPassword::fromStoredForm(const QString &storedValue)
{
    if (storedValue.startsWith(QLatin1String(HashPrefix)))
        return storedValue;
    return QLatin1String(LegacyPrefix) + storedValue;
}

bool AccountPassword::verify(const QString &credential, const QString &typedPassword, bool *legacy)
{
    if (legacy)
        *legacy = false;
    if (credential.startsWith(QLatin1String(HashPrefix))) {
        ParsedHash parsed;
        // A text with the hash prefix that does not parse fails here and is never compared as a
        // legacy value.
        if (!parseHash(credential, parsed))
            return false;
        return equalConstantTime(deriveKey(typedPassword, parsed.salt, parsed.iterations), parsed.key);
    }
    const QString stored = isLegacy(credential) ? credential.mid(int(qstrlen(LegacyPrefix))) : credential;
    // The older versions stored the Base64 form of the local 8-bit bytes.
    const bool match = equalConstantTime(CoreUtil::encodeBase64(typedPassword).toLatin1(), stored.toLatin1());
    if (match && legacy)
        *legacy = true;
    return match;
}

void AccountPassword::setIterations(int value)
{
    // Counts above MaxIterations are cut to it, because parseHash() would refuse the resulting
    // hash: 20000000 becomes 10000000, and 0 becomes 120000.
    currentIterations = value > 0 ? qMin(value, MaxIterations) : int(DefaultIterations);
}

int AccountPassword::iterations()
{
    return currentIterations;
}
