#pragma once
// The typed descriptors, one per attribute type, each with its chain of
// validators that every assignment through the attribute runs.

#include "UKAttrInfo.h"

#include <functional>
#include <vector>

// Flags bits of the bounded descriptors.
enum : quint8 {
    afHasMin = 1 << 0,
    afMinExclusive = 1 << 1,
    afHasMax = 1 << 2,
    afMaxExclusive = 1 << 3,
};

// The validator chain of a descriptor whose values travel as T.
template <class T>
class TTypedAttrInfo : public TAttrInfo
{
public:
    // (object, attribute index, value, is-null): may change both, or raise.
    using TProcessProc = std::function<void(TCoatedObject *obj, int index, T &value, bool &isNull)>;

    void AddProcessProc(TProcessProc proc)
    {
        KernelAssert(!m_frozen, Name);
        m_chain.push_back(std::move(proc));
    }
    int ProcessProcCount() const { return int(m_chain.size()); }

    // Runs the chain; a single validator is called directly.
    void Process(TCoatedObject *obj, int index, T &value, bool &isNull) const
    {
        switch (m_chain.size()) {
        case 0:
            return;
        case 1:
            m_chain.front()(obj, index, value, isNull);
            return;
        default:
            for (const TProcessProc &p : m_chain)
                p(obj, index, value, isNull);
        }
    }

    void BeginConfigure() override
    {
        m_frozen = false;
        m_chain.clear();
        if (ReadOnly)
            AddProcessProc([name = Name](TCoatedObject *, int, T &, bool &) { RaiseReadOnly(name); });
    }
    TAttrInfo *EndConfigure() override
    {
        AddOwnProcessProcs();
        m_frozen = true;
        return this;
    }

protected:
    // The validators the type itself appends last (rounding, bounds, length).
    virtual void AddOwnProcessProcs() {}

private:
    [[noreturn]] static void RaiseReadOnly(const QString &name);
    std::vector<TProcessProc> m_chain;
    bool m_frozen = false;
};

// Raises EKernel "Атрибут %s не может быть изменен".
[[noreturn]] void RaiseReadOnlyAttr(const QString &name);
// Raises the bound message a float attribute with these bounds gives for the value.
void CheckFloatBounds(double value, double min, double max, quint8 flags);

template <class T>
void TTypedAttrInfo<T>::RaiseReadOnly(const QString &name)
{
    RaiseReadOnlyAttr(name);
}

class TIntegerAttrInfo : public TTypedAttrInfo<qint32>
{
    K_CLASS(TIntegerAttrInfo, TAttrInfo)
public:
    qint32 Min = 0;
    qint32 Max = 0;
    quint8 Flags = 0;

protected:
    void AddOwnProcessProcs() override;
};
using TIntegerAttrProcessProc = TIntegerAttrInfo::TProcessProc;

class TInt64AttrInfo : public TTypedAttrInfo<qint64>
{
    K_CLASS(TInt64AttrInfo, TAttrInfo)
public:
    qint64 Min = 0;
    qint64 Max = 0;
    quint8 Flags = 0;

protected:
    void AddOwnProcessProcs() override;
};
using TInt64AttrProcessProc = TInt64AttrInfo::TProcessProc;

class TBooleanAttrInfo : public TTypedAttrInfo<bool>
{
    K_CLASS(TBooleanAttrInfo, TAttrInfo)
};
using TBooleanAttrProcessProc = TBooleanAttrInfo::TProcessProc;

class TStringAttrInfo : public TTypedAttrInfo<QString>
{
    K_CLASS(TStringAttrInfo, TAttrInfo)
public:
    int MaxLength = -1; // -1: unlimited

protected:
    void AddOwnProcessProcs() override;
};
using TStringAttrProcessProc = TStringAttrInfo::TProcessProc;

class TFloatAttrInfo : public TTypedAttrInfo<double>
{
    K_CLASS(TFloatAttrInfo, TAttrInfo)
public:
    double Min = 0;
    double Max = 0;
    quint8 Flags = 0;
    int Digits = 0;
    bool RoundOnSet = false;

protected:
    void AddOwnProcessProcs() override;
};
using TFloatAttrProcessProc = TFloatAttrInfo::TProcessProc;

class TDateTimeAttrInfo : public TTypedAttrInfo<TDateTime>
{
    K_CLASS(TDateTimeAttrInfo, TAttrInfo)
public:
    double Min = 0;
    double Max = 0;
    quint8 Flags = 0;

protected:
    void AddOwnProcessProcs() override;
};
using TDateTimeAttrProcessProc = TDateTimeAttrInfo::TProcessProc;

// Values travel as the amount times 10000.
class TCurrencyAttrInfo : public TTypedAttrInfo<qint64>
{
    K_CLASS(TCurrencyAttrInfo, TAttrInfo)
public:
    qint64 Min = 0;
    qint64 Max = 0;
    quint8 Flags = 0;
    int Digits = 0;
    bool RoundOnSet = false;

protected:
    void AddOwnProcessProcs() override;
};
using TCurrencyAttrProcessProc = TCurrencyAttrInfo::TProcessProc;

class TBlobAttrInfo : public TTypedAttrInfo<QString>
{
    K_CLASS(TBlobAttrInfo, TAttrInfo)
};
using TBlobAttrProcessProc = TBlobAttrInfo::TProcessProc;

// Descriptor of object and collection attributes.
class TObjectRefAttrInfo : public TAttrInfo
{
    K_CLASS(TObjectRefAttrInfo, TAttrInfo)
public:
    // The declared class of the described property.
    const TClass *GetObjectClass() const;
};

// The descriptor class of a value attribute type.
const TClass *AttrInfoClassOf(TAttrType type);

// Sets MaxLength of a string descriptor whose name is among the names
// (case-insensitive, first match); the two lists must be equally long.
void SetStringAttrLengths(TAttrInfo *info, const QStringList &names, const QList<int> &lengths);
