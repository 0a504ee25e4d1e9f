/*
 * Builds one linked set of stored objects and hands back the ids of those a test is likely to
 * open. Saved is the base: it makes an object, sets its attributes, lets a callback add children,
 * saves it and answers the id. Line and Lines produce such callbacks for documents and plans,
 * while SaveEvent, SaveAccount and SaveCredit wrap Saved for their own kinds. Make calls them in
 * order of dependence, since later objects name earlier ones by id: users and currencies, then
 * organizations, articles and accounts, then documents, plans, events, the budget and a report.
 */
#pragma once
// A household as a person keeps it, saved into the test's database: shops, banks,
// articles and accounts named in 15 to 40 characters, sums of six and seven digits,
// a row in every list and a line in every grid. Windows walked over it show what a
// person sees with real data; short names and one-digit sums hide cut columns.
//
// Today's documents (roubles unless said):
//   income   Зарплатная карта: "Заработная плата по основному месту" 1 x 187 450,00 at the bank
//   expense  Наличные: "Хлеб бородинский нарезной" 3 x 89,90 = 269,70 and
//            "Служебные командировки и поездки" 1 x 124 500,00 at the shop, 124 769,70 in all
//   transfer Зарплатная карта -> Наличные 250 000,00; exchange 1 387 500,00 р. -> 15 000,00 $ at 92,50
//   a borrowing of 1 500 000,00 and a lending of 350 000,00, each with a planned payment and an increase;
//   a note, an income, an expense and a transfer plan on the calendar; a budget with a line.

#include "UKNotifier.h"
#include "UKStoredObject.h"
#include "UKSysUtils.h"
#include "UVLAccount.h"
#include "UVLAccountGroup.h"
#include "UVLBudget.h"
#include "UVLBudgetLineSource.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarLabel.h"
#include "UVLCommGroup.h"
#include "UVLCommodity.h"
#include "UVLCredit.h"
#include "UVLEarnSpend.h"
#include "UVLExpense.h"
#include "UVLExpensePlan.h"
#include "UVLIncome.h"
#include "UVLIncomeExpenseDynamicsReportData.h"
#include "UVLIncomePlan.h"
#include "UVLMoneyExchange.h"
#include "UVLMoneyTransfer.h"
#include "UVLMoneyTransferPlan.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateSource.h"
#include "UVLOrganization.h"
#include "UVLOrganizationGroup.h"
#include "UVLStoredReport.h"
#include "UVLUnitType.h"
#include "UVLUserVL.h"

#include <functional>
#include <initializer_list>
#include <utility>

namespace RealisticHousehold {

// An object of class T with these attribute values (and what More adds), saved; answers its id.
template <class T>
TId Saved(std::initializer_list<std::pair<const char *, TVariant>> values, const std::function<void(T &)> &more = {})
{
    // The object lives only for this call; what the caller keeps is the id, by which it can be
    // named in other objects.
    T object;
    // Attributes are set in the order of the list and before the callback, so the callback finds
    // them in place.
    for (const auto &[name, value] : values)
        object.SetAttrValue(QLatin1String(name), value);
    // Plain objects pass no callback, and calling an empty std::function would throw.
    if (more)
        more(object);
    // Saving comes after the callback, so that the lines or payments it added are part of what is
    // saved.
    object.Save();
    return object.Id();
}

// Adds a line of an article to a document or plan.
inline std::function<void(TEarnSpend &)> Line(TId comm, TId place, double qty, const TVariant &price,
                                             const QString &remarks = QString())
{
    // Captures by value: the function runs later, inside Saved, when the arguments given here may
    // be gone. It takes the base class TEarnSpend, so the same function serves an income, an
    // expense or a plan of either.
    return [=](TEarnSpend &doc) {
        TCoatedObject *line = doc.Lines()->Add();
        line->SetAttrValue("Comm", comm);
        // A zero place leaves TradePlace unset.
        if (place)
            line->SetAttrValue("TradePlace", place);
        // Only quantity and price are given, never a sum: 3 at 89.9 stands for 269.70.
        line->SetAttrValue("Qty", qty);
        line->SetAttrValue("Price", price);
        if (!remarks.isEmpty())
            line->SetAttrValue("Remarks", remarks);
    };
}

// Both lines of a document.
template <class T>
std::function<void(T &)> Lines(std::function<void(TEarnSpend &)> first, std::function<void(TEarnSpend &)> second)
{
    // Holds copies of both functions and runs them in the order given, which is the order the
    // lines are added in. T must derive from TEarnSpend, as each function takes that base.
    return [=](T &doc) {
        first(doc);
        second(doc);
    };
}

// A once event of the subject on the day; answers its id.
inline TId SaveEvent(const QString &subjectType, const QString &subjectAttr, const TVariant &subject, TDateTime day,
                     const TVariant &remindTime = TVariant::Null())
{
    // SubjectType is in the list and so is set before the callback asks for the subject, whose
    // attribute is then filled in. The attribute's name must fit the type, as "IncomePlan" does
    // for "CalendarIncome". Capturing by reference is enough here, because Saved runs the callback
    // before it returns.
    return Saved<TCalendarEvent>({{"SubjectType", subjectType},
                                  {"Periodicity", qint32(ptOnce)},
                                  {"StartDate", day},
                                  {"RemindTime", remindTime}},
                                 [&](TCalendarEvent &e) { e.GetSubject()->SetAttrValue(subjectAttr, subject); });
}

inline TId SaveAccount(const QString &name, TId moneyType, TId group)
{
    return Saved<TAccount>({{"Name", name}, {"MoneyType", moneyType}, {"Parent", group}});
}

// A credit with a planned payment and an increase of the debt with a remark.
template <class C>
TId SaveCredit(const QString &name, TId account, TId organization, TId comm, TId interestComm, TDateTime date,
               double sum, double principal, double interest)
{
    // The current user becomes the owner of the credit and of both payments, so SetCurrentUserId
    // has to come before this call.
    return Saved<C>({{"Name", name}, {"Account", account}, {"Comm", comm}, {"Organization", organization},
                     {"UserVL", CurrentUserId()}, {"CreditDate", date}, {"CreditSum", sum}},
                    [&](C &c) {
                        // The cast is unchecked and relies on Payments holding TCreditPayment
                        // objects.
                        auto *p = static_cast<TCreditPayment *>(c.Payments()->Add());
                        // Thirty days after the credit. The borrowing made below then has 125 000
                        // of principal and 18 750 of interest, 143 750 together; the lending has
                        // 35 000 and 2 625, 37 625 together.
                        p->SetAttrValue("PaymentDate", date + 30);
                        p->SetAttrValue("Principal", principal);
                        p->SetAttrValue("Interest", interest);
                        p->SetAttrValue("PrincipalComm", comm);
                        p->SetAttrValue("InterestComm", interestComm);
                        p->SetAttrValue("Account", account);
                        p->SetAttrValue("UserVL", CurrentUserId());
                        p->SetAttrValue("Remarks", QStringLiteral("Досрочно, по заявлению от десятого числа"));
                        auto *more = static_cast<TCreditPayment *>(c.Payments()->Add());
                        // Only this second payment sets PaymentType; the first keeps the type a
                        // new payment starts with.
                        more->SetAttrValue("PaymentType", qint32(cptIncrease));
                        more->SetAttrValue("PaymentDate", date + 45);
                        // A tenth of the credit on top of it, 45 days after its date: 150 000 for
                        // the borrowing of 1 500 000 and 35 000 for the lending of 350 000.
                        more->SetAttrValue("Increase", sum / 10);
                        more->SetAttrValue("IncreaseComm", comm);
                        more->SetAttrValue("Account", account);
                        more->SetAttrValue("UserVL", CurrentUserId());
                        more->SetAttrValue("Remarks", QStringLiteral("Дополнительный транш на отделку кухни"));
                    });
}

// The ids a test reaches the household's objects by.
struct THousehold
{
    // Zero stands for an object not saved yet; Make fills every field. Groups, rates, units, the
    // second user, the second shop and the report are saved without an id here, so a test has to
    // find them in another way.
    TId User = 0, Rub = 0, Usd = 0;
    TId Shop = 0, Bank = 0;
    TId Bread = 0, Trips = 0, Salary = 0, Move = 0, Interest = 0;
    TId Cash = 0, Card = 0, Dollars = 0;
    TId Income = 0, Expense = 0, Transfer = 0, Exchange = 0;
    TId Borrowing = 0, Lending = 0;
    TId IncomePlan = 0, ExpensePlan = 0, TransferPlan = 0;
    TId ExpensePlanEvent = 0;
    TId Budget = 0;
};

// Saves the household, dated today, as its user (who becomes the current user).
inline THousehold Make()
{
    THousehold h;
    h.User = Saved<TUserVL>({{"Name", "Анна Петровна Крылова"}});
    // Needed before the credits, which read CurrentUserId. The setting outlasts Make, so the test
    // goes on as this user.
    SetCurrentUserId(h.User);
    Saved<TUserVL>({{"Name", "Сергей Николаевич Крылов"}});
    h.Rub = Saved<TMoneyType>({{"Name", "Российский рубль"}, {"Sign", "р."}, {"Code", "RUB"}});
    h.Usd = Saved<TMoneyType>({{"Name", "Доллар Соединённых Штатов"}, {"Sign", "$"}, {"Code", "USD"}});
    // Read once, so that all dates agree even when midnight passes while the household is being
    // saved.
    const TDateTime today = Date();
    // Two days of rates give the list more than one row; today's 92.5 is the one the exchange
    // below agrees with.
    Saved<TMoneyTypeRate>({{"BuyMoneyType", h.Usd}, {"SellMoneyType", h.Rub}, {"RateDate", today - 1}, {"Rate", 91.75}});
    Saved<TMoneyTypeRate>({{"BuyMoneyType", h.Usd}, {"SellMoneyType", h.Rub}, {"RateDate", today}, {"Rate", 92.5}});
    // This id is kept for the bread; the kilogram only fills the list of units.
    const TId piece = Saved<TUnitType>({{"Name", "Штука (поштучный товар)"}, {"ShortName", "шт"}});
    Saved<TUnitType>({{"Name", "Килограмм (весовой товар)"}, {"ShortName", "кг"}});
    Saved<TCalendarLabel>({{"Name", "Семейные и домашние дела"}});

    // Groups come before their members, which name them in Parent.
    const TId shops = Saved<TOrganizationGroup>({{"Name", "Магазины и супермаркеты"}});
    const TId banks = Saved<TOrganizationGroup>({{"Name", "Банки и финансовые организации"}});
    h.Shop = Saved<TOrganization>({{"Name", "Магазин «Продукты у дома» на Садовой"}, {"Parent", shops}});
    Saved<TOrganization>({{"Name", "ООО «Северная торговая компания»"}, {"Parent", shops}});
    h.Bank = Saved<TOrganization>({{"Name", "Банк «Северный кредитный союз»"}, {"Parent", banks}});

    const TId food = Saved<TCommGroup>({{"Name", "Продукты питания и напитки"}});
    const TId finance = Saved<TCommGroup>({{"Name", "Финансовые доходы и расходы"}});
    // The only article with a unit and defaults; they equal the quantity and price of its line in
    // today's expense.
    h.Bread = Saved<TCommodity>({{"Name", "Хлеб бородинский нарезной"}, {"UnitType", piece}, {"Parent", food},
                                 {"DefaultQty", 3}, {"DefaultPrice", 89.9}});
    h.Trips = Saved<TCommodity>({{"Name", "Служебные командировки и поездки"}, {"Parent", finance}});
    h.Salary = Saved<TCommodity>({{"Name", "Заработная плата по основному месту"}, {"Parent", finance}});
    h.Move = Saved<TCommodity>({{"Name", "Перевод между своими счетами"}, {"Parent", finance}});
    h.Interest = Saved<TCommodity>({{"Name", "Проценты по потребительскому кредиту"}, {"Parent", finance}});

    const TId purses = Saved<TAccountGroup>({{"Name", "Наличные и банковские карты"}});
    // Two rouble accounts and one in dollars, so that a transfer can stay within one currency and
    // an exchange can cross two.
    h.Cash = SaveAccount(QStringLiteral("Наличные в домашнем кошельке"), h.Rub, purses);
    h.Card = SaveAccount(QStringLiteral("Зарплатная карта Северного банка"), h.Rub, purses);
    h.Dollars = SaveAccount(QStringLiteral("Валютный вклад до востребования"), h.Usd, purses);

    h.Income = Saved<TIncome>({{"Account", h.Card}, {"TransferDate", today}}, Line(h.Salary, h.Bank, 1, 187450));
    h.Expense = Saved<TExpense>({{"Account", h.Cash}, {"TransferDate", today}},
                                Lines<TExpense>(Line(h.Bread, h.Shop, 3, 89.9),
                                                Line(h.Trips, h.Shop, 1, 124500,
                                                     QStringLiteral("Билеты и гостиница на три дня"))));
    // Both amounts are given and equal, which leaves no difference between what goes out and what
    // comes in.
    h.Transfer = Saved<TMoneyTransfer>({{"CalcField", qint32(mtcfFee)}, {"Source", h.Card}, {"Dest", h.Cash},
                                        {"Amount", 250000}, {"DestAmount", 250000}, {"Comm", h.Move},
                                        {"Organization", h.Bank}, {"TransferDate", today}});
    // The rate is named as the calculated field and is not given; the amounts imply it: 1 387 500
    // / 15 000 = 92.5, today's saved rate.
    h.Exchange = Saved<TMoneyExchange>({{"CalcField", qint32(mecfRate)}, {"Source", h.Card}, {"Dest", h.Dollars},
                                        {"SourceAmount", 1387500}, {"DestAmount", 15000}, {"Comm", h.Move},
                                        {"TradePlace", h.Bank}, {"ExchangeDate", today}});
    h.Borrowing = SaveCredit<TBorrowing>(QStringLiteral("Ремонт квартиры на Садовой улице"), h.Card, h.Bank, h.Move,
                                         h.Interest, today, 1500000, 125000, 18750);
    // Goes out of the cash account, while the borrowing uses the card, so each credit shows a
    // different account and organization.
    h.Lending = SaveCredit<TLending>(QStringLiteral("Заём соседу на покупку автомобиля"), h.Cash, h.Shop, h.Move,
                                     h.Interest, today, 350000, 35000, 2625);

    // The only event with a time to remind at, 6:55; the others leave it null.
    SaveEvent("CalendarNote", "Subject", QStringLiteral("Коммунальные платежи за квартиру и свет"), today + 3,
              EncodeTime(6, 55, 0, 0));
    h.IncomePlan = Saved<TIncomePlan>(
        {{"Name", "Зарплата за месяц по основному месту"}, {"MoneyType", h.Rub}, {"Account", h.Card}},
        Line(h.Salary, h.Bank, 1, 187450));
    // A plan carries no date of its own here; the event gives it one, five days ahead.
    SaveEvent("CalendarIncome", "IncomePlan", h.IncomePlan, today + 5);
    // One line of 12 at 89.9, that is 1 078.80.
    h.ExpensePlan = Saved<TExpensePlan>(
        {{"Name", "Продукты на неделю для всей семьи"}, {"MoneyType", h.Rub}, {"Account", h.Cash}},
        Line(h.Bread, h.Shop, 12, 89.9));
    // Falls on today, unlike the other events, and is the only event whose id is kept.
    h.ExpensePlanEvent = SaveEvent("CalendarExpense", "ExpensePlan", h.ExpensePlan, today);
    h.TransferPlan = Saved<TMoneyTransferPlan>({{"Name", "Пополнение домашнего кошелька с карты"},
                                                {"CalcField", qint32(mtcfFee)}, {"Source", h.Card}, {"Dest", h.Cash},
                                                {"Amount", 150000}, {"DestAmount", 150000}, {"Comm", h.Move}});
    SaveEvent("CalendarMoneyTransfer", "MoneyTransferPlan", h.TransferPlan, today + 7);
    Saved<TMoneyTypeRateSource>({{"Name", "Центральный банк Российской Федерации"}, {"Code", "CBR"},
                                 {"UpdateKind", 0}, {"UpdateInterval", 1}});

    // A budget whose expense side plans 1 250 000,00 with a line of its own over the bread.
    TBudget budget;
    // Built step by step rather than through Saved: the line sources below work on the budget
    // object itself before it is saved.
    budget.SetAttrValue("Name", QStringLiteral("Семейный бюджет на текущий год"));
    budget.SetAttrValue("MoneyType", h.Rub);
    TBudgetNode *node = budget.Nodes->AddNode();
    node->SetAttrValue("Name", QStringLiteral("Продукты и хозяйственные товары"));
    // False here and false in the part data below put the node and its line on the same side of
    // the budget.
    node->SetAttrValue("IsIncome", false);
    {
        // The part data gets bare pointers to both collections, so they are declared before it and
        // are destroyed after it. The block ends all three before the budget is saved.
        const auto comms = TStoredRecordCollection::CreateInStorage<TStoredCollection>(nullptr, TCommodity::CoatedClass());
        comms->LoadWhere(QString(), QString());
        const auto groups = TStoredRecordCollection::CreateInStorage<TStoredCollection>(nullptr, TCommGroup::CoatedClass());
        groups->LoadWhere(QString(), QString());
        TBudgetPartData expenses(&budget, false, comms.get(), groups.get());
        // Without a node the amount is set for the side as a whole; the node's own line then takes
        // 88 000 of the 1 250 000.
        MakeLineSource(&expenses, nullptr)->SetConstraint(bctAmount, 1250000);
        const IBudgetLineSourcePtr line = MakeLineSource(&expenses, node);
        line->SetConstraint(bctAmount, 88000);
        // Adding articles belongs to a separate interface, which the node's line source must also
        // implement. The first list stays empty and the second names the bread.
        std::dynamic_pointer_cast<IBudgetLineAddChildComms>(line)->AddChildComms({}, {h.Bread});
    }
    // Comes after the amounts and the article are set, so that they are saved with the budget.
    budget.Save();
    h.Budget = budget.Id();

    Saved<TStoredReport>({{"Name", "Расходы семьи по месяцам за год"}, {"ReportType", "IncomeExpenseDynamicsReportDlg"}},
                         [](TStoredReport &r) {
                             // The filter is stored as constructed, before Saved saves the report.
                             TIncomeExpenseDynamicsReportFilter filter;
                             r.SaveFilter(&filter);
                         });
    // Sent once, after the last save, when the whole household can be read.
    GetNotifier().Notify({});
    return h;
}

} // namespace RealisticHousehold
