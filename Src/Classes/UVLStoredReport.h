#pragma once
// Reports the user saved under a name: the report dialog they belong to and
// the dialog's whole filter object as XML text with its class code, so that a
// saved filter can be read back and its references followed through merges.

#include "UKAttrInfoTypes.h"
#include "UKNamedObject.h"
#include "UVLType.h"

class TStoredReport : public TNamedObject
{
    K_STORED_RECORD(TStoredReport, TNamedObject)
public:
    TId Parent = 0;
    QString ReportFilter;
    qint32 ReportFilterRegCode = 0;
    QString ReportType;

    // Writes the filter's XML text and class code; the caller saves the report.
    void SaveFilter(const TCoatedObject *filter);
    // Reads the text into the caller's filter of the dialog's filter class; a
    // broken text sets what it can and raises nothing.
    void LoadFilter(TCoatedObject *filter) const;
    // Points the saved filters that refer to OldId of StoredClass at NewId;
    // errors travel to the caller, whose merge rolls back.
    static void MergeRefs(const IStoragePtr &storage, const TStoredRecordClass *storedClass, TId newId, TId oldId);

    static void Published(TPublisher<TStoredReport> &p)
    {
        p.Field<pt::TStoredReportGroupId>("Parent", &TStoredReport::Parent);
        p.Field<pt::TMemoBlob>("ReportFilter", &TStoredReport::ReportFilter);
        p.Field("ReportFilterRegCode", &TStoredReport::ReportFilterRegCode);
        p.Field("ReportType", &TStoredReport::ReportType);
    }
    static void InitAttrInfo(TAttrInfo *info)
    {
        TNamedObject::InitAttrInfo(info);
        SetStringAttrLengths(info, {QStringLiteral("Name"), QStringLiteral("ReportType")}, {128, 64});
    }
    static QString GetTableName() { return QStringLiteral("StoredReport"); }
};
