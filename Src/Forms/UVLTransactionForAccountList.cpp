/*
 * Narrows the transaction list to one account or to the accounts under a group, and shows their
 * balance in one money type. InitForm settles the money type and links the list to the data
 * module's accounts and groups; AfterConstruction collects the account ids and puts them into the
 * filter. Later changes come through the links to AccountsChanged, which collects again,
 * recomputes the balance and touches the filter only if the set differs. Both lists share one
 * class and are told apart by their registration id.
 */
#include "UVLTransactionForAccountList.h"

#include "UKApplication.h"
#include "UKAttrInfo.h"
#include "UKCoatedDataSet.h"
#include "UKRegistryBinding.h"
#include "UKRegistryItemDM.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccount.h"
#include "UVLAccountGroup.h"
#include "UVLDM.h"
#include "UVLHidingFrame.h"
#include "UVLMoneyTypeRateGetter.h"
#include "UVLMoneyTypeTotalsFrame.h"
#include "UVLRefBookRegistry.h"
#include "UVLTransaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString AccountListId = QStringLiteral("TransactionForAccountList");
const QString GroupListId = QStringLiteral("TransactionForAccountGroupList");
constexpr TId AllGroupsId = -12345;

// Takes a pointer to a TDM field, so one helper serves accounts and groups. Gives null when there
// is no data module, which the callers treat like an empty set.
TCoatedCollection *DMCollection(TCoatedColDataSet *TDM::*dataSet)
{
    return DM() ? DM()->CollectionOf(DM()->*dataSet) : nullptr;
}

// Searches the loaded accounts one by one at each call, so no pointer has to be kept across a
// change of the data set. The account found still belongs to the collection; null means the id is
// not there.
TAccount *FindAccount(TId id)
{
    if (TCoatedCollection *accounts = DMCollection(&TDM::ccdAccounts))
        for (int i = 0; accounts->HasItem(i); ++i)
            if (IdOfObject(accounts->GetItem(i)) == id)
                return static_cast<TAccount *>(accounts->GetItem(i));
    return nullptr;
}

// The group above a group; 0 at the top or for a group not found.
TId ParentGroup(TCoatedCollection *groups, TId group)
{
    if (groups)
        for (int i = 0; groups->HasItem(i); ++i)
            if (IdOfObject(groups->GetItem(i)) == group)
            {
                const TVariant parent = groups->GetItem(i)->GetAttrValue(QStringLiteral("Parent"));
                return parent.IsNull() ? 0 : parent.AsInt64();
            }
    return 0;
}
} // namespace

// Any change of the data module's accounts or groups; moving between rows is none.
class TfrmTransactionForAccountList::TAccountsLink : public TDataLink
{
public:
    explicit TAccountsLink(TfrmTransactionForAccountList *list)
        : m_list(list)
    {
    }
    void DataSetChanged() override { Changed(); }
    void DataSetScrolled(int) override {}
    void RecordChanged(TField *) override { Changed(); }

private:
    void Changed()
    {
        RunGuarded(nullptr, [this] { m_list->AccountsChanged(); });
    }
    TfrmTransactionForAccountList *m_list;
};

TfrmTransactionForAccountList::TfrmTransactionForAccountList(const TFormContext &context, QWidget *parent)
    : TfrmTransactionList(context, parent)
{
    pnlAccountBalance = new QFrame(this);
    pnlAccountBalance->setObjectName(QStringLiteral("pnlAccountBalance"));
    auto *layout = new QVBoxLayout(pnlAccountBalance);
    layout->setContentsMargins(0, 6, 0, 0);
    lblTotal = new QLabel(KTr("Остаток"), pnlAccountBalance);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    QFont bold = lblTotal->font();
    bold.setBold(true);
    lblTotal->setFont(bold);
    stAccountBalance = new QLabel(pnlAccountBalance);
    stAccountBalance->setObjectName(QStringLiteral("stAccountBalance"));
    stAccountBalance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stAccountBalance->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblTotal);
    layout->addWidget(stAccountBalance);
}

TfrmTransactionForAccountList::~TfrmTransactionForAccountList()
{
    // The links hold a raw pointer to this list. Members are destroyed in reverse order of
    // declaration, so without these resets m_accounts would be gone while the links still existed
    // and could call AccountsChanged.
    m_accountsLink.reset();
    m_groupsLink.reset();
}

bool TfrmTransactionForAccountList::IsGroupList() const
{
    return Registration() && Registration()->Id.compare(GroupListId, Qt::CaseInsensitive) == 0;
}

TId TfrmTransactionForAccountList::KeyId() const
{
    bool ok = false;
    const TId id = Key().toLongLong(&ok);
    return ok ? id : 0;
}

void TfrmTransactionForAccountList::InitForm()
{
    TfrmTransactionList::InitForm();
    // The totals frame may be absent. Index 2 makes the balance the third item of the frame's
    // layout, and inserting it there also moves the panel from the window into the frame.
    if (frTotals)
        static_cast<QVBoxLayout *>(frTotals->pnlHide->layout())->insertWidget(2, pnlAccountBalance);
    // A missing or null first parameter leaves 0, which CollectAccounts replaces with the money
    // type of the first account.
    if (IsGroupList())
        m_moneyType = Params().isEmpty() || Params().first().IsNull() ? 0 : Params().first().AsInt64();
    else if (const TAccount *account = FindAccount(KeyId()))
        m_moneyType = account->MoneyType();
    if (DM())
    {
        // Groups are watched as well as accounts, since moving a group within the tree can change
        // which accounts lie under the key.
        m_accountsLink = std::make_unique<TAccountsLink>(this);
        m_accountsLink->SetDataSource(DM()->dsAccounts);
        m_groupsLink = std::make_unique<TAccountsLink>(this);
        m_groupsLink->SetDataSource(DM()->dsAccountGroups);
    }
}

void TfrmTransactionForAccountList::CollectAccounts()
{
    TIdArray ids;
    // A single account is listed by its key even if it is not among the loaded accounts; the
    // balance then simply skips it.
    if (!IsGroupList())
        ids << KeyId();
    else if (TCoatedCollection *accounts = DMCollection(&TDM::ccdAccounts))
    {
        TCoatedCollection *groups = DMCollection(&TDM::ccdAccountGroups);
        const TId key = KeyId();
        for (int i = 0; accounts->HasItem(i); ++i)
        {
            const auto *account = static_cast<TAccount *>(accounts->GetItem(i));
            TId group = account->Parent;
            // For all groups an account is inside if it has any group; one with Parent 0 is left
            // out. For a real key the loop climbs the tree: with the account in group 7, group 7
            // under 3 and key 3, the first pass compares 7, the second compares 3 and ends the
            // walk.
            bool inside = key == AllGroupsId && group != 0;
            // Bounded walk: a damaged tree with a loop must not hang the list.
            for (int depth = 0; !inside && group != 0 && depth < 1000; ++depth)
            {
                inside = group == key;
                group = ParentGroup(groups, group);
            }
            if (inside)
                ids << account->Id();
        }
    }
    m_accounts = ids;
    // A group list opened without a money type shows the balance in its first account's.
    if (m_moneyType == 0 && !m_accounts.isEmpty())
        if (const TAccount *first = FindAccount(m_accounts.first()))
            m_moneyType = first->MoneyType();
    UpdateBalance();
}

void TfrmTransactionForAccountList::UpdateBalance()
{
    // An account that is not found adds nothing. The sum is rounded to two decimals after each
    // addition, so binary fractions do not pile up: 0.1 plus 0.2 is brought back to 0.3 before the
    // next balance is added.
    double total = 0;
    // Each balance converted to the kopeck as every window converts it, so the total is their sum.
    for (TId id : m_accounts)
        if (const TAccount *account = FindAccount(id))
            total = RoundToDigits(
                total + ConvertSum(account->Balance.ToDouble(), GetTodayMoneyTypeRate(account->MoneyType(), m_moneyType)),
                -2);
    // Plain text with two decimals is the fallback when the registry item or its Balance attribute
    // is missing.
    QString amount = QString::number(total, 'f', 2);
    if (TRegistryItem *item = GetRegistryItemOfClass(TAccount::StoredClass()))
        if (TRegistryAttr *attr = item->FindAttr(QStringLiteral("Balance")))
            amount = attr->DisplayTextOrDefault(TVariant(total), amount);
    const QString sign =
        m_moneyType ? DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign->DisplayText(TVariant(m_moneyType)) : QString();
    stAccountBalance->setText(Format(u"%s %s", {amount, sign}));
}

namespace {
// The filter of a set of accounts; no account at all must list nothing, not everything.
QString AccountFilterText(const TIdArray &ids)
{
    if (ids.isEmpty())
        return QStringLiteral("0");
    QStringList parts;
    for (TId id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(';'));
}
} // namespace

void TfrmTransactionForAccountList::AfterConstruction()
{
    CollectAccounts();
    // The filter gets its accounts before the base step, so that step already runs with the
    // restriction set.
    GetFilter()->SetAttrValue(QStringLiteral("Account"), AccountFilterText(m_accounts));
    TfrmTransactionList::AfterConstruction();
}

void TfrmTransactionForAccountList::AccountsChanged()
{
    const TIdArray before = m_accounts;
    CollectAccounts();
    // Sorted copies are compared, so the same accounts in another order count as no change: 5, 9
    // against 9, 5 leaves the filter alone. The balance has already been refreshed by
    // CollectAccounts.
    QList<TId> a(before.begin(), before.end()), b(m_accounts.begin(), m_accounts.end());
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b)
        GetFilter()->SetAttrValue(QStringLiteral("Account"), AccountFilterText(m_accounts));
}

void TfrmTransactionForAccountList::UpdateCaption()
{
    if (IsGroupList())
    {
        QString name;
        if (KeyId() == AllGroupsId)
            name = KTr("Все"); // the classifier's name of its top folder
        else if (TCoatedCollection *groups = DMCollection(&TDM::ccdAccountGroups))
            for (int i = 0; groups->HasItem(i); ++i)
                if (IdOfObject(groups->GetItem(i)) == KeyId())
                    name = groups->GetItem(i)->GetAttrValue(QStringLiteral("Name")).AsString();
        setWindowTitle(Format(KTr("%s - операции по группе счетов"), {name}));
        return;
    }
    const TAccount *account = FindAccount(KeyId());
    setWindowTitle(Format(KTr("%s - операции по счету"), {account ? account->Name : QString()}));
}

void RegisterTransactionForAccountLists(TFormManager &manager)
{
    for (const QString &id : {AccountListId, GroupListId})
        RegisterOperationList(manager, id, FormClassOf<TfrmTransactionForAccountList>(), TTransaction::StoredClass(),
                              QString(), TransactionListColumns(), QString(), false);
}

namespace {
const bool UVLTransactionForAccountListRegistered = [] {
    RegisterTransactionForAccountLists(GetFormManager());
    return true;
}();
} // namespace

#include "moc_UVLTransactionForAccountList.cpp"
