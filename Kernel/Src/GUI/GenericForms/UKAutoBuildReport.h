#pragma once
// A report whose template is its own list of columns: before the data is
// fetched, every name the template would ask for (in texts, group
// conditions and function arguments) is added to the report data, so a
// template may show any attribute path reachable from the report's sources.

#include "UKFreeRepBasedReport.h"
#include "UKReportData.h"

class TAutoBuildReport : public TFreeRepBasedReport
{
public:
    // The report data is not owned; the caller keeps it alive with the report.
    TAutoBuildReport(const IReportTemplatePtr &reportTemplate, const IReportCalcFieldsPtr &calcFields,
                     TReportData *builder);
    ~TAutoBuildReport() override;

    // The dataset's record; past the last record, the last row.
    int GetCurrentRow();
    TReportData *Builder() const { return m_builder; }

    // Every name the document would ask for, in the order met; built-ins aside.
    static QStringList CollectNames(const TReportDocument &document);

protected:
    void BeforePrepare(TReportDocument &document) override;
    void GetValue(const QString &name, TVariant &value) override;
    virtual void BeforeOpenQuery(TReportDocument &) {}
    virtual void AfterOpenQuery(TReportDocument &) {}

private:
    class TUserDataset;
    TReportData *m_builder;
    std::unique_ptr<TUserDataset> m_dataset;
};
