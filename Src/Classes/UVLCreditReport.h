#pragma once
// The printed report and the spreadsheet export of the credit report: totals
// per kind and per organization, one line per money type, and the filter's texts.

#include "UKAutoBuildReport.h"
#include "UKQueryDataGroups.h"
#include "UKRegistry.h"
#include "UKReportTableExporter.h"

class TCreditReportData;

class TCreditReport : public TAutoBuildReport
{
public:
    // The data is not owned.
    explicit TCreditReport(TCreditReportData *data);
    // With a template made by the caller (tests).
    TCreditReport(const IReportTemplatePtr &reportTemplate, TCreditReportData *data);

    TCreditReportData *Data() const { return m_data; }
    // The caption of borrowings (0) or lendings (1).
    static QString ObjTypeCaption(int objType);

protected:
    void AfterOpenQuery(TReportDocument &document) override;
    void GetValue(const QString &name, TVariant &value) override;
    void DoUserFunction(const QString &name, const TVariant &arg1, const TVariant &arg2, const TVariant &arg3,
                        TVariant &value) override;

private:
    // "Filter.<name>": the filter's texts; Empty when the name is not one of them.
    TVariant FilterValue(const QString &name) const;
    // The column over the groups under the keys, one line per money type.
    QString GroupTexts(const IQueryDataGroupsPtr &groups, const TVariantDynArray &keyValues,
                       const QString &column) const;

    TCreditReportData *m_data;
    IQueryDataGroupsPtr m_totals;        // ObjType, MoneyType
    IQueryDataGroupsPtr m_organizations; // ObjType, Organization, MoneyType
};

class TCreditReportTableExporter : public TReportDataTableExporter
{
public:
    explicit TCreditReportTableExporter(TCreditReportData *data);
    ~TCreditReportTableExporter() override;

protected:
    QString GetTitle() override;
    QStringList GetColumns() override;
    TRegistryAttr *GetFieldAttr(const QString &column) override;

private:
    std::shared_ptr<TRegistryEnumType> m_objTypes;
    // "ObjType", "Organization", "TotalCreditSum".
    std::unique_ptr<TRegistryItem> m_ownAttrs;
};
