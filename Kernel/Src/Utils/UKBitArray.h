#pragma once
// A fixed-size array of bits kept in 32-bit words.

#include "UKObject.h"

#include <QList>
#include <QtGlobal>

class TBitArray : public TObject
{
    K_CLASS(TBitArray, TObject)
public:
    // A negative size raises EBitArrayError.
    explicit TBitArray(int size = 0, bool value = false);

    int Size() const { return m_size; }
    // Bits past the old size start clear; a negative size raises EBitArrayError.
    void SetSize(int size);

    // An index outside 0..Size-1 raises EBitArrayError.
    bool GetBit(int index) const;
    void SetBit(int index, bool value);
    void SetAll(bool value);

    // Takes the size and the bits of the other array.
    void Assign(const TBitArray &other);
    // Arrays of different sizes raise EBitArrayError.
    void OrWith(const TBitArray &other);

private:
    void CheckBitIndex(int index) const;
    // Keeps the unused bits of the last word clear, so growing reveals zeros.
    void ClearTail();

    int m_size = 0;
    QList<quint32> m_words;
};
