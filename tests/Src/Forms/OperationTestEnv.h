#pragma once
// A household with documents, transfers and exchanges, the application data
// module for the lookups, and an MDI host that the form manager opens the
// operation lists in.

#include "../Classes/FinanceTestEnv.h"
#include "../../editors/MdiTestHost.h"
#include "UKCoatedDataSet.h"
#include "UKDBEditorLookupPick.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKCard.h"
#include "UVLCommodity.h"
#include "UVLDM.h"
#include "UVLExpense.h"
#include "UVLExpenseList.h"
#include "UVLIncome.h"
#include "UVLIncomeList.h"
#include "UVLMoneyExchange.h"
#include "UVLMoneyExchangeList.h"
#include "UVLMoneyTransfer.h"
#include "UVLMergeDlg.h"
#include "UVLMoneyTransferList.h"
#include "UVLOrganization.h"
#include "UVLUnitType.h"
#include "UVLUserVL.h"
#include "WindowTestSupport.h"

#include <QTemporaryDir>

// Merges two items as the merge dialog's OK does.
inline void RunMerge(TMergeAction &action, TId keep, TId drop)
{
    TMergeParams p;
    p.SetAttrValue("MergeSource", keep);
    p.SetAttrValue("MergeWith", drop);
    action.Merge(p);
}

// Stands in for the document cards: a card of any operation class with no
// editors, so that what a list hands to the card shows.
template <class T>
class TfrmStandInCard : public TfrmCard
{
public:
    explicit TfrmStandInCard(const TFormContext &context)
        : TfrmCard(context)
    {
        resize(300, 120);
    }
    const TStoredRecordClass *ObjectClass() const override { return T::StoredClass(); }
};

class TOperationDbTest : public THouseholdDbTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        THouseholdDbTest::SetUp();
        if (HasFatalFailure())
            return;
        notifier = TStoredObjectSaveNotifier::Create(Storage);
        Shop = NewNamed<TOrganization>("Магазин");
        {
            TUnitType unit;
            unit.SetAttrValue("Name", "штука");
            unit.SetAttrValue("ShortName", "шт");
            unit.Save();
            Piece = unit.Id();
        }
        Bread = NewCommodity("Хлеб", Piece);
        Milk = NewCommodity("Молоко", 0);
        Comm = NewNamed<TCommodity>("Перевод на карту");
        for (auto [id, sign] : {std::pair{Rub, "р."}, std::pair{Usd, "$"}})
        {
            TMoneyType m;
            m.LoadById(id);
            m.SetAttrValue("Sign", sign);
            m.Save();
        }
        Ann = NewNamed<TUserVL>("Анна");
        Bob = NewNamed<TUserVL>("Борис");
    }
    void TearDown() override
    {
        CloseAllForms();
        if (m_mergesWired)
            manager.RemoveFormListener(GetMergeListListener());
        dm.reset();
        if (notifier)
            Storage->GetHandlers()->Remove(notifier);
        THouseholdDbTest::TearDown();
    }
    // As the program wires it: lists of merged classes get the merge command, lookups their pick lists.
    void WireMerges()
    {
        RegisterMergeDlg(manager);
        manager.AddFormListener(GetMergeListListener());
        GetDBEditorLookupPickManager().Listen(manager);
        m_mergesWired = true;
    }
    // The lookups, after the reference books are in place. The old module goes
    // first: it gives the registry back the lookups it found, which a new one
    // made before it would keep after it was freed.
    void MakeDM()
    {
        dm.reset();
        dm = std::make_unique<TDM>();
    }
    void RegisterLists()
    {
        RegisterIncomeList(manager);
        RegisterExpenseList(manager);
        RegisterMoneyTransferList(manager);
        RegisterMoneyExchangeList(manager);
    }

    void RegisterStandInCards()
    {
        const auto add = [this](const char *id, const TFormFactory &form) {
            TRegInfo card;
            card.Id = id;
            card.FormClass = form;
            card.Register(manager);
        };
        add("IncomeCard", FormClassOf<TfrmStandInCard<TIncome>>());
        add("ExpenseCard", FormClassOf<TfrmStandInCard<TExpense>>());
        add("MoneyTransferCard", FormClassOf<TfrmStandInCard<TMoneyTransfer>>());
        add("MoneyExchangeCard", FormClassOf<TfrmStandInCard<TMoneyExchange>>());
    }

    TId NewCommodity(const QString &name, TId unit)
    {
        TCommodity c;
        c.SetAttrValue("Name", name);
        if (unit)
            c.SetAttrValue("UnitType", unit);
        c.Save();
        return c.Id();
    }

    struct TLine
    {
        TId Comm;
        double Qty;
        double Price;
        QString Remarks;
    };
    template <class D>
    TId NewDoc(TId account, TDateTime date, const QList<TLine> &lines, TId user = 0,
               const std::function<void(D &)> &more = {})
    {
        D d;
        d.SetAttrValue("Account", account);
        d.SetAttrValue("TransferDate", date);
        if (user)
            d.SetAttrValue("UserVL", user);
        for (const TLine &l : lines)
        {
            auto *line = static_cast<TEarnSpendItem *>(d.Items->Add());
            line->SetAttrValue("Comm", l.Comm);
            line->SetAttrValue("TradePlace", Shop);
            line->SetAttrValue("Qty", l.Qty);
            line->SetAttrValue("Price", l.Price);
            if (!l.Remarks.isEmpty())
                line->SetAttrValue("Remarks", l.Remarks);
        }
        if (more)
            more(d);
        d.Save();
        return d.Id();
    }
    TId NewTransfer(TId source, TId dest, double amount, double destAmount, TDateTime date, TId user = 0)
    {
        TMoneyTransfer t;
        t.SetAttrValue("CalcField", qint32(mtcfFee));
        t.SetAttrValue("Source", source);
        t.SetAttrValue("Dest", dest);
        t.SetAttrValue("Amount", amount);
        t.SetAttrValue("DestAmount", destAmount);
        t.SetAttrValue("Comm", Comm);
        // A fee is booked under an article of its own.
        t.SetAttrValue("FeeComm", Comm);
        t.SetAttrValue("Organization", Shop);
        t.SetAttrValue("TransferDate", date);
        if (user)
            t.SetAttrValue("UserVL", user);
        t.Save();
        return t.Id();
    }
    TId NewExchange(TId source, TId dest, double sourceAmount, double destAmount, TDateTime date, double fee = 0)
    {
        TMoneyExchange e;
        e.SetAttrValue("CalcField", qint32(mecfRate));
        e.SetAttrValue("Source", source);
        e.SetAttrValue("Dest", dest);
        e.SetAttrValue("SourceAmount", sourceAmount);
        e.SetAttrValue("DestAmount", destAmount);
        e.SetAttrValue("Comm", Comm);
        e.SetAttrValue("TradePlace", Shop);
        // After the trade place, whose own fee percent would replace it.
        if (fee != 0)
        {
            e.SetAttrValue("FeeType", 1);
            e.SetAttrValue("Fee", fee);
            e.SetAttrValue("FeeComm", Comm);
        }
        e.SetAttrValue("ExchangeDate", date);
        e.Save();
        return e.Id();
    }

    template <class F>
    F *OpenList(const QString &id)
    {
        F *list = nullptr;
        manager.OpenForm(id, QString(), nullptr, list);
        return list;
    }
    // Moves the list onto the row of the id.
    static void MakeCurrent(TfrmList *list, TId id)
    {
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            if (static_cast<TStoredObject *>(list->Collection()->GetItem(i))->Id() == id)
                list->ccdItems->SetRecNo(i + 1);
    }
    // The merge dialog the list's command opens on the row of the id; nil when none opened.
    TfrmMergeDlg *OpenMergeDlg(TfrmList *list, TId id)
    {
        auto *action = list->findChild<TMergeAction *>();
        if (!action)
            return nullptr;
        MakeCurrent(list, id);
        action->Action()->trigger();
        WindowTest::PumpEvents();
        const QList<TfrmUnique *> dialogs = manager.FindInstances("MergeDlg", QString::number(id));
        return dialogs.size() == 1 ? dynamic_cast<TfrmMergeDlg *>(dialogs.first()) : nullptr;
    }
    static void ChooseMergeWith(TfrmMergeDlg *dlg, TId id)
    {
        dlg->codParams->Edit();
        dlg->codParams->FieldByName("MergeWith")->SetValue(id);
        WindowTest::PumpEvents();
    }
    // The ids of the list's rows in order, every page fetched.
    static TIdArray RowIds(TfrmList *list)
    {
        TIdArray ids;
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            ids << static_cast<TStoredObject *>(list->Collection()->GetItem(i))->Id();
        return ids;
    }

    TStoredObjectSaveNotifierPtr notifier;
    std::unique_ptr<TDM> dm;
    TId Shop = 0, Piece = 0, Bread = 0, Milk = 0, Comm = 0, Ann = 0, Bob = 0;

private:
    bool m_mergesWired = false;
};
