#pragma once
// A budget over the household of the income and expense reports, with its
// reference collections loaded, as the line sources of one side see it.

#include "BudgetTestEnv.h"
#include "UKStoredObject.h"
#include "UVLBudgetLineSource.h"
#include "UVLCommGroup.h"
#include "UVLCommodity.h"

#include <memory>

class BudgetSourceData : public BudgetData
{
protected:
    void SetUp() override
    {
        BudgetData::SetUp();
        if (HasFatalFailure())
            return;
        Comms = TStoredRecordCollection::CreateInStorage<TStoredCollection>(nullptr, TCommodity::CoatedClass());
        Comms->LoadWhere(QString(), QString());
        Groups = TStoredRecordCollection::CreateInStorage<TStoredCollection>(nullptr, TCommGroup::CoatedClass());
        Groups->LoadWhere(QString(), QString());
        Part[0] = std::make_unique<TBudgetPartData>(Budget.get(), false, Comms.get(), Groups.get());
        Part[1] = std::make_unique<TBudgetPartData>(Budget.get(), true, Comms.get(), Groups.get());
    }
    void TearDown() override
    {
        Part[0].reset();
        Part[1].reset();
        Budget.reset();
        Comms.reset();
        Groups.reset();
        BudgetData::TearDown();
    }
    IBudgetLineSourcePtr RootOf(bool isIncome = false) { return MakeLineSource(Part[isIncome].get(), nullptr); }
    TBudgetNode *AddNode(const QString &name, bool isIncome = false, TBudgetNode *parent = nullptr)
    {
        TBudgetNode *n = Budget->Nodes->AddNode();
        n->SetAttrValue("Name", name);
        n->SetAttrValue("IsIncome", isIncome);
        n->SetParentNode(parent);
        return n;
    }
    // The line of that name among the children of the line (nil when none).
    static IBudgetLineSourcePtr Child(const IBudgetLineSourcePtr &line, const QString &name)
    {
        TBudgetLineSourceArray children;
        line->GetChildren(children);
        for (const auto &c : std::as_const(children))
            if (c->GetName() == name)
                return c;
        return nullptr;
    }
    // The subtree below the line as "name(child,child)" in shown order.
    static QString Tree(const IBudgetLineSourcePtr &line)
    {
        TBudgetLineSourceArray children;
        line->GetChildren(children);
        QStringList parts;
        for (const auto &c : std::as_const(children))
            parts << Tree(c);
        return line->GetName() + (parts.isEmpty() ? QString() : "(" + parts.join(",") + ")");
    }

    std::unique_ptr<TStoredCollection> Comms, Groups;
    std::unique_ptr<TBudgetPartData> Part[2];
};
