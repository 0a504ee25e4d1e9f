#pragma once
// The balances module of the info window: today's balances of chosen
// accounts, or of chosen account groups summed, in one money type, as text
// lines or a horizontal bar chart; a click opens the account, the account
// list or the operations of the account or group.

#include "UKGraphDataDescription.h"
#include "UVLInfoModuleTypeGUI.h"
#include "UVLInfoWindowGraphTextModuleFrame.h"
#include "UVLType.h"

#include <QList>

class QLabel;

enum TInfoAccountGroupping : quint8 { iagAccounts = 0, iagAccountGroups = 1 };
enum TInfoAccountHotLinkKind : quint8 { iahlkAccounts = 0, iahlkOperations = 1 };
enum TInfoAccountSorting : quint8 { iasName = 0, iasBalance = 1 };

class TInfoAccountModule : public TInfoWindowGraphTextModule
{
    K_COATED(TInfoAccountModule, TInfoWindowGraphTextModule)
public:
    static constexpr TId AllGroupsId = -12345;

    QString AccountGroups;
    QString Accounts;
    TInfoAccountGroupping Groupping = iagAccounts;
    TInfoAccountHotLinkKind HotLinkKind = iahlkAccounts;
    TId MoneyType = 0;
    bool ShowUnclassifiedAccounts = false;
    TInfoAccountSorting Sorting = iasName;

    static void Published(TPublisher<TInfoAccountModule> &p)
    {
        p.Field<pt::TAccountGroupIdList>("AccountGroups", &TInfoAccountModule::AccountGroups);
        p.Field<pt::TAccountIdList>("Accounts", &TInfoAccountModule::Accounts);
        p.Field("Groupping", &TInfoAccountModule::Groupping);
        p.Field("HotLinkKind", &TInfoAccountModule::HotLinkKind);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TInfoAccountModule::MoneyType);
        p.Field("ShowUnclassifiedAccounts", &TInfoAccountModule::ShowUnclassifiedAccounts);
        p.Field("Sorting", &TInfoAccountModule::Sorting);
    }
    QString TypeName() const override { return QStringLiteral("Account"); }
    // MoneyType, else the default settings' one, else the first cached money type.
    TId GetMoneyType() const;
};

struct TInfoAccountData
{
    TId Id = 0;
    QString Name;
    // In kopecks, as the rows and their total are added.
    TCurrency Balance;
};

// The rows as a one-series chart, bottom row first so that the first row is the top bar.
class TAccountGraphDataDescription : public TGraphDataDescriptionBasic
{
public:
    explicit TAccountGraphDataDescription(const QList<TInfoAccountData> &rows);
    void GetGraphInfo(const TVariantDynArray &, const QString &, QString &, quint32 &, TChartTypes &) override {}
    void GetKeyFields(QStringList &names) override { names.clear(); }
    void GetValueFields(QStringList &names) override { names = {QStringLiteral("Balance")}; }
    void GetLabelFields(QStringList &names) override { names = {QStringLiteral("Name")}; }
    void GetValueFormats(QStringList &formats) override;
    QString GetSettingsId() override { return QString(); }
    TChartTypes GetChartTypes() override { return {ctHorHistogram}; }
    void GetQuery(IQueryPtr &query) override;
    bool ColorsByPoint() override { return true; }

private:
    QList<TInfoAccountData> m_rows;
};

class TfrInfoAccount : public TfrInfoWindowGraphTextModule
{
    Q_OBJECT
public:
    explicit TfrInfoAccount(QWidget *owner = nullptr);

    QLabel *pnlTotal;

    const QList<TInfoAccountData> &Rows() const { return m_rows; }
    double Total() const { return m_total.ToDouble(); }
    TId UsedMoneyType() const { return m_moneyType; }
    // What a click on the row of the id opens.
    void OpenTarget(TId id);

protected:
    void LoadData() override;
    IGraphDataDescriptionPtr GetGraphDataDescription() override;
    void FillTextItems(TMoneyItemListData *items) override;
    void AfterGraphBuilt(TfrGraph *graph) override;
    void AfterTextRefreshed(TMoneyItemListGrid *grid) override;
    void AfterRefresh() override;
    QStringList GetNotificationIds() override;
    QStringList GetRefreshNotificationIds() override;

private:
    TInfoAccountModule *AccountModule() const;
    void LoadAccountRows(const TInfoAccountModule &module);
    void LoadGroupRows(const TInfoAccountModule &module);

    QList<TInfoAccountData> m_rows;
    TCurrency m_total;
    TId m_moneyType = 0;
};

class TInfoAccountModuleGUI : public IInfoModuleTypeGUI
{
public:
    TInfoWindowModuleFrameClass GetFrameClass() override;
    TInfoWindowModuleSettingsFrameClass GetSettingsFrameClass() override;
    QString GetCaption() override;
    QString GetDescription() override;
};

// Today's balance of the account in the money type; 0 when a rate is missing.
TCurrency InfoAccountBalanceIn(const TCoatedObject &account, TId moneyType, bool *converted = nullptr);
