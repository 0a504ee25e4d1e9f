/*
 * Narrows the calendar event list to the events of a single plan. CreateFilter turns the form's
 * key and first parameter into a condition, which the filter adds to the inherited ones, while the
 * second parameter serves the caption. Loading, editors and commands come from the base list.
 */
#include "UVLCalendarEventForPlanList.h"

#include "UKCoatedObjectRegistry.h"
#include "UKFormManager.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLCalendarPlan.h"

void TCalendarEventForPlanListFilter::GetCondition(QString &condition) const
{
    TCalendarEventListFilter::GetCondition(condition);
    condition = AndConditions(condition, PlanCondition);
}

TfrmCalendarEventForPlanList::TfrmCalendarEventForPlanList(const TFormContext &context, QWidget *parent)
    : TfrmCalendarEventList(context, parent)
{
    setObjectName(QStringLiteral("frmCalendarEventForPlanList"));
}

std::unique_ptr<TListFilter> TfrmCalendarEventForPlanList::CreateFilter()
{
    auto filter = std::make_unique<TCalendarEventForPlanListFilter>();
    const TCalendarEventSubjectRegistry &subjects = GetCalendarEventSubjectRegistry();
    // An absent parameter becomes -1 and fails the range check below; PlanCondition then stays
    // empty, as it does for a subject class that has no plan kind.
    const int index = Params().value(0).IsNullOrEmpty() ? -1 : Params().value(0).AsInteger();
    if (index >= 0 && index < subjects.GetCount())
        if (const TCalendarPlanKind *kind = FindCalendarPlanKind(subjects.GetItem(index).StoredClass))
            // The key is a number: it enters the text as one.
            filter->PlanCondition = Format(u"%s*-{CalendarEvent}%s = %d",
                                           {kind->SubjectClass->GetTableName(), kind->PlanAttrName,
                                            TVariant(qint64(Key().toLongLong()))});
    return filter;
}

void TfrmCalendarEventForPlanList::UpdateCaption()
{
    TfrmCalendarEventList::UpdateCaption();
    QString inherited = windowTitle();
    if (!inherited.isEmpty())
        inherited[0] = inherited.at(0).toLower();
    // The inherited caption "Events" and the text "Rent" give "events для шаблона "Rent"", whose
    // first letter is then raised again. The fixed words keep the caption from being empty, so
    // reading its first character is valid.
    QString caption = Format(u"%0:s для шаблона \"%1:s\"", {inherited, Params().value(1).AsString()});
    caption[0] = caption.at(0).toUpper();
    setWindowTitle(caption);
}

void RegisterCalendarEventForPlanList(TFormManager &manager)
{
    RegisterCalendarEventListClass(manager, QStringLiteral("CalendarEventForPlanList"),
                                   FormClassOf<TfrmCalendarEventForPlanList>());
}

namespace {
const bool UVLCalendarEventForPlanListRegistered =
    (TCoatedClassRegistrar<TCalendarEventForPlanListFilter>(), RegisterCalendarEventForPlanList(GetFormManager()), true);
} // namespace

#include "moc_UVLCalendarEventForPlanList.cpp"
