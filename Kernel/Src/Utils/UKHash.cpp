#include "UKHash.h"
#include "UKException.h"

#include <gcrypt.h>
#include <array>

namespace {

void EnsureGcrypt()
{
    static const bool ready = [] {
        if (!gcry_check_version(GCRYPT_VERSION))
            RaiseKernelError(QStringLiteral("libgcrypt version mismatch"));
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
}

// The Sapphire II state: a card deck shuffled by every byte that passes.
// Hashing follows the cipher's published description: no key, so the deck
// starts in reverse order (cards[i] = 255 - i) with rotor 1, ratchet 3,
// avalanche 5, last plain 7 and last cipher 11; every input byte is encrypted
// and the output dropped; the final stirring encrypts the bytes 255 down to 0;
// the digest is the output of encrypting zero bytes, one per digest byte.
class Sapphire
{
public:
    Sapphire()
    {
        for (int i = 0; i < 256; ++i)
            m_cards[i] = quint8(255 - i);
    }

    quint8 Encrypt(quint8 b)
    {
        m_ratchet += m_cards[m_rotor++];
        const quint8 swap = m_cards[m_lastCipher];
        m_cards[m_lastCipher] = m_cards[m_ratchet];
        m_cards[m_ratchet] = m_cards[m_lastPlain];
        m_cards[m_lastPlain] = m_cards[m_rotor];
        m_cards[m_rotor] = swap;
        m_avalanche += m_cards[swap];
        m_lastCipher = b ^ m_cards[quint8(m_cards[m_ratchet] + m_cards[m_rotor])]
                       ^ m_cards[m_cards[quint8(m_cards[m_lastPlain] + m_cards[m_lastCipher] + m_cards[m_avalanche])]];
        m_lastPlain = b;
        return m_lastCipher;
    }

private:
    std::array<quint8, 256> m_cards{};
    quint8 m_rotor = 1;
    quint8 m_ratchet = 3;
    quint8 m_avalanche = 5;
    quint8 m_lastPlain = 7;
    quint8 m_lastCipher = 11;
};

} // namespace

QByteArray TigerHash(const QByteArray &data)
{
    EnsureGcrypt();
    QByteArray digest(int(gcry_md_get_algo_dlen(GCRY_MD_TIGER1)), '\0');
    gcry_md_hash_buffer(GCRY_MD_TIGER1, digest.data(), data.constData(), size_t(data.size()));
    return digest;
}

QByteArray SapphireHash(const QByteArray &data, int digestSize)
{
    if (digestSize < 1 || digestSize > 255)
        RaiseKernelError(QStringLiteral("Sapphire digest size out of range"));
    Sapphire s;
    for (char c : data)
        s.Encrypt(quint8(c));
    for (int i = 255; i >= 0; --i)
        s.Encrypt(quint8(i));
    QByteArray digest(digestSize, '\0');
    for (int i = 0; i < digestSize; ++i)
        digest[i] = char(s.Encrypt(0));
    return digest;
}
