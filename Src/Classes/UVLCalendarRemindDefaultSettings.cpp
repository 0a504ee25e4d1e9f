/*
 * Finds or adds the row that holds one calendar object class's reminder life span, and registers
 * the settings node and its row type during static initialisation.
 */
#include "UVLCalendarRemindDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

void TCalendarRemindLifeSpanItem::InitAttrInfo(TAttrInfo *info)
{
    TCoatedObject::InitAttrInfo(info);
    if (AttrNameIn(info, QStringLiteral("LifeSpan")))
        info->NeverNull = true;
}

TCalendarRemindLifeSpanItem *TCalendarRemindDefaultSettings::GetLifeSpanItem(const QString &subjectType)
{
    // The names are compared case-sensitively. When none matches, the call changes the collection
    // by adding a row, which the next call with the same name returns.
    for (int i = 0; i < RemindLifeSpan->Count(); ++i) {
        auto *item = static_cast<TCalendarRemindLifeSpanItem *>(RemindLifeSpan->GetItem(i));
        if (item->SubjectType == subjectType)
            return item;
    }
    auto *item = static_cast<TCalendarRemindLifeSpanItem *>(RemindLifeSpan->Add());
    item->SetAttrValue(QStringLiteral("SubjectType"), subjectType);
    item->SetAttrValue(QStringLiteral("LifeSpan"), 5);
    return item;
}

namespace {
const bool CalendarRemindDefaultSettingsRegistered = [] {
    const TCoatedClassRegistrar<TCalendarRemindDefaultSettings> node;
    const TCoatedClassRegistrar<TCalendarRemindLifeSpanItem> item;
    return true;
}();
} // namespace
