/*
 * Makes and checks the local PIN proofs. make draws a 16-byte salt from the system generator,
 * derives a 32-byte PBKDF2 key and joins the scheme, count, salt and key with "$". verify goes by
 * the form it recognises: the salted form is parsed and derived again with its own count and salt,
 * a 64-character lower-case hex text is taken as a SHA-256 digest, and anything else is compared
 * as plain text. Every comparison goes through sameBytes.
 */
#include "pinproof.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString scheme = QStringLiteral("pbkdf2-sha256");
constexpr int saltBytes = 16;
constexpr int keyBytes = 32;
// A count is read from the stored text, so this bound caps how long a single verify can take.
constexpr int maxIterations = 10000000; // a stored count beyond this is not ours

QByteArray derive(const QString &pin, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, iterations,
                                              keyBytes);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    int difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= a.at(i) ^ b.at(i);
    return difference == 0;
}

bool isBareDigest(const QString &proof)
{
    // 64 hex characters are the 32 bytes of a SHA-256 digest.
    if (proof.size() != 64)
        return false;
    for (const QChar c : proof) {
        // Only lower-case hex is taken, which is what toHex writes. An upper-case digest falls
        // through to the plain-text comparison.
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

} // namespace

QString PinProof::make(const QString &pin, int iterations)
{
    QByteArray salt(saltBytes, Qt::Uninitialized);
    // The 16 bytes are filled as four 32-bit words, saltBytes / 4 = 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), saltBytes / 4);
    // With the default count the result reads "pbkdf2-sha256$100000$" followed by 32 hex
    // characters of salt, a "$" and 64 hex characters of key.
    return QStringList {scheme, QString::number(iterations), QString::fromLatin1(salt.toHex()),
                        QString::fromLatin1(derive(pin, salt, iterations).toHex())}
        .join(QLatin1Char('$'));
}

bool PinProof::isCurrent(const QString &proof)
{
    return proof.startsWith(scheme + QLatin1Char('$'));
}

bool PinProof::verify(const QString &proof, const QString &pin)
{
    // An empty proof or PIN never verifies, so an empty setting proves nothing.
    if (proof.isEmpty() || pin.isEmpty())
        return false;
    if (isCurrent(proof)) {
        const QStringList parts = proof.split(QLatin1Char('$'));
        if (parts.size() != 4)
            return false;
        bool ok = false;
        const int iterations = parts.at(1).toInt(&ok);
        const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
        const QByteArray key = QByteArray::fromHex(parts.at(3).toLatin1());
        // A count outside 1 to 10,000,000, an empty salt or a key that is not 32 bytes makes the
        // proof invalid rather than checked.
        if (!ok || iterations < 1 || iterations > maxIterations || salt.isEmpty() || key.size() != keyBytes)
            return false;
        return sameBytes(derive(pin, salt, iterations), key);
    }
    if (isBareDigest(proof))
        return sameBytes(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex(),
                         proof.toLatin1());
    // The last form compares the UTF-8 bytes of the stored text and the PIN.
    return sameBytes(proof.toUtf8(), pin.toUtf8());
}
