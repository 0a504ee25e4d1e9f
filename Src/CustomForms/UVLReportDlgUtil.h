#pragma once
// The editors the report dialogs of the money reports share, each bound to a
// field of the dialog's filter: the money type lookup, the period box, radio
// groups and the object select list of id lists.

#include <QStringList>

class QBoxLayout;
class QGroupBox;
class QWidget;
class TDataSource;
class TDBEditorLookup;
class TDBEditorRadioGroup;
class TfrDateRangeFilter;
class TObjectSelectList;

// Money types by name; NullText shows for none (empty: nothing).
TDBEditorLookup *NewReportMoneyTypeLookup(QWidget *parent, TDataSource *source, const QString &field,
                                          const QString &nullText = QString());
// " Период " with a date-range frame in it.
QGroupBox *NewReportPeriodBox(QWidget *parent, TfrDateRangeFilter *&frame);
// Values 0, 1, ... for the items.
TDBEditorRadioGroup *NewReportRadioGroup(QWidget *parent, const char *name, const QString &caption,
                                         const QStringList &items, TDataSource *source, const QString &field);

struct TReportSelectEntry
{
    const char *Name;     // the filter field
    const char *PickList; // the pick list's form id
    QString Caption;      // empty: the field's own
};
TObjectSelectList *NewReportSelectList(QWidget *parent, const QList<TReportSelectEntry> &entries);
// Binds (nil: unbinds) every item of the list.
void BindReportSelectList(TObjectSelectList *list, TDataSource *source);
// The data-aware editors under the widget let go of their sources, before the filter goes.
void UnbindReportEditors(QWidget *root);
