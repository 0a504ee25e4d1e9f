#pragma once
// The operation templates module of the info window: chosen income, expense
// and transfer plans with their amounts; a click on a line opens a new
// document filled from that plan, dated today.

#include "UVLInfoModuleTypeGUI.h"
#include "UVLInfoWindowGraphTextModuleFrame.h"
#include "UVLType.h"

class TInfoPlanModule : public TInfoWindowGraphTextModule
{
    K_COATED(TInfoPlanModule, TInfoWindowGraphTextModule)
public:
    QString ExpensePlans;
    QString IncomePlans;
    QString MoneyTransferPlans;

    static void Published(TPublisher<TInfoPlanModule> &p)
    {
        p.Field<pt::TExpensePlanIdList>("ExpensePlans", &TInfoPlanModule::ExpensePlans);
        p.Field<pt::TIncomePlanIdList>("IncomePlans", &TInfoPlanModule::IncomePlans);
        // Its own id-list type (stored alike), so that a merge of transfer plans rewrites these ids.
        p.Field<pt::TMoneyTransferPlanIdList>("MoneyTransferPlans", &TInfoPlanModule::MoneyTransferPlans);
    }
    QString TypeName() const override { return QStringLiteral("Plan"); }
};

class TfrInfoPlan : public TfrInfoWindowGraphTextModule
{
    Q_OBJECT
public:
    explicit TfrInfoPlan(QWidget *owner = nullptr);

    // The key of a line: "I", "E" or "T" and the plan's id; an empty key does nothing.
    void ExecuteTemplate(const QString &key);

protected:
    void AfterDisplayCreated() override;
    void LoadData() override {}
    void FillTextItems(TMoneyItemListData *items) override;
    void AfterTextRefreshed(TMoneyItemListGrid *grid) override;
    QStringList GetNotificationIds() override;
    QStringList GetRefreshNotificationIds() override;

private:
    QString m_expensePlans;
    QString m_incomePlans;
    QString m_moneyTransferPlans;
};

class TInfoPlanModuleGUI : public IInfoModuleTypeGUI
{
public:
    TInfoWindowModuleFrameClass GetFrameClass() override;
    TInfoWindowModuleSettingsFrameClass GetSettingsFrameClass() override;
    QString GetCaption() override;
    QString GetDescription() override;
};
