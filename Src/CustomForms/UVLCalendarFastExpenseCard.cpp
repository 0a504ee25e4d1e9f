/*
 * Extends the expense plan card with the calendar date: InitNewObject builds the date editor and
 * attaches a fresh expense action to the new plan, and Prepare, called from AfterConstruction,
 * opens the data set behind the editor.
 */
#include "UVLCalendarFastExpenseCard.h"

#include "UKCoatedDataSet.h"

TfrmCalendarFastExpenseCard::TfrmCalendarFastExpenseCard(const TFormContext &context, QWidget *parent)
    : TfrmExpensePlanCard(context, parent)
{
    setObjectName(QStringLiteral("frmCalendarFastExpenseCard"));
}

TfrmCalendarFastExpenseCard::~TfrmCalendarFastExpenseCard()
{
    // Stays null when InitNewObject has not run, as for a card that made no new plan.
    if (FastDate.codEventDate)
        FastDate.codEventDate->Close();
}

void TfrmCalendarFastExpenseCard::InitNewObject()
{
    TfrmExpensePlanCard::InitNewObject();
    FastDate.Init(this, std::make_shared<TCalendarFastExpenseAction>());
}

void TfrmCalendarFastExpenseCard::AfterConstruction()
{
    TfrmExpensePlanCard::AfterConstruction();
    FastDate.Prepare();
}

namespace {
const bool UVLCalendarFastExpenseCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("CalendarFastExpenseCard");
    info.FormClass = FormClassOf<TfrmCalendarFastExpenseCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLCalendarFastExpenseCard.cpp"
