/*
 * Registers the calendar label list and its merge action while the program's static objects are
 * initialised, so including the unit in the build is enough to make both available. The list
 * itself is the stock TfrmList, except that the Color column is painted by a swatch delegate once
 * items are loaded.
 */
#include "UVLCalendarLabelList.h"

#include "UDBEditors.h"
#include "UKDBGrid.h"
#include "UVLCalendarLabel.h"

TfrmCalendarLabelList::TfrmCalendarLabelList(const TFormContext &context, QWidget *parent)
    : TfrmList(context, parent)
{
}

void TfrmCalendarLabelList::AfterLoadItems()
{
    TfrmList::AfterLoadItems();
    if (TGridColumn *c = FindGridColumn(ugItems, QStringLiteral("Color"))) {
        // Loading can happen more than once, so an installed delegate is kept. Qt does not take
        // ownership of it here; its parent ugItems deletes it.
        if (!ugItems->itemDelegateForColumn(c->Section()))
            ugItems->setItemDelegateForColumn(c->Section(), new TColorSwatchDelegate(ugItems, QMargins(1, 1, 1, 1), Qt::black));
    }
}

void RegisterCalendarLabelList(TFormManager &manager)
{
    TListRegInfo reg;
    reg.Id = QStringLiteral("CalendarLabelList");
    reg.FormClass = FormClassOf<TfrmCalendarLabelList>();
    reg.ItemClass = TCalendarLabel::StoredClass();
    reg.CardFormId = QStringLiteral("CalendarLabelCard");
    reg.DefaultColumnsOrder = QStringLiteral("Name;Color");
    reg.OrderBy = QStringLiteral("Name_mir");
    reg.RegisterWithPickLists(manager, false, true);
}

TCalendarLabelMergeAction::TCalendarLabelMergeAction(QObject *owner)
    : TMergeAction(owner, MergedClass())
{
}

const TStoredRecordClass *TCalendarLabelMergeAction::MergedClass()
{
    return TCalendarLabel::StoredClass();
}

namespace {
const bool UVLCalendarLabelListRegistered =
    (RegisterCalendarLabelList(GetFormManager()), RegisterMergeAction<TCalendarLabelMergeAction>(), true);
} // namespace

#include "moc_UVLCalendarLabelList.cpp"
