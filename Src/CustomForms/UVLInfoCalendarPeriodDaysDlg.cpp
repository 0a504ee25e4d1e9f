/*
 * Asks for a number of days in a modal dialog. A TDays object stands behind the editor through a
 * dataset: Execute puts the starting value in, OK posts the typed value to the object, and Execute
 * reads it back after acceptance.
 */
#include "UVLInfoCalendarPeriodDaysDlg.h"

#include "UDBEditors.h"
#include "UKException.h"
#include "UKStorageException.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"

#include <QHBoxLayout>
#include <QLabel>

TfrmInfoCalendarPeriodDaysDlg::TfrmInfoCalendarPeriodDaysDlg(QWidget *parent)
    : TfrmGenericDialog(parent)
    , m_days(std::make_unique<TDays>())
{
    setObjectName(QStringLiteral("frmInfoCalendarPeriodDaysDlg"));
    setWindowTitle(KTr("Длина периода"));
    codDays = new TCoatedObjDataSet(this);
    codDays->setObjectName(QStringLiteral("codDays"));
    dsDays = new TDataSource(this);
    dsDays->setObjectName(QStringLiteral("dsDays"));
    dsDays->SetDataSet(codDays);
    auto *row = new QWidget(pnlClient);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 8, 0);
    edDays = new TDBEditorNumeric(row);
    edDays->setObjectName(QStringLiteral("edDays"));
    // The bound of 1 takes effect through RangeOptions on the next line.
    edDays->MinValue = 1;
    edDays->RangeOptions = nroUseMinValue;
    edDays->SetDataSource(dsDays);
    edDays->SetDataField(QStringLiteral("Days"));
    lblDays = NewLabel(row, "lblDays", KTr("Дней:"), edDays);
    layout->addWidget(lblDays);
    layout->addWidget(edDays, 1);
    ClientLayout()->addWidget(row);
    ClientLayout()->addStretch(1);
    codDays->SetObject(m_days.get());
    codDays->Open();
}

TfrmInfoCalendarPeriodDaysDlg::~TfrmInfoCalendarPeriodDaysDlg()
{
    // The editor and dataset are child objects deleted after m_days, so the link is cut here
    // first.
    edDays->SetDataSource(nullptr);
    codDays->Close();
}

void TfrmInfoCalendarPeriodDaysDlg::DoOK()
{
    // The typed value goes to the dataset, then to the object; the null check below needs both
    // steps done.
    edDays->PostValue();
    if (codDays->State() != TDataSetState::dsBrowse)
        codDays->Post();
    if (m_days->IsAttrNull(QStringLiteral("Days")))
        throw EFieldRequired(QString(), m_days.get(), QStringLiteral("Days"));
}

bool TfrmInfoCalendarPeriodDaysDlg::Execute(qint32 &days)
{
    TfrmInfoCalendarPeriodDaysDlg dlg;
    dlg.RunCreateHooks();
    // The constructor opened the dataset already; reopening it around the assignment makes the
    // editor start from the new value.
    dlg.codDays->Close();
    dlg.m_days->SetAttrValue(QStringLiteral("Days"), days);
    dlg.codDays->Open();
    dlg.adjustSize();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    days = dlg.m_days->Days;
    return true;
}

#include "moc_UVLInfoCalendarPeriodDaysDlg.cpp"
