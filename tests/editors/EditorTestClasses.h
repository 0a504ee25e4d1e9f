/*
 * Provides an in-memory object with one attribute for each kind of value the editors handle, and a
 * collection of such objects. Members are plain values; the type named at publishing selects the
 * rules, so Count is limited and Rate rounded only when set as attributes.
 */
#pragma once
// Coated classes the dataset and editor tests show and edit.

#include "UKAttrInfoTypeRegistry.h"
#include "UKAttrInfoTypes.h"
#include "UKCoatedObject.h"

#include <stdexcept>

namespace EditorTest {

// Rounded to hundredths on assignment.
K_DECLARE_TYPE(TRate, double);
// 0 to 100.
K_DECLARE_TYPE(TSmallCount, qint32);

class TThing : public TCoatedObject
{
    K_COATED(TThing, TCoatedObject)
public:
    qint64 Id = 0;
    TDateTime Day;
    TCurrency Income;
    TCurrency Expense;
    qint32 Count = 0;
    QString Name; // at most 10 characters
    QString Note; // no length
    double Rate = 0;
    bool Done = false;
    TDateTime Clock;
    qint32 Color = 0;
    bool RefuseDone = false; // the Done setter raises while set

    QString Code() const { return QStringLiteral("C") + Name; }
    bool GetDone() const { return Done; }
    void SetDone(bool v)
    {
        // Thrown before the assignment, so a refused change leaves Done as it was.
        if (RefuseDone)
            throw EGUIException(QStringLiteral("Нельзя отметить"));
        Done = v;
    }

    static void Published(TPublisher<TThing> &p)
    {
        p.Field("Id", &TThing::Id);
        p.Field<pt::TDate>("Day", &TThing::Day);
        p.Field("Income", &TThing::Income);
        p.Field("Expense", &TThing::Expense);
        p.Field<TSmallCount>("Count", &TThing::Count);
        p.Field("Name", &TThing::Name);
        p.Field("Note", &TThing::Note);
        p.Field<TRate>("Rate", &TThing::Rate);
        // Published through its accessors so that setting the attribute reaches the refusal in
        // SetDone.
        p.Property("Done", &TThing::GetDone, &TThing::SetDone);
        p.Field<pt::TTime>("Clock", &TThing::Clock);
        p.Field("Color", &TThing::Color);
        // Has no setter and follows Name: "Ab" gives "CAb".
        p.Property("Code", &TThing::Code);
    }
    static void InitAttrInfo(TAttrInfo *info) { SetStringAttrLengths(info, {QStringLiteral("Name")}, {10}); }
};

class TThings : public TCoatedCollection
{
    K_COATED_COLLECTION(TThings, TCoatedCollection, TThing)
};

} // namespace EditorTest
