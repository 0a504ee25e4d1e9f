/*
 * Turns the cached accounts into rows of id, name and balance and shows them as text lines or
 * bars. LoadData settles the money type first, then has the rows loaded by account or by group,
 * adds up the total and sorts. The text items, the chart description, the total label and the
 * click handlers read the resulting m_rows, m_total and m_moneyType, so they depend on LoadData
 * having run. A click on either display ends in OpenTarget with the id of its row.
 */
#include "UVLInfoAccountFrame.h"

#include "UKCard.h"
#include "UKCoatedDataSet.h"
#include "UKCollation.h"
#include "UKCoatedObjectRegistry.h"
#include "UKApplication.h"
#include "UKFormManager.h"
#include "UKGraphBuilder.h"
#include "UKGraphFrame.h"
#include "UKListClassified.h"
#include "UKRegistryTypes.h"
#include "UKStorageUtil.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKTreeLoader.h"
#include "UKUtil.h"
#include "UVLAccount.h"
#include "UVLAccountGroup.h"
#include "UVLDM.h"
#include "UVLInfoAccountSettingsFrame.h"
#include "UVLMoneyItemListGrid.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateGetter.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QSet>
#include <algorithm>

namespace {

// Initializing this constant runs the registration at program start, which ties the module type to
// its user-interface class without a call from elsewhere.
const bool UVLInfoAccountFrameRegistered = [] {
    RegisterInfoModuleType<TInfoAccountModule, TInfoAccountModuleGUI>();
    return true;
}();

// Takes a pointer to member, so the dataset is not touched until the data module is known to
// exist. The result may be null, and the callers here test for that.
TCoatedCollection *UVLInfoAccountCollection(TCoatedColDataSet *TDM::*dataSet)
{
    return DM() ? DM()->CollectionOf(DM()->*dataSet) : nullptr;
}

TId UVLInfoAccountParentOf(const TCoatedObject &object)
{
    // A null parent becomes 0, the same id that stands for the unclassified accounts in
    // LoadGroupRows.
    const TVariant parent = object.GetAttrValue(QStringLiteral("Parent"));
    return parent.IsNull() ? 0 : parent.AsInt64();
}

} // namespace

// ---- module

TId TInfoAccountModule::GetMoneyType() const
{
    if (const TId moneyType = InfoModuleMoneyType(MoneyType))
        return moneyType;
    // With no cached money type the result is 0, so a caller can't count on a real id.
    TCoatedCollection *moneyTypes = UVLInfoAccountCollection(&TDM::ccdMoneyTypes);
    return moneyTypes && moneyTypes->HasItem(0) ? IdOfObject(moneyTypes->GetItem(0)) : 0;
}

TCurrency InfoAccountBalanceIn(const TCoatedObject &account, TId moneyType, bool *converted)
{
    const auto &a = static_cast<const TAccount &>(account);
    try {
        const double rate = GetTodayMoneyTypeRate(a.MoneyType(), moneyType);
        if (converted)
            *converted = true;
        // From the balance's currency: through its double a 14-digit balance loses a kopeck.
        return RoundToDigits(ScaleCurrency(a.Balance, rate), -2);
    } catch (const EMoneyTypeRateNotFound &) {
        if (converted)
            *converted = false;
        return {};
    }
}

// ---- chart description

TAccountGraphDataDescription::TAccountGraphDataDescription(const QList<TInfoAccountData> &rows)
    : m_rows(rows)
{
}

void TAccountGraphDataDescription::GetValueFormats(QStringList &formats)
{
    // One format for the one value field, Balance.
    formats = {dmRegistryTypes()->rfMoney->GetDisplayFormat()};
}

void TAccountGraphDataDescription::GetQuery(IQueryPtr &query)
{
    // Rows A, B, C go out as C, B, A; AfterGraphBuilt has to undo this when it turns a bar index
    // into a row. The two values in each row must keep the order of the names and types in the
    // metadata below.
    TVariantDynMatrix rows;
    for (auto it = m_rows.crbegin(); it != m_rows.crend(); ++it)
        rows << TVariantDynArray{TVariant(it->Name), TVariant(it->Balance.ToDouble())};
    query = std::make_shared<TUserDefinedQuery>(
        std::make_shared<TUserDefinedMetaData>(QStringList{QStringLiteral("Name"), QStringLiteral("Balance")},
                                               QList<TAttrType>{atString, atFloat}),
        rows);
}

// ---- frame

TfrInfoAccount::TfrInfoAccount(QWidget *owner)
    : TfrInfoWindowGraphTextModule(owner)
{
    setObjectName(QStringLiteral("frInfoAccount"));
    pnlTotal = new QLabel(this);
    pnlTotal->setObjectName(QStringLiteral("pnlTotal"));
    pnlTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pnlTotal->setContentsMargins(4, 2, 4, 2);
    // Stays hidden until AfterRefresh knows which display is in use.
    pnlTotal->setVisible(false);
    layout()->addWidget(pnlTotal);
}

TInfoAccountModule *TfrInfoAccount::AccountModule() const
{
    // Unchecked, and valid because the registration above pairs this frame with
    // TInfoAccountModule.
    return static_cast<TInfoAccountModule *>(Module());
}

// The widest set of ids, whatever the settings. GetRefreshNotificationIds picks from it by the
// current settings, so an id added there belongs here too.
QStringList TfrInfoAccount::GetNotificationIds()
{
    return {TAccount::GetTableName(), TAccountGroup::GetTableName(), TMoneyTypeRate::GetTableName(),
            InfoModuleMainMoneyTypeNotificationId()};
}

QStringList TfrInfoAccount::GetRefreshNotificationIds()
{
    QStringList ids{TAccount::GetTableName()};
    if (AccountModule()->Groupping == iagAccountGroups)
        ids << TAccountGroup::GetTableName() << TMoneyTypeRate::GetTableName();
    // Without a money type of its own it shows the main one, which the default settings may change.
    if (AccountModule()->MoneyType == 0)
        ids << InfoModuleMainMoneyTypeNotificationId();
    return ids;
}

void TfrInfoAccount::LoadData()
{
    m_rows.clear();
    const TInfoAccountModule *module = AccountModule();
    // Set before the loaders run, because they convert each balance into m_moneyType.
    m_moneyType = module->GetMoneyType();
    if (module->Groupping == iagAccountGroups)
        LoadGroupRows(*module);
    else
        LoadAccountRows(*module);
    // The total adds the rounded row balances, not the unrounded ones, so it agrees with the lines
    // on screen: 10.33 and 20.34 give 30.67.
    m_total = {};
    for (const TInfoAccountData &row : std::as_const(m_rows))
        m_total += row.Balance;
    if (module->Sorting == iasBalance) {
        // Largest balance first. The sort is stable, so rows with equal balances keep the order in
        // which they were loaded.
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const TInfoAccountData &a, const TInfoAccountData &b) { return a.Balance > b.Balance; });
    } else {
        const QCollator &collator = RussianCollator(Qt::CaseInsensitive);
        std::stable_sort(m_rows.begin(), m_rows.end(), [&collator](const TInfoAccountData &a, const TInfoAccountData &b) {
            return collator.compare(a.Name, b.Name) < 0;
        });
    }
}

void TfrInfoAccount::LoadAccountRows(const TInfoAccountModule &module)
{
    // An empty choice means all accounts. Otherwise the ids only filter the cache: a repeated id
    // gives one row, and an id no longer cached gives none.
    const TIdArray chosen = TextToIds(module.Accounts);
    const QSet<TId> ids(chosen.cbegin(), chosen.cend());
    TCoatedCollection *accounts = UVLInfoAccountCollection(&TDM::ccdAccounts);
    for (int i = 0; accounts && accounts->HasItem(i); ++i) {
        const TCoatedObject *account = accounts->GetItem(i);
        const TId id = IdOfObject(account);
        if (!ids.isEmpty() && !ids.contains(id))
            continue;
        // An account without a rate is still listed, with a balance of 0.
        m_rows.append({id, account->GetAttrValue(QStringLiteral("Name")).AsString(),
                       InfoAccountBalanceIn(*account, m_moneyType)});
    }
}

// Adds each account to at most one row, that of its nearest listed group, so the total counts no
// account twice. If group 1 contains group 2, which contains 3, and 1 and 3 are listed, an account
// in 2 counts for 1, while an account in 3 counts for 3 and not for 1.
void TfrInfoAccount::LoadGroupRows(const TInfoAccountModule &module)
{
    QHash<TId, TId> parents;
    QHash<TId, QString> names;
    TCoatedCollection *groups = UVLInfoAccountCollection(&TDM::ccdAccountGroups);
    for (int i = 0; groups && groups->HasItem(i); ++i) {
        const TCoatedObject *group = groups->GetItem(i);
        const TId id = IdOfObject(group);
        names.insert(id, group->GetAttrValue(QStringLiteral("Name")).AsString());
        // Top groups get no entry, so looking up their parent yields 0 and ends the climb below.
        if (const TId parent = UVLInfoAccountParentOf(*group))
            parents.insert(id, parent);
    }
    // Maps a group id to its index in m_rows. The indexes hold because rows are only appended
    // until the accounts have been added up.
    QHash<TId, int> rowOf;
    for (TId id : TextToIds(module.AccountGroups)) {
        if (rowOf.contains(id))
            continue;
        rowOf.insert(id, int(m_rows.size()));
        // A listed group that is missing from the cache keeps its row, with an empty name.
        m_rows.append({id, id == TInfoAccountModule::AllGroupsId ? KTr("Все") : names.value(id), {}});
    }
    if (module.ShowUnclassifiedAccounts) {
        rowOf.insert(0, int(m_rows.size()));
        m_rows.append({0, KTr("Неклассифицированные"), {}});
    }
    TCoatedCollection *accounts = UVLInfoAccountCollection(&TDM::ccdAccounts);
    for (int i = 0; accounts && accounts->HasItem(i); ++i) {
        const TCoatedObject *account = accounts->GetItem(i);
        TId group = UVLInfoAccountParentOf(*account);
        int row = -1;
        // Accounts without a group go to the unclassified row or are left out; the row for all
        // groups does not take them.
        if (group == 0) {
            row = rowOf.value(0, -1);
        } else {
            // A cycle in stored parents must not hang the window.
            QSet<TId> seen;
            // For an account in group 7 whose parent is 4, with 4 listed, the first pass finds no
            // row for 7 and the second finds the one for 4.
            for (TId g = group; g != 0 && row < 0 && !seen.contains(g); g = parents.value(g, 0)) {
                seen.insert(g);
                row = rowOf.value(g, -1);
            }
            // The row for all groups is a fallback: it receives accounts whose climb met no listed
            // group, not those already given to a row.
            if (row < 0)
                row = rowOf.value(TInfoAccountModule::AllGroupsId, -1);
        }
        if (row < 0)
            continue;
        bool converted = false;
        const TCurrency balance = InfoAccountBalanceIn(*account, m_moneyType, &converted);
        if (converted)
            m_rows[row].Balance += balance;
    }
    // The unclassified row is dropped when its sum is zero, which includes balances of 50 and -50
    // that cancel out. This comes after the loop, as rowOf would otherwise hold an index that no
    // longer exists.
    if (module.ShowUnclassifiedAccounts) {
        const int row = rowOf.value(0);
        if (m_rows[row].Balance == TCurrency())
            m_rows.removeAt(row);
    }
}

void TfrInfoAccount::FillTextItems(TMoneyItemListData *items)
{
    items->Clear();
    for (const TInfoAccountData &row : std::as_const(m_rows)) {
        TMoneyItemData *item = items->Add();
        item->SetText(row.Name);
        item->SetAmount(row.Balance.ToDouble());
        item->SetMoneyType(m_moneyType);
        // The key carries the id as text, so a click does not depend on the position of the line.
        item->SetKey(IdToStr(row.Id));
    }
}

IGraphDataDescriptionPtr TfrInfoAccount::GetGraphDataDescription()
{
    // The description holds its own copy of the rows, so a later LoadData does not change them
    // under the chart.
    return std::make_shared<TAccountGraphDataDescription>(m_rows);
}

void TfrInfoAccount::AfterGraphBuilt(TfrGraph *graph)
{
    TGraphBuilder *builder = graph->Builder();
    for (int g = 0; g < builder->GetGraphCount(); ++g) {
        auto *series = qobject_cast<QAbstractBarSeries *>(builder->GetGraph(g)->VisibleSeries());
        if (!series)
            continue;
        // With the graph as context object, the connection ends when the graph is destroyed and
        // the captured pointer is never used after that.
        for (QBarSet *set : series->barSets())
            connect(set, &QBarSet::hovered, graph, [graph](bool status, int) {
                graph->chChart->setCursor(status ? Qt::PointingHandCursor : Qt::ArrowCursor);
            });
        connect(series, &QAbstractBarSeries::clicked, this, [this](int index, QBarSet *) {
            // Undoes the reversal in GetQuery: of three rows, bar 0 is row 2 and bar 2 is row 0.
            // The range check covers a click on a chart drawn from a longer list than m_rows now
            // holds.
            const int row = int(m_rows.size()) - 1 - index;
            if (row >= 0 && row < m_rows.size())
                RunGuarded(nullptr, [this, id = m_rows.at(row).Id] { OpenTarget(id); });
        });
    }
}

void TfrInfoAccount::AfterTextRefreshed(TMoneyItemListGrid *grid)
{
    grid->OnItemClick = [this](TMoneyItemListGrid *, TMoneyItemData *item) {
        // The key is copied into the inner lambda, which therefore does not rely on the item still
        // being there.
        if (!item->Key().isEmpty())
            RunGuarded(nullptr, [this, key = item->Key()] { OpenTarget(StrToId(key)); });
    };
    grid->SetHotTrack(true);
}

void TfrInfoAccount::AfterRefresh()
{
    pnlTotal->setVisible(DisplayKind() != gtdkText);
    // The placeholders are numbered, so a translation may put the sign before the amount.
    pnlTotal->setText(Format(KTr("Всего %0:s %1:s"),
                             {dmRegistryTypes()->rfMoney->DisplayText(TVariant(m_total)), MoneyTypeSign(m_moneyType)}));
}

// Grouping and link kind together choose one of four targets. The id is an account's or a group's
// depending on Groupping, so it must come from rows loaded under the current setting.
void TfrInfoAccount::OpenTarget(TId id)
{
    const TInfoAccountModule *module = AccountModule();
    TFormManager &manager = FormManager();
    const bool operations = module->HotLinkKind == iahlkOperations;
    if (module->Groupping == iagAccounts) {
        if (operations)
            manager.OpenForm(QStringLiteral("TransactionForAccountList"), IdToStr(id));
        else
            TfrmCard::OpenCard(manager, QStringLiteral("AccountCard"), id, nullptr);
        return;
    }
    if (operations) {
        // The money type goes along as a parameter, so the form is told which one the module uses.
        manager.OpenForm(QStringLiteral("TransactionForAccountGroupList"), IdToStr(id), nullptr, nullptr,
                         {TVariant(module->GetMoneyType())});
        return;
    }
    TfrmListClassified *list = nullptr;
    // The opened form comes back through list. If it stays null there is nothing to position, and
    // if the id has no node the list keeps its selection.
    manager.OpenForm(QStringLiteral("AccountList"), QString(), nullptr, list, {}, true);
    if (list) {
        const QModelIndex node = list->frTree->FindNodeById(id);
        if (node.isValid())
            list->frTree->SelectNode(node);
    }
}

// ---- user-interface object

TInfoWindowModuleFrameClass TInfoAccountModuleGUI::GetFrameClass()
{
    // The return type is spelled out because the lambda would otherwise return the derived
    // pointer, not the base type named in the factory's signature.
    return [](QWidget *owner) -> TfrInfoWindowModule * { return new TfrInfoAccount(owner); };
}

TInfoWindowModuleSettingsFrameClass TInfoAccountModuleGUI::GetSettingsFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModuleSettings * { return new TfrInfoAccountSettings(owner); };
}

QString TInfoAccountModuleGUI::GetCaption()
{
    return KTr("Остатки");
}

QString TInfoAccountModuleGUI::GetDescription()
{
    return KTr("Данный модуль отображает информацию об остатках на различных счетах и группах счетов на текущую "
               "дату.");
}

#include "moc_UVLInfoAccountFrame.cpp"
