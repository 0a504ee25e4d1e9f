/*
 * Shows and edits one budget: its settings, the income and expense lines, and a summary with
 * balances, warnings and spending advice. InitForm builds the data objects and AfterConstruction
 * loads them and sets m_loaded; until then ShowPeriod and UpdateSummary do nothing. m_budgetDate
 * picks the period, which ShowPeriod passes to the data manager and both line frames before it
 * redoes the summary. Edits of the budget arrive in BudgetEdited, changed data in RefreshLines and
 * changed lines in UpdateSummary. The balances come from a cache whose data set is open just while
 * the summary page is shown.
 */
#include "UVLBudgetCard.h"
#include "UVLRefBookRegistry.h"

#include "UDBEditorFixedStates.h"
#include "UKAppException.h"
#include "UKApplication.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDBGrid.h"
#include "UKDefaultSettingsManager.h"
#include "UKFormManager.h"
#include "UKGUIUtils.h"
#include "UKKernelImages.h"
#include "UKObjectSelectList.h"
#include "UKRegistryBinding.h"
#include "UKRegistryTypes.h"
#include "UKStorageException.h"
#include "UKStoredImage.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccount.h"
#include "UVLAccountTotalByDate.h"
#include "UVLBudgetDefaultSettings.h"
#include "UVLBudgetGrid.h"
#include "UVLBudgetGridRegistry.h"
#include "UVLBudgetLinesFrame.h"
#include "UVLBudgetRegistry.h"
#include "UVLCardUtils.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateGetter.h"
#include "UVLSelectDateDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// InitForm subscribes with this list and the destructor unsubscribes with it, which keeps the two
// matched.
const QStringList UVLBudgetCardSettingsIds = {QStringLiteral("DefaultSettings"), QStringLiteral("DefaultSettingsItem")};
// In the daily advice, amounts up to this size count as zero, so a remainder of floating point
// arithmetic does not change the text.
constexpr double UVLBudgetCardEps = 0.00001;

// Letter case is ignored, so an attribute name matches however the caller writes it.
bool UVLBudgetCardIs(const QString &name, const char *what)
{
    return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// Round of the periods' day counts: halves go to the even neighbour.
int UVLBudgetCardRound(double x)
{
    return int(std::nearbyint(x));
}

// Sums pass through here after arithmetic, so that binary fractions do not pile up from one step
// to the next.
double UVLBudgetCardCents(double x)
{
    return RoundToDigits(x, -2);
}

QString UVLBudgetCardMoney(double value)
{
    return FormatFloat(dmRegistryTypes()->rfMoney->GetDisplayFormat(), value);
}

// The lines' target keys separate their parts with #0, which the stored settings (XML)
// cannot hold: they keep the keys percent-encoded.
QStringList UVLBudgetCardStoredKeys(const QStringList &keys)
{
    QStringList stored;
    for (const QString &key : keys)
        stored << StoredBudgetLineKey(key);
    return stored;
}

// The reverse of UVLBudgetCardStoredKeys: what ReadFromForm encodes, ApplyToCard decodes with this
// before comparing it with the lines' target keys.
QStringList UVLBudgetCardKeysOfStored(const QStringList &stored)
{
    QStringList keys;
    for (const QString &text : stored)
        keys << BudgetLineKeyOfStored(text);
    return keys;
}

// A monday: the week's anchors count from it.
TDateTime UVLBudgetCardBaseDate()
{
    return EncodeDate(1996, 1, 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Period detail

class TPeriodDetail::TPeriodDetailConsumer : public IConsumer
{
public:
    explicit TPeriodDetailConsumer(TPeriodDetail *detail)
        : m_detail(detail)
    {
    }
    void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &) override
    {
        // The budget is going away by itself, so the pointer is just dropped. SetBudget would
        // otherwise call RemoveConsumer on a destroyed object later. The depth and sender tests
        // keep the end of some nested object from being taken for the end of the budget.
        if (code == ncDestroying && depth == 0 && sender == m_detail->m_budget) {
            m_detail->m_budget = nullptr;
            return;
        }
        // A change of the budget itself, at depth 0, is read back into the details; changes deeper
        // inside it are ignored.
        if (depth == 0 && code != ncDestroying)
            m_detail->ReadFromBudget();
    }

private:
    TPeriodDetail *m_detail;
};

TPeriodDetail::TPeriodDetail()
    : m_consumer(std::make_unique<TPeriodDetailConsumer>(this))
{
    // The four details start as null and not as 0, because 0 is a real WeekDay (Monday) and
    // CheckRequired tells a missing value by null.
    for (const char *name : {"MonthDay", "WeekDay", "YearMonth", "YearMonthDay"})
        SetAttrNull(QLatin1String(name), true);
}

// Leaves the budget's consumer list before m_consumer is destroyed.
TPeriodDetail::~TPeriodDetail()
{
    SetBudget(nullptr);
}

// Unsubscribes from the old budget before the pointer is replaced, then subscribes to the new one
// and reads it at once. Null is allowed and just detaches, which leaves the detail values as they
// were.
void TPeriodDetail::SetBudget(TBudget *budget)
{
    if (m_budget)
        m_budget->RemoveConsumer(m_consumer.get());
    m_budget = budget;
    if (m_budget) {
        m_budget->AddConsumer(m_consumer.get());
        ReadFromBudget();
    }
}

// Derives the details from the anchor date, filling those that belong to the period type and
// setting the others to null. For an anchor of 14 March 2024, a Thursday, a week budget gets
// WeekDay 3, a month budget MonthDay 14, and a quarter or year budget YearMonth 3 with
// YearMonthDay 14. Without an anchor all four become null.
void TPeriodDetail::ReadFromBudget()
{
    if (!m_budget)
        return;
    const bool hasAnchor = !m_budget->IsAttrNull(QStringLiteral("AnchorDate"));
    const QDate anchor = hasAnchor ? DateTimeToQDate(m_budget->AnchorDate) : QDate();
    // The value is worked out by the caller even when it does not apply. That does no harm without
    // an anchor: an invalid QDate gives 0 for day, month and weekday, and the null branch discards
    // it.
    const auto put = [&](const char *name, bool applies, int value) {
        SetDerivedAttrValue(QLatin1String(name), applies && hasAnchor ? TVariant(value) : TVariant::Null());
    };
    // With no period type set, -1 stands in for it, so a leftover member value is not used.
    const qint32 type = m_budget->IsAttrNull(QStringLiteral("PeriodType")) ? -1 : m_budget->PeriodType;
    put("WeekDay", type == bptWeek, anchor.dayOfWeek() - 1);
    put("MonthDay", type == bptMonth, anchor.day());
    put("YearMonth", type == bptQuarter || type == bptYear, anchor.month());
    put("YearMonthDay", type == bptQuarter || type == bptYear, anchor.day());
}

// Goes the other way from ReadFromBudget: an edited detail is turned into the budget's AnchorDate.
// The year is 1996 throughout, because only the weekday, the day or the month and day are read
// back. An incomplete detail gives a null anchor.
void TPeriodDetail::AttrEdited(int index)
{
    TCoatedObject::AttrEdited(index);
    if (!m_budget)
        return;
    const QString name = AttrsInfo().Values.At(index)->Name;
    // Choosing a month also settles the day: a missing one becomes 1 and an existing one is held
    // within 1 to 28, days that every month has. Picking February with day 31 entered gives day
    // 28.
    if (UVLBudgetCardIs(name, "YearMonth") && !IsAttrNull(QStringLiteral("YearMonth")))
        SetDerivedAttrValue(QStringLiteral("YearMonthDay"),
                            IsAttrNull(QStringLiteral("YearMonthDay")) ? 1 : qBound(1, YearMonthDay, 28));
    const qint32 type = m_budget->IsAttrNull(QStringLiteral("PeriodType")) ? -1 : m_budget->PeriodType;
    TVariant anchor = TVariant::Null();
    // WeekDay counts from 0 on Monday and 1 January 1996 was a Monday, so WeekDay 2 gives 3
    // January, a Wednesday. MonthDay counts from 1, hence the - 1 in the next branch: MonthDay 15
    // gives 15 January.
    if (type == bptWeek && !IsAttrNull(QStringLiteral("WeekDay")))
        anchor = TDateTime(UVLBudgetCardBaseDate().Value + WeekDay);
    else if (type == bptMonth && !IsAttrNull(QStringLiteral("MonthDay")))
        anchor = TDateTime(UVLBudgetCardBaseDate().Value + MonthDay - 1);
    else if ((type == bptQuarter || type == bptYear) && !IsAttrNull(QStringLiteral("YearMonth"))
             && !IsAttrNull(QStringLiteral("YearMonthDay")) && QDate::isValid(1996, YearMonth, YearMonthDay))
        anchor = EncodeDate(1996, YearMonth, YearMonthDay);
    m_budget->SetAttrValue(QStringLiteral("AnchorDate"), anchor);
}

// Called from BeforeSave to refuse a budget whose period has no first day. The first missing
// detail raises EFieldRequired with its name. A budget without a period type passes here, and so
// does a custom one, whose anchor is entered in the card directly.
void TPeriodDetail::CheckRequired()
{
    if (!m_budget || m_budget->IsAttrNull(QStringLiteral("PeriodType")))
        return;
    QStringList needed;
    switch (m_budget->PeriodType) {
    case bptWeek: needed = {QStringLiteral("WeekDay")}; break;
    case bptMonth: needed = {QStringLiteral("MonthDay")}; break;
    case bptQuarter:
    case bptYear: needed = {QStringLiteral("YearMonth"), QStringLiteral("YearMonthDay")}; break;
    default: break;
    }
    for (const QString &name : std::as_const(needed))
        if (IsAttrNull(name))
            throw EFieldRequired(TBudget::GetTableName(), this, name);
}

// ---------------------------------------------------------------------------
// Expanded lines and settings

QStringList TExpandedBudgetLines::Ids() const
{
    QStringList ids;
    for (int i = 0; i < Count(); ++i)
        ids << static_cast<TExpandedBudgetLine *>(GetItem(i))->PersistentId;
    return ids;
}

// Replaces the whole list; the old ids are cleared first.
void TExpandedBudgetLines::SetIds(const QStringList &ids)
{
    Clear();
    for (const QString &id : ids)
        Add()->SetAttrValue(QStringLiteral("PersistentId"), id);
}

// Adds the form's key to the base key, so cards with different keys keep separate settings.
// Without a form the base key is used alone.
void TBudgetCardSettings::GetSettingsKey(QString &key) const
{
    TUniqueFormSizePosSettings::GetSettingsKey(key);
    if (Form())
        key += QLatin1Char('_') + Form()->Key();
}

// Settings that were not found in the store are not applied, so a card opened for the first time
// keeps its own defaults.
void TBudgetCardSettings::ApplyToForm()
{
    TUniqueFormSizePosSettings::ApplyToForm();
    auto *card = qobject_cast<TfrmBudgetCard *>(Form());
    if (card && Found())
        card->ApplySettings(*this);
}

// Needs a loaded card, since it works on the grids and the lines; ApplySettings holds the settings
// back until then. The lists of ids are filled before ApplyExpandedLines, which reads them at the
// end.
void TBudgetCardSettings::ApplyToCard(TfrmBudgetCard *card) const
{
    // The test for an empty name matters because findChild could otherwise return some unrelated
    // child as the page.
    if (QWidget *page = card->pcBudget->findChild<QWidget *>(ActivePage); page && !ActivePage.isEmpty())
        card->pcBudget->setCurrentWidget(page);
    card->ExpandedLines(true)->SetIds(UVLBudgetCardKeysOfStored(IncomeExpandedLines->Ids()));
    card->ExpandedLines(false)->SetIds(UVLBudgetCardKeysOfStored(ExpenseExpandedLines->Ids()));
    IncomeGrid->ApplyToGrid(card->frIncome->Grid);
    ExpenseGrid->ApplyToGrid(card->frExpenses->Grid);
    SummaryGrid->ApplyToGrid(card->ugSummary);
    card->frIncome->edHideZeroLines->setChecked(IncomeHideZeroLines);
    card->frExpenses->edHideZeroLines->setChecked(ExpenseHideZeroLines);
    card->ApplyExpandedLines(true);
    card->ApplyExpandedLines(false);
}

// The counterpart of ApplyToCard. Whatever is added to one of them needs its match in the other,
// or it will be stored without being applied, or applied without having been stored.
void TBudgetCardSettings::ReadFromForm()
{
    TUniqueFormSizePosSettings::ReadFromForm();
    auto *card = qobject_cast<TfrmBudgetCard *>(Form());
    if (!card)
        return;
    if (QWidget *page = card->pcBudget->currentWidget())
        SetAttrValue(QStringLiteral("ActivePage"), page->objectName());
    // For a budget that has no id yet the lists are not collected again, and what ExpandedLines
    // already holds is stored.
    if (card->GetObjectId() != 0) {
        card->CollectExpandedLines(true);
        card->CollectExpandedLines(false);
    }
    IncomeExpandedLines->SetIds(UVLBudgetCardStoredKeys(card->ExpandedLines(true)->Ids()));
    ExpenseExpandedLines->SetIds(UVLBudgetCardStoredKeys(card->ExpandedLines(false)->Ids()));
    IncomeGrid->ReadFromGrid(card->frIncome->Grid);
    ExpenseGrid->ReadFromGrid(card->frExpenses->Grid);
    SummaryGrid->ReadFromGrid(card->ugSummary);
    SetAttrValue(QStringLiteral("IncomeHideZeroLines"), card->frIncome->edHideZeroLines->isChecked());
    SetAttrValue(QStringLiteral("ExpenseHideZeroLines"), card->frExpenses->edHideZeroLines->isChecked());
}

// ---------------------------------------------------------------------------
// Summary

TVariant TBudgetSummaryItem::Value(const QString &name) const
{
    if (UVLBudgetCardIs(name, "MeasureType"))
        return TVariant(GetMeasureType());
    // The figures belong to the root lines of the two frames, which the card supplies through
    // RootLine. An item outside a collection, or a summary whose RootLine is not set, has none and
    // answers null.
    const auto *summary = static_cast<const TBudgetSummary *>(OwnerCollection());
    if (!summary || !summary->RootLine)
        return TVariant::Null();
    // For income and expenses the attribute is read straight from the side's root line, so any
    // attribute a line has can be asked for by name.
    const auto side = [&](bool isIncome) {
        const TBudgetLine *line = summary->RootLine(isIncome);
        return line ? line->GetAttrValue(name) : TVariant::Null();
    };
    switch (GetMeasureType()) {
    case bmtIncome: return side(true);
    case bmtExpense: return side(false);
    default: break;
    }
    // Savings are income less expenses. When either side is null the result is null too, so half a
    // figure is not shown as savings.
    const auto savings = [&](const QString &attr) {
        const TBudgetLine *income = summary->RootLine(true);
        const TBudgetLine *expense = summary->RootLine(false);
        const TVariant a = income ? income->GetAttrValue(attr) : TVariant::Null();
        const TVariant b = expense ? expense->GetAttrValue(attr) : TVariant::Null();
        return a.IsNull() || b.IsNull() ? TVariant::Null() : TVariant(UVLBudgetCardCents(a.AsDouble() - b.AsDouble()));
    };
    if (UVLBudgetCardIs(name, "ConstraintSum") || UVLBudgetCardIs(name, "FactVal"))
        return savings(name);
    // The savings' difference is fact less plan. With planned income 1000 and expenses 800 the
    // plan is 200; with actual 900 and 850 the fact is 50, and the difference is 50 - 200 = -150.
    if (UVLBudgetCardIs(name, "DiffVal")) {
        const TVariant plan = savings(QStringLiteral("ConstraintSum"));
        const TVariant fact = savings(QStringLiteral("FactVal"));
        return plan.IsNull() || fact.IsNull() ? TVariant::Null()
                                              : TVariant(UVLBudgetCardCents(fact.AsDouble() - plan.AsDouble()));
    }
    // Other attributes, such as the progress columns, have no meaning for savings and stay null.
    return TVariant::Null();
}

// Works the value out to learn whether it is null, so the answer agrees with what Value returns.
bool TBudgetSummaryItem::IsCalcAttrNull(const QString &name) const
{
    if (UVLBudgetCardIs(name, "MeasureType"))
        return false;
    return Value(name).IsNull();
}

// ---------------------------------------------------------------------------
// Balances

bool TBudgetCalendarForecastBeginData::Accepts(bool isIncome, TDateTime date, TId commId)
{
    // The comparison is strict and ignores the time of day: an entry dated on the first day of the
    // forecast period belongs to the period and not to the time before it.
    return DateOf(date).Value < DateOf(ForecastBegin).Value && TBudgetCalcData::Accepts(isIncome, date, commId);
}

TAccountBalanceCache::TAccountBalanceCache()
{
    // A new rate changes what the balances come to in the budget's money type, or gives a missing one.
    for (const QString &table : {TAccount::GetTableName(), TMoneyTypeRate::GetTableName()})
        GetNotifier().Subscribe(table, TNotificationHandler::Of(this, &TAccountBalanceCache::AccountChanged));
}

// Undoes both subscriptions, with the same tables and handler as in the constructor, so no
// notification reaches a destroyed cache.
TAccountBalanceCache::~TAccountBalanceCache()
{
    *m_alive = false;
    for (const QString &table : {TAccount::GetTableName(), TMoneyTypeRate::GetTableName()})
        GetNotifier().Unsubscribe(table, TNotificationHandler::Of(this, &TAccountBalanceCache::AccountChanged));
}

// Forgets the failures along with the values, so after a change a read that failed is tried again
// and may report its error anew. The brought-up mark goes too, which makes the next read rebuild
// the totals.
void TAccountBalanceCache::Clear()
{
    m_values.clear();
    m_failed.clear();
    m_told.clear();
    m_broughtUpIds.clear();
    m_broughtUpDate = TVariant::Null();
}

// Two cases. A change from outside empties the cache and tells the viewers at once. A change
// announced while GetBalance is reading stems from that read, so clearing would throw away the
// value being worked out.
void TAccountBalanceCache::AccountChanged(const TNotification &)
{
    if (m_reading) {
        // The accounts a read brought up: the values stand, the viewers hear of them later.
        if (!m_renotifyQueued) {
            m_renotifyQueued = true;
            // The call is put off until control is back in the event loop, after the read.
            // m_renotifyQueued folds several notifications into one call. The weak pointer expires
            // with the cache, so a late timer returns before it touches any member.
            QTimer::singleShot(0, qApp, [this, alive = std::weak_ptr<bool>(m_alive)] {
                if (alive.expired())
                    return;
                m_renotifyQueued = false;
                if (OnChanged)
                    OnChanged();
            });
        }
        return;
    }
    Clear();
    if (OnChanged)
        OnChanged();
}

// Gives the accounts' total on a date, converted into one money type. A result that cannot be
// worked out is returned as 0 with known set to false, so a caller that passes no known cannot
// tell it from a real zero. bringUpDate says how far the stored totals should be brought up and
// does not change which date is asked for.
double TAccountBalanceCache::GetBalance(const QString &accounts, TId moneyType, TDateTime date, TDateTime bringUpDate,
                                        bool *known)
{
    if (known)
        *known = true;
    const auto unknown = [known] {
        if (known)
            *known = false;
        return 0.0;
    };
    // Nothing to convert into: no rate is asked of a money type that is not there.
    if (moneyType == 0)
        return unknown();
    const TIdArray ids = TextToIds(accounts);
    const QString idText = IdsToText(ids);
    const double day = date.Value;
    // The money type is a part of the key: another one converts the same accounts to another sum.
    const QString what = idText + QLatin1Char('@') + QString::number(moneyType);
    // The date enters the key as the eight bytes of its double, written as 16 hex digits, so two
    // dates share a key just when they are bit for bit equal.
    const QString key = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(&day), 8).toHex().toUpper())
                        + what;
    if (const auto it = m_values.constFind(key); it != m_values.constEnd())
        return it.value();
    // A read that failed is not tried again, which would tell its failure at every look at the balances.
    if (m_reading || m_failed.contains(key))
        return unknown();
    // While this is set a nested call gets a cached value or "unknown" and starts no second read,
    // and AccountChanged keeps the cache. It is reset after the catch block, so a failed read
    // clears it as well.
    m_reading = true;
    double result = 0;
    bool ok = true;
    try {
        const IStoragePtr storage = GetStorage();
        // Totals are rebuilt up to the later of the two dates, and again just for other accounts
        // or a later date. For a period of 1 to 31 March the opening balance asks for 1 March with
        // 1 April as the target, so the closing balance on 1 April needs no second rebuild.
        const TDateTime target = date.Value > bringUpDate.Value ? date : bringUpDate;
        if (m_broughtUpIds != idText || m_broughtUpDate.IsNull() || m_broughtUpDate.AsDateTime().Value < target.Value) {
            RebuildAccountTotals(ids, storage, TVariant(target));
            m_broughtUpIds = idText;
            m_broughtUpDate = TVariant(target);
        }
        QString sql = QStringLiteral("SELECT a.MoneyType, SUM((")
                      + storage->GetSQLText(MakeLastTotalBeforeQuery(QStringLiteral("Total"), QStringLiteral("a.Id"),
                                                                     QStringLiteral(":TotalDate")))
                      + QStringLiteral(")) FROM Account a");
        // With no accounts named there is no WHERE clause, and the sum runs over all accounts.
        if (!ids.isEmpty()) {
            QStringList numbers;
            for (TId id : ids)
                numbers << QString::number(id);
            sql += QStringLiteral(" WHERE a.Id IN (%1)").arg(numbers.join(QLatin1Char(',')));
        }
        // One row comes back for each money type, because each has to be converted at its own
        // rate.
        sql += QStringLiteral(" GROUP BY a.MoneyType");
        const IQueryPtr query = storage->CreateQuery(sql);
        query->SetParamValueByName(QStringLiteral("TotalDate"), TVariant(date));
        ++m_queries;
        query->Execute();
        TMoneyTypeRateGetter rates(moneyType, storage);
        while (query->Next()) {
            const TVariant sum = query->GetValue(1);
            // Accounts without a total on that date add nothing, and no rate is asked for them.
            if (sum.IsNullOrEmpty())
                continue;
            // Converts with the rate of the balance's date and rounds the running sum to cents
            // after each money type. A missing rate that raises an exception makes the whole
            // balance unknown, not partial.
            result = UVLBudgetCardCents(result + ConvertSum(sum.AsDouble(), rates.GetRate(date, query->GetValue(0).AsInt64())));
        }
        m_values.insert(key, result);
    } catch (...) {
        // The failed key is remembered, so the next look answers "unknown" without another query
        // until Clear runs.
        ok = false;
        m_failed.insert(key);
        // The other dates of the same accounts miss the same rate: the person hears of it once.
        if (m_told != what) {
            m_told = what;
            HandleApplicationException(nullptr);
        }
    }
    m_reading = false;
    return ok ? result : unknown();
}

TBudgetBalance::TBudgetBalance()
    : m_cache(std::make_unique<TAccountBalanceCache>())
    , m_loader(std::make_unique<TBudgetCalendarDataLoader>())
    , m_manager(std::make_unique<TBudgetCalcDataManager>())
{
    // The calculators work on data objects fed by the one loader. m_beginData differs in Accepts,
    // which lets through just the entries before ForecastBegin.
    m_calendarData = TBudgetCalcData::Create(m_loader.get());
    m_beginData = TBudgetCalendarForecastBeginData::Create(m_loader.get());
    m_manager->AddLoader(m_loader.get());
    // The calculators are indexed by the side: 0 holds expenses and 1 holds income. m_stamps and
    // the roots in Forecast use the same indexes.
    for (bool isIncome : {false, true})
        m_calculators[isIncome] = std::make_shared<TBudgetConstraintCalculator>(m_calendarData, m_beginData, isIncome);
    // A stamp of -1 is below any refresh counter from 0 up, so the next forecast hands its root to
    // the calculator again.
    m_manager->OnChange = [this](TBudgetCalcDataManager *) {
        m_stamps[0] = m_stamps[1] = -1;
        NotifyAttrsChanged(QStringLiteral("PlanBalance"));
    };
    m_cache->OnChanged = [this] { NotifyAll(); };
}

TBudgetBalance::~TBudgetBalance()
{
    // Both callbacks capture this, so they are removed before the members they use are destroyed.
    m_manager->OnChange = nullptr;
    m_cache->OnChanged = nullptr;
}

bool TBudgetBalance::ShownPeriod(TDateTime &begin, TDateTime &end) const
{
    return m_card && m_card->ShownPeriod(begin, end);
}

// Gathers failures in m_unknown and does not clear it, so one unknown balance marks the whole
// figure that IsCalcAttrNull is testing. It uses m_card without a test; the callers here reach it
// after ShownPeriod has succeeded, which needs a card.
double TBudgetBalance::BalanceAt(TDateTime date, TDateTime bringUpDate) const
{
    const TBudget *budget = m_card->GetBudget();
    bool known = true;
    const double balance = m_cache->GetBalance(budget->Accounts, budget->MoneyType, date, bringUpDate, &known);
    m_unknown = m_unknown || !known;
    return balance;
}

// Clears m_unknown, runs the getter for its side effect and then reads the flag. The plan balance
// is built on the opening one, so an unknown opening balance makes both null. Reading the value
// afterwards costs little, as the balances are cached by then.
bool TBudgetBalance::IsCalcAttrNull(const QString &name) const
{
    if (!m_card || !m_card->HasMoneyType())
        return true;
    m_unknown = false;
    if (UVLBudgetCardIs(name, "BeginBalance"))
        GetBeginBalance();
    else if (UVLBudgetCardIs(name, "PlanBalance"))
        GetPlanBalance();
    else if (UVLBudgetCardIs(name, "EndBalance"))
        GetEndBalance();
    return m_unknown;
}

// Estimates a balance for a period that has not begun. It returns false when the period has
// started, when no period is found, or when the lines are not loaded, and the callers then use
// real balances. The estimate starts from the balance at the beginning of today's period and adds
// the planned surplus of the periods between, then the calendar sums.
bool TBudgetBalance::Forecast(bool plan, double &result) const
{
    TDateTime begin, end, todayBegin, todayEnd;
    const TDateTime today = Date();
    if (!ShownPeriod(begin, end) || !(today.Value < begin.Value))
        return false;
    TBudget *budget = m_card->GetBudget();
    if (!budget->GetCurrentPeriod(todayBegin, todayEnd, today))
        return false;
    // The getters are const, but the forecast's data is loaded on demand, so constness is lifted
    // here.
    auto *self = const_cast<TBudgetBalance *>(this);
    self->m_beginData->ForecastBegin = begin;
    {
        // The stamps fall with a change of the data; the values are read below anyway.
        const auto onChange = std::exchange(self->m_manager->OnChange, nullptr);
        // The usual handler would announce a change of PlanBalance while PlanBalance is being
        // read. A temporary one just notes the change, and the usual one is put back before the
        // stamps are reset.
        bool changed = false;
        self->m_manager->OnChange = [&changed](TBudgetCalcDataManager *) { changed = true; };
        self->m_manager->SetPeriod(budget, todayBegin, end);
        self->m_manager->OnChange = onChange;
        if (changed)
            m_stamps[0] = m_stamps[1] = -1;
    }
    IBudgetLineSourcePtr roots[2];
    for (bool isIncome : {false, true}) {
        TfrBudgetLines *frame = m_card->LinesFrame(isIncome);
        if (!frame->Lines())
            return false;
        roots[isIncome] = frame->Lines()->GetLine(0)->Source;
        // The root is passed on just when the frame has been refreshed since the last time, or
        // after the stamps were reset.
        if (frame->RefreshCounter() > m_stamps[isIncome]) {
            m_stamps[isIncome] = frame->RefreshCounter();
            m_calculators[isIncome]->SetRoot(roots[isIncome]);
        }
    }
    // Income less expenses planned for one period. With 1000 and 700 it is 300; if two periods lie
    // between today's and the shown one, the opening balance gains 2 * 300 = 600 and the planned
    // closing balance 3 * 300 = 900, since the latter includes the shown period too.
    const double perPeriod =
        m_calculators[1]->GetPlannedValue(roots[1]) - m_calculators[0]->GetPlannedValue(roots[0]);
    const int periods = budget->PeriodsBetween(todayBegin, begin);
    result = UVLBudgetCardCents(perPeriod * (plan ? periods + 1 : periods)
                                + BalanceAt(todayBegin, TDateTime(todayEnd.Value + 1)));
    if (plan)
        result = UVLBudgetCardCents(result + m_calculators[1]->GetCalendarSum(roots[1])
                                    - m_calculators[0]->GetCalendarSum(roots[0]));
    else
        result = UVLBudgetCardCents(result + m_calculators[1]->GetCalendarTodaySum(roots[1])
                                    - m_calculators[0]->GetCalendarTodaySum(roots[0]));
    return true;
}

// For a period still to come this is the forecast; otherwise it is the accounts' balance at the
// period's first day. Without a period it is 0.
double TBudgetBalance::GetBeginBalance() const
{
    double result = 0;
    if (Forecast(false, result))
        return result;
    TDateTime begin, end;
    return ShownPeriod(begin, end) ? BalanceAt(begin, TDateTime(end.Value + 1)) : 0;
}

// Outside a forecast this is the opening balance plus planned income less planned expenses: 500 +
// 1000 - 800 = 700. A side whose lines are not loaded counts as 0.
double TBudgetBalance::GetPlanBalance() const
{
    double result = 0;
    if (Forecast(true, result))
        return result;
    const auto plan = [this](bool isIncome) {
        const TBudgetLines *lines = m_card ? m_card->LinesFrame(isIncome)->Lines() : nullptr;
        return lines ? lines->GetLine(0)->GetConstraintSum() : 0.0;
    };
    return UVLBudgetCardCents(GetBeginBalance() + plan(true) - plan(false));
}

// Asks for the day after the period's last day, so that the last day itself is counted.
double TBudgetBalance::GetEndBalance() const
{
    TDateTime begin, end;
    return ShownPeriod(begin, end) ? BalanceAt(TDateTime(end.Value + 1), TDateTime(end.Value + 1)) : 0;
}

// ---------------------------------------------------------------------------
// Card

// Every change of the lines of either side redoes the summary.
class TBudgetLinesChangeHandler : public IConsumer
{
public:
    explicit TBudgetLinesChangeHandler(TfrmBudgetCard *card)
        : m_card(card)
    {
    }
    void ObjectChanged(TEventNotifier *, int code, int, const TVariantDynArray &) override
    {
        // A line collection that is being destroyed must not set off a summary, which would read
        // its root line.
        if (code != ncDestroying)
            m_card->UpdateSummary();
    }

private:
    TfrmBudgetCard *m_card;
};

namespace {

// The progress columns of the summary as bars in the side's colours; none for the savings.
class UVLBudgetCardSummaryDelegate : public QStyledItemDelegate
{
public:
    // The grid is the delegate's parent and so deletes it; setItemDelegate does not take
    // ownership.
    explicit UVLBudgetCardSummaryDelegate(TDBGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The column is looked up by field name, so the bars do not depend on the order of the
        // columns. A missing data set or field gives an empty name, and the cell is painted in the
        // usual way.
        const TCoatedDataSet *data = m_grid->DataSet();
        const QString field = data && index.column() < data->FieldCount() ? data->Field(index.column())->FieldName()
                                                                           : QString();
        if (!UVLBudgetCardIs(field, "Progress") && !UVLBudgetCardIs(field, "ProgressToday")) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        // The background is already filled, so savings and cells without a value stay blank where
        // a bar would stand.
        if (index.row() >= bmtSavings || index.data(Qt::EditRole).isNull())
            return;
        // The colours are fetched on each paint, which is why SettingsChanged has nothing more to
        // do than repaint. Without a settings manager, null is passed for the colours.
        const auto *settings = GetDefaultSettingsManager() ? GetDefaultSettingsManager()->GetNode<TBudgetDefaultSettings>()
                                                           : nullptr;
        const TBudgetProgressColors *bands = settings ? settings->Colors(index.row() == bmtIncome) : nullptr;
        DrawProgressCell(painter, m_grid, index, option.rect, selected, Qt::black, bands);
    }

private:
    TDBGrid *m_grid;
};

QToolButton *UVLBudgetCardToolButton(QWidget *parent, const char *name, const QString &hint, const QIcon &icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setAutoRaise(true);
    // Without a focus policy the buttons leave the keyboard focus where it is when they are
    // clicked.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// Builds the data sets and widgets and connects the signals. The data sources come first, because
// the editors are bound to them as they are created. The objects behind codPeriodDetail,
// ccdSummary and codBalance do not exist yet; InitForm and AfterConstruction supply them.
TfrmBudgetCard::TfrmBudgetCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmBudgetCard"));
    codPeriodDetail = new TCoatedObjDataSet(this);
    codPeriodDetail->setObjectName(QStringLiteral("codPeriodDetail"));
    dsPeriodDetail = new TDataSource(this);
    dsPeriodDetail->setObjectName(QStringLiteral("dsPeriodDetail"));
    dsPeriodDetail->SetDataSet(codPeriodDetail);
    ccdSummary = new TCoatedColDataSet(this);
    ccdSummary->setObjectName(QStringLiteral("ccdSummary"));
    dsSummary = new TDataSource(this);
    dsSummary->setObjectName(QStringLiteral("dsSummary"));
    dsSummary->SetDataSet(ccdSummary);
    codBalance = new TCoatedObjDataSet(this);
    codBalance->setObjectName(QStringLiteral("codBalance"));
    dsBalance = new TDataSource(this);
    dsBalance->setObjectName(QStringLiteral("dsBalance"));
    dsBalance->SetDataSet(codBalance);

    // Header
    auto *header = new QGridLayout();
    edName = NewFieldEditor(pnlCard, "edName", dsCardData, QStringLiteral("Name"));
    lblName = NewLabel(pnlCard, "lblName", KTr("Название:"), edName);
    header->addWidget(lblName, 0, 0);
    header->addWidget(edName, 0, 1, 1, 3);
    edPeriodType = NewStatesEditor(pnlCard, "edPeriodType", dsCardData, QStringLiteral("PeriodType"));
    lblPeriodType = NewLabel(pnlCard, "lblPeriodType", KTr("Тип бюджета:"), edPeriodType);
    edMoneyTypeView = NewMoneyTypeView(pnlCard, "edMoneyTypeView", dsCardData, QStringLiteral("MoneyType"));
    header->addWidget(lblPeriodType, 1, 0);
    header->addWidget(edPeriodType, 1, 1);
    header->addWidget(edMoneyTypeView, 1, 2);

    auto *detail = new QHBoxLayout();
    detail->setContentsMargins(0, 0, 0, 0);
    const auto panel = [this, detail](const char *name) {
        auto *p = new QFrame(pnlCard);
        p->setObjectName(QLatin1String(name));
        auto *l = new QHBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        detail->addWidget(p);
        return p;
    };
    pnlWeek = panel("pnlWeek");
    edPeriodWeekDay = NewStatesEditor(pnlWeek, "edPeriodWeekDay", dsPeriodDetail, QStringLiteral("WeekDay"));
    pnlWeek->layout()->addWidget(edPeriodWeekDay);
    pnlMonth = panel("pnlMonth");
    edPeriodMonthDay = NewNumericEditor(pnlMonth, "edPeriodMonthDay", dsPeriodDetail, QStringLiteral("MonthDay"), nullptr);
    edPeriodMonthDay->MinValue = 1;
    // A budget month can start on day 28 at the latest, a day that is found in every month.
    edPeriodMonthDay->MaxValue = 28;
    pnlMonth->layout()->addWidget(NewLabel(pnlMonth, "lblMonthDay", KTr("число"), edPeriodMonthDay));
    pnlMonth->layout()->addWidget(edPeriodMonthDay);
    pnlYear = panel("pnlYear");
    edPeriodYearMonth = NewStatesEditor(pnlYear, "edPeriodYearMonth", dsPeriodDetail, QStringLiteral("YearMonth"));
    edPeriodYearMonthDay =
        NewNumericEditor(pnlYear, "edPeriodYearMonthDay", dsPeriodDetail, QStringLiteral("YearMonthDay"), nullptr);
    // Just the lower bound is set here; UpdatePeriodPanels sets the upper one by the period type.
    edPeriodYearMonthDay->MinValue = 1;
    pnlYear->layout()->addWidget(edPeriodYearMonth);
    pnlYear->layout()->addWidget(edPeriodYearMonthDay);
    pnlCustom = panel("pnlCustom");
    edAnchorDate = NewDateEditor(pnlCustom, "edAnchorDate", dsCardData, QStringLiteral("AnchorDate"));
    edPeriodicityDays =
        NewNumericEditor(pnlCustom, "edPeriodicityDays", dsCardData, QStringLiteral("PeriodicityDays"), nullptr);
    edPeriodicityDays->MinValue = 1;
    pnlCustom->layout()->addWidget(edAnchorDate);
    pnlCustom->layout()->addWidget(NewLabel(pnlCustom, "lblTo", KTr("по"), edPeriodicityDays));
    pnlCustom->layout()->addWidget(edPeriodicityDays);
    pnlCustom->layout()->addWidget(NewLabel(pnlCustom, "lblDays", KTr("дней")));
    detail->addStretch(1);
    lblPeriodDetail = NewLabel(pnlCard, "lblPeriodDetail", KTr("Первый день:"));
    header->addWidget(lblPeriodDetail, 2, 0);
    header->addLayout(detail, 2, 1, 1, 3);

    auto *period = new QHBoxLayout();
    sbPrior = UVLBudgetCardToolButton(pnlCard, "sbPrior", KTr("Предыдущий период"),
                                      style()->standardIcon(QStyle::SP_ArrowLeft));
    sbNext = UVLBudgetCardToolButton(pnlCard, "sbNext", KTr("Следующий период"),
                                     style()->standardIcon(QStyle::SP_ArrowRight));
    edPeriod = new QLabel(pnlCard);
    edPeriod->setObjectName(QStringLiteral("edPeriod"));
    edPeriod->setFrameShape(QFrame::StyledPanel);
    edPeriod->setMinimumWidth(170);
    edPeriod->setAlignment(Qt::AlignCenter);
    sbFixed = NewLockButton(pnlCard, "sbFixed");
    sbFixed->setToolTip(KTr("Зафиксировать"));
    sbFixed->setAutoRaise(true);
    sbSetBudgetDate = UVLBudgetCardToolButton(pnlCard, "sbSetBudgetDate", KTr("Выбрать период"),
                                              style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    period->addWidget(sbPrior);
    period->addWidget(edPeriod);
    period->addWidget(sbNext);
    period->addWidget(sbFixed);
    period->addWidget(sbSetBudgetDate);
    period->addStretch(1);
    lblPeriod = NewLabel(pnlCard, "lblPeriod", KTr("Период:"));
    header->addWidget(lblPeriod, 3, 0);
    header->addLayout(period, 3, 1, 1, 3);
    header->setColumnStretch(3, 1);
    CardLayout()->addLayout(header);

    // Pages
    pcBudget = new QTabWidget(pnlCard);
    pcBudget->setObjectName(QStringLiteral("pcBudget"));
    const auto page = [this](const char *name, const QString &caption) {
        auto *p = new QWidget(pcBudget);
        p->setObjectName(QLatin1String(name));
        pcBudget->addTab(p, caption);
        return p;
    };
    tsSettings = page("tsSettings", KTr("Настройки"));
    tsIncome = page("tsIncome", KTr("Доходы"));
    tsExpenses = page("tsExpenses", KTr("Расходы"));
    tsSummary = page("tsSummary", KTr("Итоги"));

    auto *settings = new QVBoxLayout(tsSettings);
    auto *money = new QFormLayout();
    edMoneyType = NewLookupEditor(tsSettings, "edMoneyType", dsCardData, QStringLiteral("MoneyType"), nullptr);
    money->addRow(NewLabel(tsSettings, "lblMoneyType", KTr("Валюта:"), edMoneyType), edMoneyType);
    settings->addLayout(money);
    oslFilters = new TObjectSelectList(tsSettings);
    oslFilters->setObjectName(QStringLiteral("oslFilters"));
    const std::pair<const char *, const char *> filters[] = {{"Accounts", "AccountMultiPickList"},
                                                             {"Organizations", "OrganizationMultiPickList"},
                                                             {"UsersVL", "UserVLMultiPickList"}};
    // The name given to each item is the budget attribute it edits. With bsmAll an empty selection
    // stands for everything and not for nothing.
    for (const auto &[name, pickList] : filters) {
        TObjectSelectListItem *item = oslFilters->Items().Add();
        item->SetBlankSelectionMode(bsmAll);
        item->SetPickListRegInfoId(QLatin1String(pickList));
        item->SetName(QLatin1String(name));
        item->SetDataSource(dsCardData);
    }
    settings->addWidget(oslFilters, 1);
    auto *boxes = new QGridLayout();
    const std::pair<const char *, const char *> includes[] = {
        {"IncludeTransferFee", "Комиссия переводов"},
        {"IncludeExchangeFee", "Комиссия обменов валюты"},
        {"IncludeIncome", "Доходы"},
        {"IncludeExpenses", "Расходы"},
        {"IncludeTransfers", "Переводы"},
        {"IncludeExchanges", "Обмены валюты"},
        {"IncludeCreditPrincipal", "Основной долг кредитов и займов"},
        {"IncludeCreditInterest", "Обслуживание кредитов и займов"}};
    for (const auto &[field, caption] : includes) {
        auto *box = new TDBEditorCheckBox(tsSettings);
        box->setObjectName(QStringLiteral("ed") + QLatin1String(field));
        box->setText(KTr(caption));
        box->SetDataSource(dsCardData);
        box->SetDataField(QLatin1String(field));
        // Two boxes stand in a row, placed by the number already in the list: the fifth box finds
        // four there and goes to row 2, column 0. The box therefore has to be appended after it is
        // placed.
        boxes->addWidget(box, int(IncludeBoxes.size()) / 2, int(IncludeBoxes.size()) % 2);
        IncludeBoxes << box;
    }
    settings->addLayout(boxes);

    const auto framePage = [](QWidget *page, const char *name) {
        auto *l = new QVBoxLayout(page);
        l->setContentsMargins(2, 2, 2, 2);
        auto *frame = new TfrBudgetLines(page);
        frame->setObjectName(QLatin1String(name));
        l->addWidget(frame);
        return frame;
    };
    frIncome = framePage(tsIncome, "frIncome");
    frExpenses = framePage(tsExpenses, "frExpenses");

    auto *summary = new QVBoxLayout(tsSummary);
    lblElapsed = new QLabel(tsSummary);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    summary->addWidget(lblElapsed);
    ugSummary = new TDBGrid(tsSummary);
    ugSummary->setObjectName(QStringLiteral("ugSummary"));
    ugSummary->setItemDelegate(new UVLBudgetCardSummaryDelegate(ugSummary));
    ugSummary->setMinimumHeight(100);
    summary->addWidget(ugSummary);
    auto *balances = new QGridLayout();
    // Adds one row to the balances: a caption, a read-only editor and the budget's money type. It
    // hands the label and the editor back through its reference parameters.
    const auto balance = [&](int row, const char *label, const char *name, const char *field, const QString &caption,
                             QLabel *&lbl, TDBEditorNumeric *&editor) {
        editor = NewNumericEditor(tsSummary, name, dsBalance, QLatin1String(field), nullptr);
        editor->SetReadOnly(true);
        editor->SetShowButton(false);
        editor->SetDisplayFormat(dmRegistryTypes()->rfMoney->GetDisplayFormat());
        SetComputedLook(editor, true);
        // Room for the widest sum the money range holds, negative: a balance is read whole.
        QStyleOptionFrame frame;
        frame.initFrom(editor);
        // The 200 is a trial width. What the style takes off it for the frame is the same at other
        // widths, so the difference can be added to the width of the text.
        frame.rect = QRect(0, 0, 200, editor->sizeHint().height());
        frame.lineWidth = editor->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, editor);
        const int around = frame.rect.width() - editor->style()->subElementRect(QStyle::SE_LineEditContents, &frame, editor).width() +
                           editor->textMargins().left() + editor->textMargins().right() + 2 * 2;
        editor->setMinimumWidth(editor->fontMetrics().horizontalAdvance(QStringLiteral("-88 888 888 888 888,88")) + around + 2);
        lbl = NewLabel(tsSummary, label, caption, editor);
        balances->addWidget(lbl, row, 0);
        balances->addWidget(editor, row, 1);
        balances->addWidget(NewMoneyTypeView(tsSummary, (QByteArray(name) + "MoneyType").constData(), dsCardData,
                                             QStringLiteral("MoneyType")),
                            row, 2);
    };
    balance(0, "lblBeginBalance", "edBeginBalance", "BeginBalance", KTr("Остаток на счетах на начало периода:"),
            lblBeginBalance, edBeginBalance);
    balance(1, "lblPlanBalance", "edPlanBalance", "PlanBalance", KTr("Остаток на счетах по плану на конец периода:"),
            lblPlanBalance, edPlanBalance);
    balance(2, "lblEndBalance", "edEndBalance", "EndBalance",
            KTr("Остаток на счетах на сегодня / на конец периода:"), lblEndBalance, edEndBalance);
    balances->setColumnStretch(3, 1);
    summary->addLayout(balances);
    pnlWarnings = new QFrame(tsSummary);
    pnlWarnings->setObjectName(QStringLiteral("pnlWarnings"));
    auto *warnings = new QHBoxLayout(pnlWarnings);
    warnings->setContentsMargins(0, 4, 0, 4);
    imgWarning = new QLabel(pnlWarnings);
    imgWarning->setObjectName(QStringLiteral("imgWarning"));
    imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    imgWarning->setAlignment(Qt::AlignTop);
    warnings->addWidget(imgWarning);
    auto *texts = new QVBoxLayout();
    lblFactOverPlan = NewLabel(pnlWarnings, "lblFactOverPlan", KTr("Ваши фактические расходы превышают запланированные расходы"));
    lblPlanOverIncome =
        NewLabel(pnlWarnings, "lblPlanOverIncome", KTr("Ваши запланированные расходы превышают запланированные доходы"));
    texts->addWidget(lblFactOverPlan);
    texts->addWidget(lblPlanOverIncome);
    texts->addStretch(1);
    warnings->addLayout(texts, 1);
    summary->addWidget(pnlWarnings);
    lblDaily = NewLabel(tsSummary, "lblDaily", KTr("Ежедневные расходы:"));
    summary->addWidget(lblDaily);
    lblDailyPlan = NewLabel(tsSummary, "lblDailyPlan", QString());
    lblDailyFact = NewLabel(tsSummary, "lblDailyFact", QString());
    lblDailyAdvice = NewLabel(tsSummary, "lblDailyAdvice", QString());
    lblDailyAdvice->setWordWrap(true);
    summary->addWidget(lblDailyPlan);
    summary->addWidget(lblDailyFact);
    summary->addWidget(lblDailyAdvice);
    summary->addStretch(1);
    CardLayout()->addWidget(pcBudget, 1);

    btnConvert = new QPushButton(KTr("Преобразовать"), pnlOKCancel);
    btnConvert->setObjectName(QStringLiteral("btnConvert"));
    // Puts the button at the left end of the row; with another kind of layout it is not inserted.
    if (auto *buttons = qobject_cast<QBoxLayout *>(pnlOKCancel->layout()))
        buttons->insertWidget(0, btnConvert);

    connect(sbPrior, &QToolButton::clicked, this, Guarded([this] { Navigate(-1); }));
    connect(sbNext, &QToolButton::clicked, this, Guarded([this] { Navigate(1); }));
    connect(sbFixed, &QToolButton::clicked, this, Guarded([this] { SetFixed(sbFixed->isChecked()); }));
    connect(sbSetBudgetDate, &QToolButton::clicked, this, Guarded([this] { SelectBudgetDate(); }));
    connect(btnConvert, &QPushButton::clicked, this, Guarded([this] { Convert(); }));
    connect(pcBudget, &QTabWidget::currentChanged, this, [this] { RunGuarded(nullptr, [this] { PageChanged(); }); });
    resize(820, 600);
}

// Takes the card apart from the outside in. Subscriptions, links and consumers go first so that
// nothing calls back, then the data sets are closed before the objects they show are freed.
// m_destroying makes RefreshLines and UpdateSummary return if something still reaches them.
TfrmBudgetCard::~TfrmBudgetCard()
{
    m_destroying = true;
    GetNotifier().UnsubscribeMany(UVLBudgetCardSettingsIds, TNotificationHandler::Of(this, &TfrmBudgetCard::SettingsChanged));
    m_cardLink.reset();
    // m_linesHandler is null if InitForm did not run, and a frame has no lines before it is
    // loaded, so both are tested.
    for (TfrBudgetLines *frame : {frIncome, frExpenses})
        if (frame->Lines() && m_linesHandler)
            frame->Lines()->RemoveConsumer(m_linesHandler.get());
    codBalance->Close();
    ugSummary->SetDataSource(nullptr);
    ccdSummary->Close();
    codPeriodDetail->Close();
    if (m_manager)
        m_manager->OnChange = nullptr;
    // The frames hold the budget's line sources and the data objects the loaders own.
    delete frIncome;
    delete frExpenses;
    frIncome = frExpenses = nullptr;
    // The balance keeps a bare pointer to the card and is detached before it is freed. The detail
    // leaves the budget's consumers in the same way.
    if (m_balance)
        m_balance->SetCard(nullptr);
    m_balance.reset();
    m_summary.reset();
    if (m_detail)
        m_detail->SetBudget(nullptr);
}

// Creates the objects but loads no budget data; that follows in AfterConstruction. Each data
// object is made from its loader, and both loaders are handed to the one manager, which reports
// changes to RefreshLines.
void TfrmBudgetCard::InitForm()
{
    TfrmCard::InitForm();
    m_detail = std::make_unique<TPeriodDetail>();
    m_budgetDate = Date();
    m_incomeExpanded = std::make_unique<TExpandedBudgetLines>();
    m_expenseExpanded = std::make_unique<TExpandedBudgetLines>();
    m_factLoader = std::make_unique<TBudgetFactDataLoader>();
    m_calendarLoader = std::make_unique<TBudgetCalendarDataLoader>();
    m_factData = TBudgetCalcData::Create(m_factLoader.get());
    m_calendarData = TBudgetCalcData::Create(m_calendarLoader.get());
    m_todayData = TBudgetCalendarTodayData::Create(m_calendarLoader.get());
    m_manager = std::make_unique<TBudgetCalcDataManager>();
    m_manager->AddLoader(m_factLoader.get());
    m_manager->AddLoader(m_calendarLoader.get());
    m_manager->OnChange = [this](TBudgetCalcDataManager *) { RefreshLines(); };
    m_summary = std::make_unique<TBudgetSummary>();
    // Three items, one for each row of the summary: income, expenses and savings.
    for (int i = 0; i < 3; ++i)
        m_summary->Add();
    m_summary->RootLine = [this](bool isIncome) -> const TBudgetLine * {
        // Without a money type the sums are of nothing a person can read: no figure, no warning.
        if (!HasMoneyType())
            return nullptr;
        // The first line of a side is its root and carries the side's totals. Before the frames
        // are loaded, or after the destructor has deleted them, there is no line and the summary
        // shows nothing.
        TfrBudgetLines *frame = LinesFrame(isIncome);
        return frame && frame->Lines() ? frame->Lines()->GetLine(0) : nullptr;
    };
    m_balance = std::make_unique<TBudgetBalance>();
    m_balance->SetCard(this);
    m_linesHandler = std::make_unique<TBudgetLinesChangeHandler>(this);
    GetNotifier().SubscribeMany(UVLBudgetCardSettingsIds, TNotificationHandler::Of(this, &TfrmBudgetCard::SettingsChanged));
    for (TfrBudgetLines *frame : {frIncome, frExpenses})
        frame->OwnerForm = this;
    InitFixedStatesByEnumType(edPeriodType, DataModule<TdmBudgetRegistry>()->retBudgetPeriodType.get());
    // The states are numbered 0 to 6 as TPeriodDetail counts WeekDay, while QLocale counts days
    // from 1 on Monday, hence i + 1. The months below use the same numbers on both sides.
    edPeriodWeekDay->UpdateStates([](TDBEditorStates &states) {
        for (int i = 0; i < 7; ++i)
            states.AddState(QString::number(i), QLocale(QLocale::Russian).standaloneDayName(i + 1));
    });
    edPeriodYearMonth->UpdateStates([](TDBEditorStates &states) {
        for (int i = 1; i <= 12; ++i)
            states.AddState(QString::number(i), QLocale(QLocale::Russian).standaloneMonthName(i));
    });
    // The money types by their signs, as the budget's registry shows them.
    SetLookupList(edMoneyType, GetRegistryItem());
}

// Connects the loaded budget with everything that shows it. The frames are loaded before their
// lines get a consumer, and m_loaded is set before ShowPeriod, which would otherwise return at
// once. Settings that arrived early are applied last, when there are lines to expand.
void TfrmBudgetCard::AfterConstruction()
{
    TfrmCard::AfterConstruction();
    ApplyRegistryToDataSetFields(codCardData, GetRegistryItem());
    TBudget *budget = GetBudget();
    m_detail->SetBudget(budget);
    // The handler is off while the manager gets its budget, because RefreshLines would refresh
    // frames that are not loaded yet.
    m_manager->OnChange = nullptr;
    m_manager->SetBudget(budget, m_budgetDate);
    m_manager->OnChange = [this](TBudgetCalcDataManager *) { RefreshLines(); };
    frIncome->Load(budget, true, m_todayData, m_calendarData, m_factData);
    frExpenses->Load(budget, false, m_todayData, m_calendarData, m_factData);
    for (TfrBudgetLines *frame : {frIncome, frExpenses})
        frame->Lines()->AddConsumer(m_linesHandler.get());
    codPeriodDetail->SetObject(m_detail.get());
    codPeriodDetail->Open();
    ccdSummary->SetCollection(m_summary.get());
    ccdSummary->Open();
    const TRegistryItem *gridItem = DataModule<TdmBudgetGridRegistry>()->riBudgetGrid.get();
    ApplyRegistryToDataSetFields(ccdSummary, gridItem);
    ugSummary->SetDataSource(dsSummary);
    ugSummary->SetColumnFields({QStringLiteral("MeasureType"), QStringLiteral("ConstraintSum"), QStringLiteral("FactVal"),
                                QStringLiteral("DiffVal"), QStringLiteral("Progress"), QStringLiteral("ProgressToday")});
    ApplyRegistryToGridColumns(ugSummary, gridItem);
    // Makes the savings row bold and negative figures red. A null figure is neither, and the
    // caption column is left alone.
    ugSummary->OnGetCellParams = [this](int row, const TGridColumn *column, TGridCellParams &params) {
        if (row == bmtSavings)
            params.Bold = true;
        if (!column || row < 0 || row >= m_summary->Count() || UVLBudgetCardIs(column->FieldName(), "MeasureType"))
            return;
        const TVariant v = m_summary->Item(row)->Value(column->FieldName());
        if (!v.IsNull() && v.AsDouble() < 0)
            params.Foreground = Qt::red;
    };
    // The widths are the least; a column takes what its title and cells (the bold savings row) need.
    const std::pair<const char *, int> widths[] = {{"MeasureType", 92}, {"ConstraintSum", 72}, {"FactVal", 72},
                                                   {"DiffVal", 72},     {"Progress", 88},      {"ProgressToday", 88}};
    for (const auto &[field, width] : widths)
        if (TGridColumn *column = FindGridColumn(ugSummary, QLatin1String(field)))
            FitBudgetGridColumn(ugSummary, column, width);
    // The object is set but the data set is not opened; PageChanged opens it when the summary page
    // is shown.
    codBalance->SetObject(m_balance.get());
    m_cardLink = std::make_unique<TEventDataLink>();
    m_cardLink->OnRecordChanged = [this](TField *) { RunGuarded(nullptr, [this] { BudgetEdited(); }); };
    m_cardLink->SetDataSource(dsCardData);
    m_loaded = true;
    UpdatePeriodPanels();
    ShowPeriod();
    // Moving the pointer into a local leaves the member empty and frees the settings after use.
    if (const std::unique_ptr<TBudgetCardSettings> settings = std::move(m_pendingSettings))
        settings->ApplyToCard(this);
    // The settings may have changed the page, so its state is brought in line once more at the
    // end.
    PageChanged();
}

// Settings can arrive before the card is loaded. They are then copied, since the caller's object
// may not last until AfterConstruction uses them.
void TfrmBudgetCard::ApplySettings(const TBudgetCardSettings &settings)
{
    if (m_loaded) {
        settings.ApplyToCard(this);
        return;
    }
    m_pendingSettings = std::make_unique<TBudgetCardSettings>();
    m_pendingSettings->Assign(settings);
}

// Gives a new budget the default money type. An id of 0 means that none is set, and the budget
// then starts without one.
void TfrmBudgetCard::InitNewObject()
{
    if (TDefaultSettingsManager *settings = GetDefaultSettingsManager())
        if (const TId id = settings->GetNode<TMoneyTypeDefaultSettings>()->MoneyType; id != 0)
            GetBudget()->SetAttrValue(QStringLiteral("MoneyType"), TVariant(id));
}

void TfrmBudgetCard::BeforeSave()
{
    m_detail->CheckRequired();
}

void TfrmBudgetCard::AfterCopyFrom(TStoredObject *)
{
    // After copying from another object the manager is told to update everything, and the lines
    // are refreshed from it afterwards.
    m_manager->UpdateAll(true);
    RefreshLines();
}

bool TfrmBudgetCard::ShownPeriod(TDateTime &begin, TDateTime &end) const
{
    return GetBudget()->GetCurrentPeriod(begin, end, m_budgetDate);
}

// Sets the date without checking it; ShowPeriod finds the period around it. If the period is
// fixed, the budget's EndDate replaces the date there.
void TfrmBudgetCard::SetBudgetDate(TDateTime date)
{
    m_budgetDate = date;
    ShowPeriod();
}

// Brings the card in line with m_budgetDate. The manager gets the date first, the header and
// buttons follow, then the two frames, and the summary comes last because it reads the frames'
// lines.
void TfrmBudgetCard::ShowPeriod()
{
    if (!m_loaded || m_showing)
        return;
    // Setting the budget and the lines can send changes back to the card; with m_showing set,
    // BudgetEdited and a nested ShowPeriod return. The scope guard clears it even when an
    // exception leaves the method.
    m_showing = true;
    const auto done = qScopeGuard([this] { m_showing = false; });
    TBudget *budget = GetBudget();
    // A budget with an EndDate is fixed: that date chooses the period, and the arrows are disabled
    // below.
    const bool fixed = !budget->IsAttrNull(QStringLiteral("EndDate"));
    if (fixed)
        m_budgetDate = budget->EndDate;
    m_manager->SetBudget(budget, m_budgetDate);
    TDateTime begin, end;
    const bool found = ShownPeriod(begin, end);
    sbFixed->setEnabled(found);
    sbFixed->setChecked(found && fixed);
    sbFixed->setIcon(sbFixed->isChecked()
                         ? QIcon(GetKernelImages().siLock->GetIcon().pixmap(16, 16, QIcon::Disabled))
                         : GetKernelImages().siLock->GetIcon());
    sbPrior->setEnabled(found && !fixed);
    sbNext->setEnabled(found && !fixed);
    if (found) {
        const QString b = FormatDateTime(QStringLiteral("dd.mm.yyyy"), begin);
        edPeriod->setText(DateOf(begin) == DateOf(end) ? b
                                                       : b + QStringLiteral(" - ")
                                                             + FormatDateTime(QStringLiteral("dd.mm.yyyy"), end));
        const double today = Date().Value;
        // Both ends of the period count. For the 1st to the 10th with today the 4th, 4 of 10 days
        // have passed, which is 40%. After the period the count stops at its last day, and before
        // it the result is held at 0.
        const int elapsed = std::max(0, UVLBudgetCardRound(std::min(end.Value, today) - begin.Value + 1));
        const int total = UVLBudgetCardRound(end.Value - begin.Value + 1);
        lblElapsed->setText(Format(KTr("Прошло %0:d дней из %1:d (%2:d%% времени)"),
                                   {elapsed, total, UVLBudgetCardRound(double(elapsed) / total * 100)}));
    } else {
        edPeriod->clear();
        lblElapsed->clear();
    }
    for (TfrBudgetLines *frame : {frIncome, frExpenses})
        if (frame->Lines())
            frame->Lines()->SetDate(m_budgetDate);
    UpdateSummary();
}

// Moves by whole periods as the budget defines them, so the step follows the period type.
void TfrmBudgetCard::Navigate(int delta)
{
    m_budgetDate = GetBudget()->IncPeriod(delta, m_budgetDate);
    ShowPeriod();
}

// Fixing stores the shown date as the budget's EndDate, and releasing sets it to null. The card
// keeps no flag for this; ShowPeriod reads the state from the attribute.
void TfrmBudgetCard::SetFixed(bool fixed)
{
    GetBudget()->SetAttrValue(QStringLiteral("EndDate"), fixed ? TVariant(m_budgetDate) : TVariant::Null());
    ShowPeriod();
}

void TfrmBudgetCard::SelectBudgetDate()
{
    const TVariant date = TfrmSelectDateDlg::Execute(nullptr, TVariant(Date()), false, KTr("Выбрать период"), QString());
    // An empty date means that none was chosen, and the period stays.
    if (date.IsNullOrEmpty())
        return;
    SetBudgetDate(date.AsDateTime());
}

// Called when the manager reports changed data. Both sides are refreshed before the summary, which
// adds up their root lines.
void TfrmBudgetCard::RefreshLines()
{
    if (m_destroying)
        return;
    frIncome->Refresh();
    frExpenses->Refresh();
    UpdateSummary();
}

// An edit may change the type, the anchor or the money type, so the panels, the period and the
// balances are all redone. Changes made by ShowPeriod itself are ignored through m_showing.
void TfrmBudgetCard::BudgetEdited()
{
    if (!m_loaded || m_showing)
        return;
    UpdatePeriodPanels();
    ShowPeriod();
    m_balance->NotifyAll();
}

void TfrmBudgetCard::UpdatePeriodPanels()
{
    const TBudget *budget = GetBudget();
    // Without a type the value -1 matches none of the tests below, so all the detail panels and
    // their label are hidden.
    const qint32 type = budget->IsAttrNull(QStringLiteral("PeriodType")) ? -1 : budget->PeriodType;
    pnlWeek->setVisible(type == bptWeek);
    pnlMonth->setVisible(type == bptMonth);
    pnlYear->setVisible(type == bptQuarter || type == bptYear);
    pnlCustom->setVisible(type == bptCustom);
    lblPeriodDetail->setVisible(type >= bptWeek && type <= bptCustom);
    edPeriodYearMonthDay->MaxValue = (type == bptQuarter || type == bptYear) ? 28 : 0;
}

// A money type can be missing in two ways, as a null attribute or as id 0, and both count as
// missing. The summary, the balances and the daily advice show no figures then.
bool TfrmBudgetCard::HasMoneyType() const
{
    const TBudget *budget = GetBudget();
    return budget && !budget->IsAttrNull(QStringLiteral("MoneyType")) && budget->MoneyType != 0;
}

bool TfrmBudgetCard::SummaryShown() const
{
    return pcBudget->currentWidget() == tsSummary;
}

// Opens the balances just for the summary page, because reading them can rebuild totals and query
// the storage. The warnings and the advice are redone here because they skip their work while the
// page is hidden.
void TfrmBudgetCard::PageChanged()
{
    if (!m_loaded)
        return;
    if (SummaryShown()) {
        if (!codBalance->Active())
            codBalance->Open();
    } else
        codBalance->Close();
    UpdateWarnings();
    UpdateDailySpending();
}

// The common end of the refresh paths: changed lines, another period and changed data all come
// here. It announces the figures as changed, and the grid and editors then read them anew.
void TfrmBudgetCard::UpdateSummary()
{
    if (!m_loaded || m_destroying)
        return;
    m_summary->NotifyChanged();
    m_balance->NotifyAll();
    UpdateWarnings();
    UpdateDailySpending();
}

// Warns when actual expenses exceed planned ones, and when planned expenses exceed planned income.
// With 800 planned, 850 spent and 700 of planned income both warnings appear. Equal sums give no
// warning, nor does a missing figure, and without warnings the whole panel is hidden.
void TfrmBudgetCard::UpdateWarnings()
{
    if (!SummaryShown())
        return;
    const TBudgetLine *income = m_summary->RootLine(true);
    const TBudgetLine *expense = m_summary->RootLine(false);
    const auto value = [](const TBudgetLine *line, const char *name) {
        return line ? line->GetAttrValue(QLatin1String(name)) : TVariant::Null();
    };
    const TVariant plan = value(expense, "ConstraintSum"), fact = value(expense, "FactVal");
    const TVariant incomePlan = value(income, "ConstraintSum");
    const bool factOver = !plan.IsNull() && !fact.IsNull() && fact.AsDouble() > plan.AsDouble();
    const bool planOver = !plan.IsNull() && !incomePlan.IsNull() && plan.AsDouble() > incomePlan.AsDouble();
    lblFactOverPlan->setVisible(factOver);
    lblPlanOverIncome->setVisible(planOver);
    pnlWarnings->setVisible(factOver || planOver);
}

// Compares spending per day with the plan and suggests a daily amount for the remaining days. For
// 30 days with 10 passed, 3000 planned to date and 3600 spent, the rates are 300 and 360 a day.
// The overrun is projected over the whole period: (360 - 300) * 30 = 1800.
void TfrmBudgetCard::UpdateDailySpending()
{
    if (!SummaryShown() || m_destroying)
        return;
    for (QLabel *label : {lblDaily, lblDailyPlan, lblDailyFact, lblDailyAdvice})
        label->setVisible(HasMoneyType());
    if (!HasMoneyType())
        return;
    double planDaily = 0, factDaily = 0, overrun = 0, advice = 0;
    TDateTime begin, end;
    const TBudgetLine *expense = m_summary->RootLine(false);
    if (ShownPeriod(begin, end) && expense) {
        const int days = UVLBudgetCardRound(end.Value - begin.Value + 1);
        const int passed = std::max(0, UVLBudgetCardRound(std::min(end.Value, Date().Value) - begin.Value + 1));
        // Before the period has begun no day has passed, so both rates stay 0 and nothing is
        // divided by zero.
        if (passed > 0) {
            planDaily = UVLBudgetCardCents(expense->GetConstraintTodaySum() / passed);
            factDaily = UVLBudgetCardCents(expense->GetFactVal() / passed);
        }
        overrun = (factDaily - planDaily) * days;
        // What is left of the plan is spread over the days left: with 9000 planned and 3600 spent,
        // 5400 / 20 = 270 a day. An exhausted plan gives 0, not a negative amount. On the last day
        // no days are left, so the division is skipped and the advice stays 0.
        if (days != passed)
            advice = std::max(0.0, UVLBudgetCardCents((expense->GetConstraintSum() - expense->GetFactVal()) / (days - passed)));
    }
    const QString sign = MoneyTypeSignText(GetBudget()->MoneyType);
    lblDailyPlan->setText(QStringLiteral("• ")
                          + Format(KTr("по бюджету: не более %0:s %1:s/день"), {UVLBudgetCardMoney(planDaily), sign}));
    lblDailyFact->setText(QStringLiteral("• ")
                          + Format(KTr("по факту: %0:s %1:s/день"), {UVLBudgetCardMoney(factDaily), sign}));
    QString text = Format(overrun <= UVLBudgetCardEps
                              ? KTr("Ваши ежедневные траты согласовываются с бюджетом.\r\nПри текущем уровне трат Вы "
                                    "сможете увеличить планируемые сбережения еще на %1:s %0:s")
                              : KTr("Ваши ежедневные траты превышают планируемые, необходимо уменьшить расходы.\r\nПри "
                                    "текущем уровне трат расходная часть бюджета будет превышена на %1:s %0:s"),
                          {sign, UVLBudgetCardMoney(std::fabs(overrun))});
    // The sentence ends with the money type's sign, which may itself end in a dot, so a dot is
    // added just when there is none.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    text += QStringLiteral("\r\n");
    text += std::fabs(advice) <= UVLBudgetCardEps
                ? KTr("Рекомендуется больше не совершать покупок в этом бюджетном периоде.")
                : Format(KTr("Рекомендуется тратить не более %1:s %0:s/день, чтобы остаться в рамках бюджета."),
                         {sign, UVLBudgetCardMoney(advice)});
    lblDailyAdvice->setText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The settings supply the colours of the bars, so a repaint of the summary grid is enough and no
// figure is worked out again.
void TfrmBudgetCard::SettingsChanged(const TNotification &)
{
    ugSummary->viewport()->update();
}

// Expands the lines whose target keys are in the stored list. An empty list leaves the lines as
// they are, so this method does not collapse anything. The count is read on each pass because
// expanding a line can add others.
void TfrmBudgetCard::ApplyExpandedLines(bool isIncome)
{
    TBudgetLines *lines = LinesFrame(isIncome)->Lines();
    const QStringList ids = ExpandedLines(isIncome)->Ids();
    if (!lines || ids.isEmpty())
        return;
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    // Lines that appear while expanding come after their parent and are met in turn.
    for (int i = 0; i < lines->Count(); ++i) {
        TBudgetLine *line = lines->GetLine(i);
        if (!line->GetExpanded() && line->GetIsExpandable() && wanted.contains(line->Source->GetTargetKey()))
            line->SetAttrValue(QStringLiteral("Expanded"), true);
    }
}

// Records the target keys of the lines now expanded, replacing the earlier list. Without a frame
// or lines the list is left as it was, so it is not emptied by a card that has nothing loaded.
void TfrmBudgetCard::CollectExpandedLines(bool isIncome)
{
    const TBudgetLines *lines = LinesFrame(isIncome) ? LinesFrame(isIncome)->Lines() : nullptr;
    if (!lines)
        return;
    QStringList ids;
    for (int i = 0; i < lines->Count(); ++i)
        if (lines->GetLine(i)->GetExpanded())
            ids << lines->GetLine(i)->Source->GetTargetKey();
    ExpandedLines(isIncome)->SetIds(ids);
}

void TfrmBudgetCard::Convert()
{
    // The key is the low 32 bits of the card's address as eight hex digits, such as "00A1B2C3", so
    // the dialog's key is tied to this card and not to the budget.
    const QString key = QStringLiteral("%1").arg(quint32(reinterpret_cast<quintptr>(this)), 8, 16, QLatin1Char('0')).toUpper();
    // The card's own form manager is preferred, and the global one serves when it has none.
    TFormManager &forms = Manager() ? *Manager() : GetFormManager();
    forms.OpenForm(QStringLiteral("BudgetConvertDlg"), key, this);
}

namespace {
// Runs during static initialisation. The classes with attributes are registered along with the
// form, under the id "BudgetCard", and the form is tied to TBudgetCardSettings as the class that
// stores its layout.
const bool UVLBudgetCardRegistered = [] {
    const TCoatedClassRegistrar<TPeriodDetail> detail;
    const TCoatedClassRegistrar<TExpandedBudgetLine> expanded;
    const TCoatedClassRegistrar<TBudgetCardSettings> settings;
    const TCoatedClassRegistrar<TBudgetSummaryItem> summaryItem;
    const TCoatedClassRegistrar<TBudgetBalance> balance;
    TRegInfo info;
    info.Id = QStringLiteral("BudgetCard");
    info.FormClass = FormClassOf<TfrmBudgetCard>();
    info.Register();
    AssociateFormSettings<TfrmBudgetCard, TBudgetCardSettings>();
    return true;
}();
} // namespace

#include "moc_UVLBudgetCard.cpp"
