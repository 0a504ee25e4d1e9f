/*
 * Provides the radio group builder that the report filter frames share, and the dynamics frame,
 * which uses it to choose the period of grouping.
 */
#include "UVLIncomeExpenseDynamicsReportFrame.h"

#include "UDBEditors.h"
#include "UKTranslate.h"

#include <QGridLayout>

TDBEditorRadioGroup *NewIncomeExpenseRadioGroup(TfrIncomeExpenseReport *frame, const char *name,
                                                const QString &caption, const QStringList &items,
                                                const char *field, const QStringList &values)
{
    auto *group = new TDBEditorRadioGroup(frame->pnlHeader);
    group->setObjectName(QLatin1String(name));
    group->setTitle(caption);
    // Items beyond the given values get their position as value: four items without values give
    // "0" to "3", while two items with two values skip the loop.
    QStringList numbers = values;
    for (int i = int(numbers.size()); i < items.size(); ++i)
        numbers << QString::number(i);
    // The choices are set before the binding, so they are in place when the field's value arrives.
    // The caller still has to put the group into a layout.
    group->SetItems(items, numbers);
    group->SetDataSource(frame->dsFilter);
    group->SetDataField(QLatin1String(field));
    return group;
}

TfrIncomeExpenseDynamicsReport::TfrIncomeExpenseDynamicsReport(QWidget *parent)
    : TfrIncomeExpenseReport(parent)
{
    setObjectName(QStringLiteral("frIncomeExpenseDynamicsReport"));
    rgGroupping = NewIncomeExpenseRadioGroup(this, "rgGroupping", KTr(" Группировка "),
                                             {KTr("День"), KTr("Неделя"), KTr("Месяц"), KTr("Год")}, "Groupping");
    HeaderLayout()->addWidget(rgGroupping, 2, 0, 1, -1);
}

TfrIncomeExpenseDynamicsReport::~TfrIncomeExpenseDynamicsReport()
{
    // Unbound before the base, which holds dsFilter, is destroyed.
    rgGroupping->SetDataSource(nullptr);
}

#include "moc_UVLIncomeExpenseDynamicsReportFrame.cpp"
