/*
 * Puts the totals gathered by the report data classes on paper, into charts and into spreadsheets.
 * Each of the three outputs has a shared base for commodities, organizations and accounts, which
 * reads the prepared TIncomeExpenseByReferenceReportData, and small subclasses that supply only
 * what differs. Users have no groups to roll up into, so their classes derive straight from the
 * general income and expense ones. The data object is passed to the constructors as a plain
 * pointer and has to stay alive while a report, chart or exporter uses it.
 */
#pragma once
// The printed reports, charts and spreadsheet exports of incomes and
// expenses per commodity, organization, account or user: totals per side
// and money type, and per group when the rows list the items themselves.

#include "UVLIncomeExpenseGraphDataDescription.h"
#include "UVLIncomeExpenseReport.h"
#include "UVLIncomeExpenseReportTableExporter.h"

class TIncomeExpenseByReferenceReportData;

class TIncomeExpenseByReferenceReport : public TIncomeExpenseReport
{
public:
    // The template by the filter's grouping: by the item itself or by its group.
    TIncomeExpenseByReferenceReport(TIncomeExpenseByReferenceReportData *data, const QString &fieldTemplate,
                                    const QString &groupTemplate);
    // "Reports\" + name + ".frf".
    static QString TemplateFileName(const QString &name);

protected:
    void BeforePrepare(TReportDocument &document) override;
    void AfterOpenQuery(TReportDocument &document) override;
    void DoUserFunction(const QString &name, const TVariant &arg1, const TVariant &arg2, const TVariant &arg3,
                        TVariant &value) override;
    bool ByField() const;
    // Gives subclasses the data under its own type, since m_data is private.
    TIncomeExpenseByReferenceReportData *ReferenceData() const { return m_data; }
    // The texts quoted for the template.
    static TVariant Quoted(const QString &text);

private:
    TIncomeExpenseByReferenceReportData *m_data;
    IQueryDataGroupsPtr m_totals;
    IQueryDataGroupsPtr m_groupTotals;
};

// Beyond the shared totals this variant keeps quantity groups of its own, which is why it hooks
// into the query and the template functions again.
class TIncomeExpenseByCommReport : public TIncomeExpenseByReferenceReport
{
public:
    explicit TIncomeExpenseByCommReport(TIncomeExpenseByReferenceReportData *data);

protected:
    void BeforeOpenQuery(TReportDocument &document) override;
    // Replaces the override of the shared base, so the work done there for the totals happens only
    // if this one calls it.
    void AfterOpenQuery(TReportDocument &document) override;
    // The same holds here: a function name this class does not answer has to be passed on to the
    // base, or templates lose the shared functions.
    void DoUserFunction(const QString &name, const TVariant &arg1, const TVariant &arg2, const TVariant &arg3,
                        TVariant &value) override;

private:
    IQueryDataGroupsPtr m_qtyGroups;
};

// Only the constructor is its own; the query hooks and template functions are inherited unchanged,
// as in the account report below.
class TIncomeExpenseByOrganizationReport : public TIncomeExpenseByReferenceReport
{
public:
    explicit TIncomeExpenseByOrganizationReport(TIncomeExpenseByReferenceReportData *data);
};

class TIncomeExpenseByAccountReport : public TIncomeExpenseByReferenceReport
{
public:
    explicit TIncomeExpenseByAccountReport(TIncomeExpenseByReferenceReportData *data);
};

// Takes the general report data, because the data per user has neither a group level nor a choice
// between items and groups.
class TIncomeExpenseByUserVLReport : public TIncomeExpenseReport
{
public:
    explicit TIncomeExpenseByUserVLReport(TIncomeExpenseReportData *data);
};

// Split: one series per side of Total; not split: incomes, expenses and balance.
class TIncomeExpenseByReferenceGraphDataDescription : public TIncomeExpenseGraphDataDescription
{
public:
    explicit TIncomeExpenseByReferenceGraphDataDescription(TIncomeExpenseByReferenceReportData *data);
    void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title, quint32 &color,
                      TChartTypes &chartTypes) override;
    void GetKeyFields(QStringList &names) override;
    void GetValueFields(QStringList &names) override;
    void GetLabelFields(QStringList &names) override;
    // The reference (or its group) itself: items of one name stay apart, and both sides meet in it.
    bool GetXField(QString &name, bool &isNumeric) override;
    // No line chart, unlike the dynamics chart with its date axis: between two separate items
    // there is nothing for a line to join.
    TChartTypes GetChartTypes() override { return {ctHistogram, ctPie}; }

protected:
    void BeforeCreateQuery() override;

private:
    // Its IsSplitByIncome picks the layout of the series: commodities and organizations answer
    // true and get one series per side, accounts answer false and get incomes, expenses and
    // balance.
    TIncomeExpenseByReferenceReportData *m_data;
};

class TIncomeExpenseByCommGraphDataDescription : public TIncomeExpenseByReferenceGraphDataDescription
{
public:
    using TIncomeExpenseByReferenceGraphDataDescription::TIncomeExpenseByReferenceGraphDataDescription;
    QString GetSettingsId() override { return QStringLiteral("{72E6804F-70A0-4C12-B248-F83E1745185A}"); }
};

class TIncomeExpenseByOrganizationGraphDataDescription : public TIncomeExpenseByReferenceGraphDataDescription
{
public:
    using TIncomeExpenseByReferenceGraphDataDescription::TIncomeExpenseByReferenceGraphDataDescription;
    // The text has to stay as it is for chart settings kept under it to be found again.
    QString GetSettingsId() override { return QStringLiteral("{5AA4B25F-47F5-42F6-9039-E675E179BF24}"); }
};

class TIncomeExpenseByAccountGraphDataDescription : public TIncomeExpenseByReferenceGraphDataDescription
{
public:
    using TIncomeExpenseByReferenceGraphDataDescription::TIncomeExpenseByReferenceGraphDataDescription;
    QString GetSettingsId() override { return QStringLiteral("{393A78BA-C48E-49D5-AF65-FC0CAC1ADDFE}"); }
};

class TIncomeExpenseByUserVLGraphDataDescription : public TIncomeExpenseGraphDataDescription
{
public:
    using TIncomeExpenseGraphDataDescription::TIncomeExpenseGraphDataDescription;
    void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title, quint32 &color,
                      TChartTypes &chartTypes) override;
    // No key fields: the sides are told apart by value column, so a user needs no separate series
    // per key.
    void GetKeyFields(QStringList &names) override { names.clear(); }
    void GetValueFields(QStringList &names) override;
    // The name only labels the point; the position comes from the user reference, so two users of
    // one name stay apart.
    void GetLabelFields(QStringList &names) override { names = {QStringLiteral("UserVL.Name")}; }
    bool GetXField(QString &name, bool &isNumeric) override
    {
        name = QStringLiteral("UserVL");
        // Users are separate categories and not points on a scale.
        isNumeric = false;
        return true;
    }
    QString GetSettingsId() override { return QStringLiteral("{1DAABBB2-EEFE-4EDB-93E9-B7C9375D2629}"); }
    TChartTypes GetChartTypes() override { return {ctHistogram, ctPie}; }
};

// The reference column (or its group) and then the variant's columns.
class TIncomeExpenseByReferenceReportTableExporter : public TIncomeExpenseReportTableExporter
{
public:
    explicit TIncomeExpenseByReferenceReportTableExporter(TIncomeExpenseByReferenceReportData *data);

protected:
    QStringList GetColumns() override;
    // Takes whatever GetColumns puts first, so it follows the switch between item and group by
    // itself. GetColumns must therefore never return an empty list, on which first() is invalid.
    QStringList UnclassifiedColumns() override { return {GetColumns().first()}; }
    // Returns only the columns after the reference; a variant that listed the reference again
    // would export it twice. The argument tells whether the rows are items or groups.
    virtual QStringList GetVariantColumns(bool byField) const = 0;

private:
    TIncomeExpenseByReferenceReportData *m_data;
};

class TIncomeExpenseByCommReportTableExporter : public TIncomeExpenseByReferenceReportTableExporter
{
public:
    using TIncomeExpenseByReferenceReportTableExporter::TIncomeExpenseByReferenceReportTableExporter;

protected:
    QStringList GetVariantColumns(bool byField) const override;
};

class TIncomeExpenseByOrganizationReportTableExporter : public TIncomeExpenseByReferenceReportTableExporter
{
public:
    using TIncomeExpenseByReferenceReportTableExporter::TIncomeExpenseByReferenceReportTableExporter;

protected:
    QStringList GetVariantColumns(bool) const override;
};

class TIncomeExpenseByAccountReportTableExporter : public TIncomeExpenseByReferenceReportTableExporter
{
public:
    using TIncomeExpenseByReferenceReportTableExporter::TIncomeExpenseByReferenceReportTableExporter;

protected:
    QStringList GetVariantColumns(bool) const override;
};

// Overrides GetColumns directly, as there is no group column to choose instead of the user.
class TIncomeExpenseByUserVLReportTableExporter : public TIncomeExpenseReportTableExporter
{
public:
    using TIncomeExpenseReportTableExporter::TIncomeExpenseReportTableExporter;

protected:
    QStringList GetColumns() override;
};
