/*
 * Builds bank, commodity and user records on top of the household accounts, then offers helpers
 * that tests call to make documents and credits. A document is saved at once, while a credit stays
 * in memory: payments are appended to it first, and the caller's own Save on the credit comes
 * last.
 */
#pragma once
// Money-moving operations of every kind through the program's own classes,
// for the credit and per-date total tests.

#include "FinanceTestEnv.h"
#include "UKDefaultSettingsManager.h"
#include "UVLCommodity.h"
#include "UVLCredit.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLMoneyType.h"
#include "UVLOrganization.h"

class TCreditDbTest : public THouseholdDbTest
{
protected:
    void SetUp() override
    {
        THouseholdDbTest::SetUp();
        // A fatal assertion leaves only the function it occurs in, so a failed base set-up still
        // returns here and must be checked before records are made.
        if (HasFatalFailure())
            return;
        Bank = NewNamed<TOrganization>("Банк");
        Loan = NewNamed<TCommodity>("Тело займа");
        Percent = NewNamed<TCommodity>("Плата за обслуживание");
        // The user comes from the template database; without ORDER BY, which one is not fixed if
        // there are several.
        User = Cell("SELECT FIRST 1 Id FROM UserVL").AsInt64();
    }

    template <class D>
    std::unique_ptr<D> SaveDoc(TId account, const TVariant &total, const TVariant &date)
    {
        auto d = std::make_unique<D>();
        d->SetAttrValue("Account", account);
        d->SetAttrValue("TransferDate", date);
        auto *line = static_cast<TContentItem *>(d->Items->Add());
        // With a quantity of 1 the price alone carries the sum, so a total of 250 is one line of 1
        // at 250.
        line->SetAttrValue("Qty", 1);
        line->SetAttrValue("Price", total);
        d->Save();
        return d;
    }

    // A credit without schedule, not saved yet.
    template <class C = TBorrowing>
    std::unique_ptr<C> NewCredit(const QString &name, TId account, double sum, TDateTime date)
    {
        auto c = std::make_unique<C>();
        c->SetAttrValue("Name", name);
        c->SetAttrValue("Account", account);
        c->SetAttrValue("Comm", Loan);
        c->SetAttrValue("Organization", Bank);
        c->SetAttrValue("UserVL", User);
        c->SetAttrValue("CreditDate", date);
        c->SetAttrValue("CreditSum", sum);
        return c;
    }

    // A payment at the end of the credit's list, planned unless executed.
    TCreditPayment *AddPayment(TCredit &c, TDateTime date, double principal, double interest,
                               TCreditPaymentStatus status = cpsPlanned, double increase = -1)
    {
        auto *p = static_cast<TCreditPayment *>(c.Payments()->Add());
        p->SetAttrValue("PaymentDate", date);
        // Zero already counts as an increase; only the negative default gives an ordinary payment.
        // With an increase of 300, principal and interest are ignored.
        if (increase >= 0) {
            p->SetAttrValue("PaymentType", qint32(cptIncrease));
            p->SetAttrValue("Increase", increase);
            p->SetAttrValue("IncreaseComm", Loan);
        } else {
            p->SetAttrValue("Principal", principal);
            p->SetAttrValue("Interest", interest);
            p->SetAttrValue("PrincipalComm", Loan);
            p->SetAttrValue("InterestComm", Percent);
        }
        // Read from the credit now, so its account must be set before payments are added.
        p->SetAttrValue("Account", c.Account());
        p->SetAttrValue("UserVL", User);
        p->SetAttrValue("Status", qint32(status));
        return p;
    }

    TId Bank = 0, Loan = 0, Percent = 0, User = 0;
};
