/*
 * Packs bits into 32-bit words, bit i being bit i % 32 of word i / 32. Operations that resize or
 * fill the words finish with ClearTail, which keeps the bits past the size at zero. SetSize relies
 * on that when it grows the array within its last word.
 */
#include "UKBitArray.h"
#include "UKException.h"
#include "UKTranslate.h"

namespace {

[[noreturn]] void RaiseBitIndexError()
{
    throw EBitArrayError(KTr("Номер бита вне диапазона допустимых значений."));
}

qsizetype WordCount(int size)
{
    // Rounds up: 33 bits give 64 / 32 = 2 words, 0 bits give none. Widening first keeps the
    // addition from overflowing near the largest int.
    return (qsizetype(size) + 31) / 32;
}

} // namespace

TBitArray::TBitArray(int size, bool value)
{
    SetSize(size);
    SetAll(value);
}

void TBitArray::SetSize(int size)
{
    if (size < 0)
        RaiseBitIndexError();
    // New words start at zero and the unused bits of the old last word are
    // already clear, so bits past the old size read 0.
    m_words.resize(WordCount(size), 0u);
    // Must be set before ClearTail, which works out the tail from the new size.
    m_size = size;
    ClearTail();
}

bool TBitArray::GetBit(int index) const
{
    CheckBitIndex(index);
    return (m_words[index / 32] >> (index % 32)) & 1u;
}

void TBitArray::SetBit(int index, bool value)
{
    CheckBitIndex(index);
    const quint32 mask = 1u << (index % 32);
    if (value)
        m_words[index / 32] |= mask;
    else
        m_words[index / 32] &= ~mask;
}

void TBitArray::SetAll(bool value)
{
    m_words.fill(value ? ~0u : 0u);
    ClearTail();
}

void TBitArray::Assign(const TBitArray &other)
{
    m_size = other.m_size;
    m_words = other.m_words;
}

void TBitArray::OrWith(const TBitArray &other)
{
    // Equal sizes mean equal word counts and clear tails on both sides, so the loop stays in range
    // and the result's tail stays clear.
    if (other.m_size != m_size)
        throw EBitArrayError(KTr("Размеры битовых массивов различаются"));
    for (qsizetype i = 0; i < m_words.size(); ++i)
        m_words[i] |= other.m_words[i];
}

void TBitArray::CheckBitIndex(int index) const
{
    if (index < 0 || index >= m_size)
        RaiseBitIndexError();
}

void TBitArray::ClearTail()
{
    const int used = m_size % 32;
    // With 40 bits, used is 8 and the mask 0xFF. A multiple of 32 has no tail, and size 0 has no
    // last word to touch.
    if (used != 0)
        m_words.last() &= (1u << used) - 1u;
}
