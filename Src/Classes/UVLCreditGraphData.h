#pragma once
// The two charts of one credit: how its debt runs down, against a schedule
// built from scratch, and what each payment date pays of principal and
// interest. Both work on private copies, so the credit shown stays as it is.

#include "UKGraphDataDescription.h"
#include "UKVariant.h"

#include <memory>

class TCredit;
class TRegistryItem;

class TCreditGraphData : public TGraphDataDescriptionBasic
{
public:
    explicit TCreditGraphData(const TCredit &credit);
    ~TCreditGraphData() override;

    // The copy the chart draws.
    TCredit *Credit() const { return m_credit.get(); }
    // The chart period; a Null bound is open.
    const TVariant &PeriodBegin() const { return m_begin; }
    const TVariant &PeriodEnd() const { return m_end; }
    void SetPeriod(const TVariant &begin, const TVariant &end);

    virtual void GetGraphTitle(QString &title) = 0;
    virtual void GetDefaultPeriod(TVariant &begin, TVariant &end);
    virtual void GetBaseQuery(IQueryPtr &query) = 0;

    QString GetCaption() override;
    void GetLabelFields(QStringList &names) override { names = {QStringLiteral("PaymentDate")}; }
    bool GetXField(QString &name, bool &isNumeric) override;
    // The base query's rows dated within the period.
    void GetQuery(IQueryPtr &query) override;

protected:
    // The last step of the most derived constructor.
    void InitPeriod();
    // Adds Principal, Interest and, with increases, Increase of a payment to the one
    // before it when both fall on one day, from the last payment backwards.
    static void MergeSameDayPayments(TCredit &credit, bool increases);

private:
    std::unique_ptr<TCredit> m_credit;
    TVariant m_begin, m_end;
};

class TCreditBalanceDynamicsGraphData final : public TCreditGraphData
{
public:
    explicit TCreditBalanceDynamicsGraphData(const TCredit &credit);
    ~TCreditBalanceDynamicsGraphData() override;

    // The schedule built from scratch; empty without AutoBuildPayments.
    TCredit *InitialCredit() const { return m_initial.get(); }

    void GetGraphTitle(QString &title) override;
    void GetDefaultPeriod(TVariant &begin, TVariant &end) override;
    void GetBaseQuery(IQueryPtr &query) override;
    void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title, quint32 &color,
                      TChartTypes &chartTypes) override;
    void GetKeyFields(QStringList &names) override { names = {QStringLiteral("GraphType")}; }
    void GetValueFields(QStringList &names) override { names = {QStringLiteral("RunBal")}; }
    void GetValueFormats(QStringList &formats) override;
    QString GetSettingsId() override { return QStringLiteral("{2897E26B-9BD4-4AC7-B0C0-EA73DB5094AA}"); }
    TChartTypes GetChartTypes() override { return {ctGraph}; }

private:
    std::unique_ptr<TCredit> m_initial;
};

class TCreditPaymentProportionGraphData final : public TCreditGraphData
{
public:
    explicit TCreditPaymentProportionGraphData(const TCredit &credit);

    void GetGraphTitle(QString &title) override;
    void GetBaseQuery(IQueryPtr &query) override;
    void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title, quint32 &color,
                      TChartTypes &chartTypes) override;
    void GetKeyFields(QStringList &names) override { names.clear(); }
    void GetValueFields(QStringList &names) override
    {
        names = {QStringLiteral("Principal"), QStringLiteral("Interest")};
    }
    void GetValueFormats(QStringList &formats) override;
    QString GetSettingsId() override { return QStringLiteral("{85F4C896-C845-4D00-9DAC-DD6B7C7E32EA}"); }
    TChartTypes GetChartTypes() override { return {ctHistogram, ctGraph}; }
    bool StackedBars() override { return true; }

private:
    TRegistryItem *m_paymentItem = nullptr;
};
