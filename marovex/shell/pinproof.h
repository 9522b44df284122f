#pragma once

#include <QString>

// The local proof that this installation knows the settings PIN, without the
// PIN itself: PBKDF2-HMAC-SHA256 with a fresh random salt, stored as
// "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>". Proofs of earlier
// installations (a bare SHA-256 digest of the PIN, or the PIN in plain text)
// are still recognised so that they can be replaced once.
class PinProof
{
public:
    static constexpr int DefaultIterations = 100000;

    static QString make(const QString &pin, int iterations = DefaultIterations);
    // True when the stored proof (any of the three forms) proves the PIN.
    static bool verify(const QString &proof, const QString &pin);
    // True for a proof in the salted form; earlier forms are to be replaced.
    static bool isCurrent(const QString &proof);
};
