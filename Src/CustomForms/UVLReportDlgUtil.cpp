/*
 * Builds the editors the report dialogs have in common and ties them to the data source of the
 * dialog's filter. The builders give each widget a fixed or passed object name and a Qt parent
 * that owns it. The select list comes out unbound and needs BindReportSelectList afterwards, and
 * UnbindReportEditors detaches everything before the filter is destroyed.
 */
#include "UVLReportDlgUtil.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKDateRangeFilter.h"
#include "UKObjectSelectList.h"
#include "UKTranslate.h"
#include "UVLDM.h"

#include <QGroupBox>
#include <QVBoxLayout>

TDBEditorLookup *NewReportMoneyTypeLookup(QWidget *parent, TDataSource *source, const QString &field,
                                          const QString &nullText)
{
    auto *editor = new TDBEditorLookup(parent);
    editor->setObjectName(QStringLiteral("edMoneyType"));
    // Without the data module the editor is still created and bound to its field, but gets no list
    // of money types.
    if (TDM *dm = DM()) {
        editor->LookupParams().SetDataSource(dm->dsMoneyTypes);
        editor->LookupParams().SetKeyField(QStringLiteral("Id"));
        editor->LookupParams().SetLookupField(QStringLiteral("Name"));
    }
    if (!nullText.isEmpty())
        editor->SetNullValue(nullText);
    editor->SetDataSource(source);
    editor->SetDataField(field);
    return editor;
}

// The box is returned and the frame comes back through the reference parameter; the frame is a
// child of the box and is deleted with it.
QGroupBox *NewReportPeriodBox(QWidget *parent, TfrDateRangeFilter *&frame)
{
    auto *box = new QGroupBox(KTr(" Период "), parent);
    box->setObjectName(QStringLiteral("gbPeriod"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 4);
    frame = new TfrDateRangeFilter(box);
    frame->setObjectName(QStringLiteral("frDateRange"));
    layout->addWidget(frame);
    return box;
}

// The stored value is the item's position as text: three items give "0", "1" and "2". Reordering
// the items therefore changes what an already stored value means.
TDBEditorRadioGroup *NewReportRadioGroup(QWidget *parent, const char *name, const QString &caption,
                                         const QStringList &items, TDataSource *source, const QString &field)
{
    auto *group = new TDBEditorRadioGroup(parent);
    group->setObjectName(QLatin1String(name));
    group->setTitle(caption);
    QStringList values;
    for (int i = 0; i < items.size(); ++i)
        values << QString::number(i);
    group->SetItems(items, values);
    group->SetDataSource(source);
    group->SetDataField(field);
    return group;
}

TObjectSelectList *NewReportSelectList(QWidget *parent, const QList<TReportSelectEntry> &entries)
{
    auto *list = new TObjectSelectList(parent);
    list->setObjectName(QStringLiteral("oslFilters"));
    for (const TReportSelectEntry &e : entries) {
        TObjectSelectListItem *item = list->Items().Add();
        // Setting an empty caption would replace the item's own, so it is skipped.
        if (!e.Caption.isEmpty())
            item->SetCaption(e.Caption);
        item->SetBlankSelectionMode(bsmAll);
        item->SetPickListRegInfoId(QLatin1String(e.PickList));
        item->SetName(QLatin1String(e.Name));
    }
    return list;
}

// The source is held by each item, not by the list, so items added later need another call.
void BindReportSelectList(TObjectSelectList *list, TDataSource *source)
{
    for (int i = 0; i < list->Items().Count(); ++i)
        list->Items().Item(i)->SetDataSource(source);
}

// Searches the whole tree below root but not root itself, so a matching widget passed as root is
// not detached. Each kind is handled in its own pass because each lets go through a different
// call.
void UnbindReportEditors(QWidget *root)
{
    for (TfrDateRangeFilter *frame : root->findChildren<TfrDateRangeFilter *>())
        frame->SetDateRange(nullptr);
    for (TDBEditor *editor : root->findChildren<TDBEditor *>())
        editor->SetDataSource(nullptr);
    for (TDBEditorRadioGroup *group : root->findChildren<TDBEditorRadioGroup *>())
        group->SetDataSource(nullptr);
    for (TObjectSelectList *list : root->findChildren<TObjectSelectList *>())
        BindReportSelectList(list, nullptr);
}
