/*
 * Adds a nesting level and two radio groups, for grouping and sorting, to the header of the base
 * filter frame. The editors are bound to fields of the shared dsFilter, so the choices live in the
 * filter's data and not in the frame. The derived frames differ only in their two grouping
 * captions and their object name.
 */
#include "UVLIncomeExpenseByReferenceReportFrame.h"

#include "UDBEditors.h"
#include "UKTranslate.h"
#include "UVLIncomeExpenseDynamicsReportFrame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

TfrIncomeExpenseByReferenceReport::TfrIncomeExpenseByReferenceReport(QWidget *parent, const QString &fieldCaption,
                                                                     const QString &groupCaption)
    : TfrIncomeExpenseReport(parent)
{
    lblGroupLevel = new QLabel(KTr("Вложенность:"), pnlHeader);
    lblGroupLevel->setObjectName(QStringLiteral("lblGroupLevel"));
    edGroupLevel = new TDBEditorNumeric(pnlHeader);
    edGroupLevel->setObjectName(QStringLiteral("edGroupLevel"));
    // Only the lower bound is switched on, so a level below 1 is out of range while there is no
    // upper limit.
    edGroupLevel->MinValue = 1;
    edGroupLevel->RangeOptions = nroUseMinValue;
    edGroupLevel->setMaximumWidth(60);
    edGroupLevel->SetDataSource(dsFilter);
    edGroupLevel->SetDataField(QStringLiteral("GroupLevel"));
    lblGroupLevel->setBuddy(edGroupLevel);
    auto *level = new QHBoxLayout;
    level->addWidget(lblGroupLevel);
    level->addWidget(edGroupLevel);
    level->addStretch(1);
    // Row 2, with a column span of -1 that reaches to the last column of the header grid.
    HeaderLayout()->addLayout(level, 2, 0, 1, -1);
    // No values are passed, so the helper numbers the captions by position: the item itself is
    // stored as "0" and its group as "1". Swapping the captions would change what a stored filter
    // means.
    rgGroupping = NewIncomeExpenseRadioGroup(this, "rgGroupping", KTr(" Группировка "), {fieldCaption, groupCaption},
                                             "Groupping");
    rgSorting = NewIncomeExpenseRadioGroup(this, "rgSorting", KTr(" Сортировка "), {KTr("Название"), KTr("Сумма")},
                                           "Sorting");
    auto *groups = new QHBoxLayout;
    groups->addWidget(rgGroupping, 1);
    groups->addWidget(rgSorting, 1);
    HeaderLayout()->addLayout(groups, 3, 0, 1, -1);
}

TfrIncomeExpenseByReferenceReport::~TfrIncomeExpenseByReferenceReport()
{
    // Runs while the editors and the base's dsFilter both still exist. Unbinding here means the
    // teardown of the base cannot leave one of these editors tied to a source that is already
    // gone.
    edGroupLevel->SetDataSource(nullptr);
    rgGroupping->SetDataSource(nullptr);
    rgSorting->SetDataSource(nullptr);
}

TfrIncomeExpenseByCommReport::TfrIncomeExpenseByCommReport(QWidget *parent)
    : TfrIncomeExpenseByReferenceReport(parent, KTr("Статьи"), KTr("Группы статей"))
{
    setObjectName(QStringLiteral("frIncomeExpenseByCommReport"));
}

TfrIncomeExpenseByOrganizationReport::TfrIncomeExpenseByOrganizationReport(QWidget *parent)
    : TfrIncomeExpenseByReferenceReport(parent, KTr("Организации"), KTr("Группы организаций"))
{
    setObjectName(QStringLiteral("frIncomeExpenseByOrganizationReport"));
}

TfrIncomeExpenseByAccountReport::TfrIncomeExpenseByAccountReport(QWidget *parent)
    : TfrIncomeExpenseByReferenceReport(parent, KTr("Счета"), KTr("Группы счетов"))
{
    setObjectName(QStringLiteral("frIncomeExpenseByAccountReport"));
}

#include "moc_UVLIncomeExpenseByReferenceReportFrame.cpp"
