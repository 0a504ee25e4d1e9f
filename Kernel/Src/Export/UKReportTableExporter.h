#pragma once
// The rows of a report as a spreadsheet table: a title over the columns, a
// header of captions, then one row per result row, shown as the repository
// registry shows the columns (display values, alignment, number formats).

#include "UKExcelData.h"
#include "UKReportData.h"

#include <QStringList>

class TRegistryAttr;

class IReportTableExporter : public IInterface
{
public:
    virtual void ExportTable(IExcelData &data) = 0;
};
using IReportTableExporterPtr = std::shared_ptr<IReportTableExporter>;

class TReportTableExporter : public IReportTableExporter
{
public:
    void ExportTable(IExcelData &data) override;

protected:
    virtual QString GetTitle() = 0;
    // An executed query, the columns to export in their order and the number of rows.
    virtual void PrepareQuery(IQueryPtr &query, QStringList &columns, int &rowCount) = 0;
    // What describes a column (caption, alignment, format); nil when nothing does.
    virtual TRegistryAttr *GetFieldAttr(const QString &column) = 0;
    // A column the query does not hold.
    virtual TVariant GetCalculatedValue(IQuery &query, int rowIndex, const QString &column);
    // What a cell shows of the column's value: the attribute's display value.
    virtual TVariant ShownValue(const QString &column, const TRegistryAttr *attr, const TVariant &value);
};

// The report's rows read as a query, with the exported columns fetched even
// when the report did not ask for them.
class TReportDataExportQuery : public TReportDataAsQuery
{
public:
    TReportDataExportQuery(TQueryBuilder *builder, const QStringList &columns)
        : TReportDataAsQuery(builder)
        , m_columns(columns)
    {
    }

protected:
    void DoPrepare(TQueryBuilder *builder) override { builder->AddFields(m_columns); }

private:
    QStringList m_columns;
};

class TReportDataTableExporter : public TReportTableExporter
{
public:
    // The builder (report data) is not owned.
    explicit TReportDataTableExporter(TQueryBuilder *builder)
        : m_builder(builder)
    {
    }
    TQueryBuilder *Builder() const { return m_builder; }

protected:
    // Attribute paths or result column names.
    virtual QStringList GetColumns() = 0;
    void PrepareQuery(IQueryPtr &query, QStringList &columns, int &rowCount) override;
    TRegistryAttr *GetFieldAttr(const QString &column) override { return m_builder->FindRegistryAttr(column); }

private:
    TQueryBuilder *m_builder;
};
