/*
 * Builds the settings page of a top module: the choice of text, histogram or pie, the number of
 * rows, largest or smallest, and an embedded by-commodity report frame for the filter. The two
 * editors write to the module's TopCount and SortOrder through dsModule, and the destructor has to
 * undo that link.
 */
#include "UVLInfoIncomeExpenseTopSettingsFrame.h"

#include "UDBEditorFixedStates.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLIncomeExpenseByReferenceReportFrame.h"
#include "UVLInfoWindowGraphTextModuleFrame.h"

#include <QGridLayout>
#include <QLabel>

TfrInfoIncomeExpenseTopSettings::TfrInfoIncomeExpenseTopSettings(QWidget *owner)
    : TfrInfoIncomeExpenseReportSettings(owner, {{KTr("Текст"), gtdkText},
                                                 {KTr("Гистограмма"), gtdkHorHistogram},
                                                 {KTr("Круговая диаграмма"), gtdkPie}})
{
    setObjectName(QStringLiteral("frInfoIncomeExpenseTopSettings"));
    lblTopCount = new QLabel(KTr("Топ:"), pnlDisplayKind);
    lblTopCount->setObjectName(QStringLiteral("lblTopCount"));
    edTopCount = NewNumericEditor(pnlDisplayKind, "edTopCount", dsModule, QStringLiteral("TopCount"), nullptr);
    // The report data raises smaller counts to 1 as well, so the editor offers nothing that would
    // be ignored.
    edTopCount->MinValue = 1;
    edTopCount->RangeOptions = nroUseMinValue;
    edTopCount->setMaximumWidth(60);
    lblTopCount->setBuddy(edTopCount);
    edSortOrder = NewStatesEditor(pnlDisplayKind, "edSortOrder", dsModule, QStringLiteral("SortOrder"));
    edSortOrder->UpdateStates([](TDBEditorStates &states) {
        // The state keys are the numeric values of TInfoIncomeExpenseTopSortOrder: 0 is
        // iietsoDESC, 1 is iietsoASC. Renumbering the enum would swap the captions' meaning.
        states.AddState(QStringLiteral("0"), KTr("Наибольших"));
        states.AddState(QStringLiteral("1"), KTr("Наименьших"));
    });
    DisplayLayout()->addWidget(lblTopCount, 0, 1);
    DisplayLayout()->addWidget(edTopCount, 0, 2);
    DisplayLayout()->addWidget(edSortOrder, 1, 1, 1, 2);
    frIncomeExpenseByCommReport = new TfrIncomeExpenseByCommReport(this);
    // Hidden because the module's frame always sorts by total, so a choice made here would have no
    // effect.
    frIncomeExpenseByCommReport->rgSorting->setVisible(false);
    frIncomeExpenseByCommReport->edMoneyType->SetNullValue(KTr("Основная валюта"));
    SetFilterFrame(frIncomeExpenseByCommReport);
}

TfrInfoIncomeExpenseTopSettings::~TfrInfoIncomeExpenseTopSettings()
{
    // The editors are widgets that outlive this destructor's body, so they are detached from
    // dsModule first.
    edTopCount->SetDataSource(nullptr);
    edSortOrder->SetDataSource(nullptr);
}

#include "moc_UVLInfoIncomeExpenseTopSettingsFrame.cpp"
