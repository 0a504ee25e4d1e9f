/*
 * Builds the date row shared by both quick cards and the income card that uses it. Init links the
 * action's date object through a data set and a data source to the editor, then attaches the
 * action to the card's plan, so the date typed in is the one the action reads on saving. Prepare
 * finishes the job by opening the data set.
 */
#include "UVLCalendarFastIncomeCard.h"

#include "UDBDateEdit.h"
#include "UKCoatedDataSet.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"

#include <QGridLayout>
#include <QLabel>

void TCalendarFastCardDate::Init(TfrmIncomeExpensePlanCard *card, const std::shared_ptr<TCalendarFastAction> &action)
{
    // The shared pointer keeps the date object alive while the data set refers to it.
    m_action = action;
    codEventDate = new TCoatedObjDataSet(card);
    codEventDate->setObjectName(QStringLiteral("codEventDate"));
    codEventDate->SetObject(action->GetEventDate());
    dsEventDate = new TDataSource(card);
    dsEventDate->setObjectName(QStringLiteral("dsEventDate"));
    dsEventDate->SetDataSet(codEventDate);
    edEventDate = NewDateEditor(card->pnlHeader, "edEventDate", dsEventDate, QStringLiteral("EventDate"));
    lblEventDate = NewLabel(card->pnlHeader, "lblEventDate", KTr("Дата:"), edEventDate);
    auto *header = qobject_cast<QGridLayout *>(card->pnlHeader->layout());
    if (header) {
        header->addWidget(lblEventDate, 2, 0);
        header->addWidget(edEventDate, 2, 1);
    }
    // Needs the card's new object, so Init runs after the base InitNewObject.
    GetStoredObjectSaveAttacher()->Attach(card->Object(), action);
}

// Both checks let the card finish its construction when Init was not called.
void TCalendarFastCardDate::Prepare()
{
    if (edEventDate)
        InitDateEdit(edEventDate);
    if (codEventDate)
        codEventDate->Open();
}

TfrmCalendarFastIncomeCard::TfrmCalendarFastIncomeCard(const TFormContext &context, QWidget *parent)
    : TfrmIncomePlanCard(context, parent)
{
    setObjectName(QStringLiteral("frmCalendarFastIncomeCard"));
}

TfrmCalendarFastIncomeCard::~TfrmCalendarFastIncomeCard()
{
    if (FastDate.codEventDate)
        FastDate.codEventDate->Close();
}

void TfrmCalendarFastIncomeCard::InitNewObject()
{
    TfrmIncomePlanCard::InitNewObject();
    FastDate.Init(this, std::make_shared<TCalendarFastIncomeAction>());
}

void TfrmCalendarFastIncomeCard::AfterConstruction()
{
    TfrmIncomePlanCard::AfterConstruction();
    FastDate.Prepare();
}

namespace {
const bool UVLCalendarFastIncomeCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("CalendarFastIncomeCard");
    info.FormClass = FormClassOf<TfrmCalendarFastIncomeCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLCalendarFastIncomeCard.cpp"
