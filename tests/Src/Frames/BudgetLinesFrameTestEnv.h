#pragma once
// The expense side of the household's budget in a lines frame over an MDI
// host; the budget group "Дом" holds the commodity "Говядина" on its own.

#include "../../editors/MdiTestHost.h"
#include "../Classes/BudgetTestEnv.h"
#include "UVLBudgetLinesFrame.h"
#include "UVLDM.h"

#include <initializer_list>
#include <memory>
#include <vector>

class BudgetLinesFrameTestEnv : public BudgetData, protected TMdiTestHost
{
protected:
    // The host's height and the forms the frame opens in the tests.
    BudgetLinesFrameTestEnv(int hostHeight, std::initializer_list<const char *> forms)
        : m_hostHeight(hostHeight), m_forms(forms)
    {
    }
    void SetUp() override
    {
        BudgetData::SetUp();
        if (HasFatalFailure())
            return;
        dm = std::make_unique<TDM>();
        ShowMdiHost(900, m_hostHeight);
        for (const char *id : m_forms)
            RegisterProgramForms({id});
        House = Budget->Nodes->AddNode();
        House->SetAttrValue("Name", QString("Дом"));
        Frame = std::make_unique<TfrBudgetLines>();
        Frame->Manager = &manager;
        Data = TBudgetCalcData::Create(&Loader);
        Frame->Load(Budget.get(), false, Data, Data, Data);
        Part()->PlaceItem(bnitComm, House, true, Beef);
        Frame->Refresh();
    }
    void TearDown() override
    {
        CloseAllForms();
        Frame.reset();
        dm.reset();
        BudgetData::TearDown();
    }
    TBudgetPartData *Part() const { return Frame->Lines()->PartData(); }
    // Where the commodity or group of that kind is placed: "-" none, "x" deleted, else the node's name or "root".
    QString PlacedAt(TBudgetNodeItemType kind, TId id) const
    {
        const TBudgetNodeItem *item = Part()->FindNodeItem(kind, id);
        if (!item)
            return "-";
        if (item->Deleted)
            return "x";
        const TBudgetNode *node = const_cast<TBudgetNodeItem *>(item)->GetParentNode();
        return node ? node->Name : QString("root");
    }

    std::unique_ptr<TDM> dm;
    TBudgetTestEmptyLoader Loader;
    TBudgetCalcData *Data = nullptr;
    TBudgetNode *House = nullptr;
    std::unique_ptr<TfrBudgetLines> Frame;

private:
    int m_hostHeight;
    std::vector<const char *> m_forms;
};
