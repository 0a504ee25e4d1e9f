#pragma once
// Result rows kept in memory by the query builder: one typed value and one
// null flag per column, all rows of a result sharing one column description.
// Columns are addressed by index; their names belong to the builder.

#include "UKAttrInfo.h"
#include "UKBitArray.h"
#include "UKVariant.h"

#include <QByteArray>
#include <QList>
#include <memory>
#include <vector>

class IAttrListDescription : public IInterface
{
public:
    virtual int GetCount() const = 0;
    virtual int GetOffset(int index) const = 0;
    virtual TAttrType GetAttrType(int index) const = 0;
    virtual int GetDataSize() const = 0;
};
using IAttrListDescriptionPtr = std::shared_ptr<IAttrListDescription>;

class TAttrListDescription : public IAttrListDescription
{
public:
    // Each column starts where the previous one ends, in a slot sized by its type.
    explicit TAttrListDescription(const QList<TAttrType> &types);

    int GetCount() const override { return int(m_types.size()); }
    int GetOffset(int index) const override { return m_offsets.at(index); }
    TAttrType GetAttrType(int index) const override { return m_types.at(index); }
    int GetDataSize() const override { return m_dataSize; }

    static int SlotSize(TAttrType type);

private:
    QList<TAttrType> m_types;
    QList<int> m_offsets;
    int m_dataSize = 0;
};

class TAttrList : public TObject
{
    K_CLASS(TAttrList, TObject)
public:
    // Every column reads Null.
    explicit TAttrList(IAttrListDescriptionPtr description);

    const IAttrListDescriptionPtr &Description() const { return m_description; }
    int Count() const { return m_description->GetCount(); }

    TVariant GetValue(int index) const;
    // GetValue(index).AsDouble(), read from a number's slot without a variant: sums and conversions read every row.
    double GetDouble(int index) const;
    // Null sets the flag and keeps the slot; other values are converted to the column's type.
    void SetValue(int index, const TVariant &value);
    bool IsNull(int index) const { return m_nulls.GetBit(index); }
    // What SetValue writes for a number already in the column's own storage, without a
    // variant: false, and nothing written, when the column keeps another type.
    bool SetInteger(int index, qint32 value);
    bool SetInt64(int index, qint64 value);
    bool SetCurrencyRaw(int index, qint64 raw); // ten-thousandths
    bool SetFloat(int index, double value);     // a float or date-time column
    void SetNull(int index);
    // The order CompareVariants gives the two values of a column (Null first),
    // read straight from the slots: sorting many rows makes no variants.
    int CompareValues(int index, const TAttrList &other) const;

    std::unique_ptr<TAttrList> Clone() const;
    // Into a row of the same description.
    void CopyTo(TAttrList &dest) const;
    // CopyTo for a row of the very same description object; any other row is refused (EConvertError).
    void AssignTo(TAttrList &dest) const;
    void Assign(const TAttrList &source) { source.AssignTo(*this); }

private:
    void CheckColumn(int index) const;
    template <class T>
    T Slot(int index) const;
    template <class T>
    void SetSlot(int index, T value);
    template <class T>
    bool SetOwnType(int index, T value, TAttrType type, TAttrType alsoType);

    IAttrListDescriptionPtr m_description;
    QByteArray m_values;          // the numeric slots
    std::vector<QString> m_texts; // the texts set, in the order first set (a text slot tells where)
    TBitArray m_nulls;
};
using TAttrListPtr = std::unique_ptr<TAttrList>;

// A query whose current row's columns can go into a row without a variant. Found on a query by dynamic_cast.
class IAttrListColumnSource
{
public:
    // Writes what SetValue(column, GetValue(index)) writes when that takes no
    // variant; false, and nothing written, otherwise.
    virtual bool CopyColumn(int index, TAttrList &row, int column) = 0;

protected:
    virtual ~IAttrListColumnSource() = default;
};
