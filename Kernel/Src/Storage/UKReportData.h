#pragma once
// Report data: a query builder whose sources a report defines from its
// filter, and the view of its rows as an ordinary query, so that report
// templates, graphs and table exports read them like any query result.

#include "UKQueryBuilder.h"
#include "UKStorageUtil.h"

class TReportData : public TQueryBuilder
{
    K_CLASS(TReportData, TQueryBuilder)
public:
    // Fresh parts from DefineParts, then AfterPrepare: each Prepare starts
    // from a builder without fields.
    void Prepare();

protected:
    // One part per source (AddPart), with Fields, From, Where and its column map.
    virtual void DefineParts(TQueryParts &parts) = 0;
    // Fields, calc fields, conversions, aggregates, group and sort fields.
    virtual void AfterPrepare() {}
};

class TReportDataMetaData : public TBasicMetaData
{
public:
    explicit TReportDataMetaData(const TQueryBuilder &builder);
};

class TReportDataAsQuery : public TBasicQuery
{
public:
    // The builder is not owned; the caller keeps it alive.
    explicit TReportDataAsQuery(TQueryBuilder *builder);
    ~TReportDataAsQuery() override;

    TVariant GetValue(int index) override; // Null outside the rows
    IMetaDataPtr GetMetaData() override { return m_metaData; }
    IStoragePtr GetStorage() override { return DefaultStorage(); }

protected:
    bool DoNext() override;
    void DoExecute() override;
    // Between the builder's Prepare and Execute.
    virtual void DoPrepare(TQueryBuilder *) {}

private:
    TQueryBuilder *m_builder;
    int m_current = -1;
    IMetaDataPtr m_metaData;
};
