/*
 * Defines coated classes whose published members cover many value kinds, so that tests can build
 * attribute descriptors from them and assign values through those descriptors. Published registers
 * the members, and the order of its calls becomes the attribute order that tests index by.
 * InitAttrInfo then adjusts single descriptors by name. Hook overrides and the notification
 * recorder append what they receive to lists that tests read back.
 */
#pragma once
// Small coated classes shared by the attribute and coated-object tests.

#include "UKAttrInfoTypeRegistry.h"
#include "UKCoatedObject.h"

#include <QList>

namespace CoatedTest {

enum class TShade { Light, Dark };

// A bounded percent type and an alias of it with tighter bounds.
K_DECLARE_TYPE(TTestPercent, double);
K_DECLARE_TYPE(TTestSmallPercent, double);

class TItem : public TCoatedObject
{
    K_COATED(TItem, TCoatedObject)
public:
    QString Caption;
    static void Published(TPublisher<TItem> &p) { p.Field("Caption", &TItem::Caption); }
};

class TItems : public TCoatedCollection
{
    K_COATED_COLLECTION(TItems, TCoatedCollection, TItem)
};

class TSample : public TCoatedObject
{
    K_COATED(TSample, TCoatedObject)
public:
    QString Name;
    qint32 Count = 0;
    qint64 Ref = 0;
    bool Active = false;
    double Amount = 0;
    TCurrency Price;
    TDateTime Moment;
    TDateTime Day;
    TDateTime Clock;
    QString Notes;
    float Ratio = 0;
    TShade Shade = TShade::Light;
    double Percent = 0;
    double SmallPercent = 0;
    std::unique_ptr<TItems> Items = std::make_unique<TItems>(this);
    // A setter that keeps 7 when Null is assigned.
    qint32 Sticky = 0;

    qint32 Twice() const { return Count * 2; }
    qint32 GetSticky() const { return Sticky; }
    void SetSticky(qint32 v)
    {
        // The flag is looked up by attribute name. Clearing it here ends the Null assignment for
        // Sticky, and 7 replaces whatever value was passed; an ordinary assignment finds the flag
        // unset and stores v as given.
        if (IsSettingNull(QStringLiteral("Sticky"))) {
            SetSettingNull(QStringLiteral("Sticky"), false);
            v = 7;
        }
        Sticky = v;
    }

    static void Published(TPublisher<TSample> &p)
    {
        p.Field("Name", &TSample::Name);
        p.Field("Count", &TSample::Count);
        p.Field("Ref", &TSample::Ref);
        p.Field("Active", &TSample::Active);
        p.Field("Amount", &TSample::Amount);
        p.Field("Price", &TSample::Price);
        p.Field("Moment", &TSample::Moment);
        // Day, Clock and Moment share TDateTime storage, and the explicit type argument selects
        // the behaviour: Day keeps 45000 of 45000.75, Clock keeps 0.25 of 45000.25.
        p.Field<pt::TDate>("Day", &TSample::Day);
        p.Field<pt::TTime>("Clock", &TSample::Clock);
        p.Field<pt::TMemoBlob>("Notes", &TSample::Notes);
        // Takes no place in the attribute numbering, so Shade directly follows Notes there.
        p.Field("Ratio", &TSample::Ratio);
        p.Field("Shade", &TSample::Shade);
        p.Field<TTestPercent>("Percent", &TSample::Percent);
        p.Field<TTestSmallPercent>("SmallPercent", &TSample::SmallPercent);
        p.Property("Twice", &TSample::Twice);
        p.Property("Sticky", &TSample::GetSticky, &TSample::SetSticky);
        p.Field("Items", &TSample::Items);
    }

    static void InitAttrInfo(TAttrInfo *info)
    {
        // Names and lengths pair up by position, and lists of unequal size raise EKernel. Case is
        // ignored, so "name" limits Name to 5 characters.
        SetStringAttrLengths(info, {QStringLiteral("name")}, {5});
        if (info->Name == u"Count") {
            auto *i = static_cast<TIntegerAttrInfo *>(info);
            // The bound counts only together with afHasMax, and it is inclusive: 10 passes, 11
            // raises.
            i->Max = 10;
            i->Flags = afHasMax;
        }
    }

    // Records what the hooks saw.
    QList<int> Edited;
    QList<bool> ModifiedStates;
    void AttrEdited(int index) override { Edited.append(index); }
    void ModifiedChanged(bool state) override { ModifiedStates.append(state); }
};

// A descendant adds one attribute after the inherited ones.
class TSampleEx : public TSample
{
    K_COATED(TSampleEx, TSample)
public:
    QString Extra;
    static void Published(TPublisher<TSampleEx> &p) { p.Field("Extra", &TSampleEx::Extra); }
};

// Records every notification it gets.
class TRecorder : public IConsumer
{
public:
    struct TEntry
    {
        // Not owned, so do not dereference it once the sender is gone.
        TEventNotifier *Sender;
        int Code;
        int Depth;
        TVariantDynArray Params;
    };
    QList<TEntry> Log;
    void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) override
    {
        Log.append({sender, code, depth, params});
    }
    QList<int> Codes() const
    {
        QList<int> r;
        for (const TEntry &e : Log)
            r.append(e.Code);
        return r;
    }
};

} // namespace CoatedTest
