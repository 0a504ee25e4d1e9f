/*
 * Keeps a report dialog's filter as XML text beside the 16-bit code of its class. The code lets
 * MergeRefs find the class without parsing the text, so SaveFilter sets both together. MergeRefs
 * then rewrites the references inside stored texts when one record is merged into another.
 */
#include "UVLStoredReport.h"

#include "UKCoatedObjectRegistry.h"
#include "UKCoatedObjectStreamMergeRefs.h"
#include "UKObjectAsString.h"
#include "UKXmlCoatedObjectStreamer.h"

void TStoredReport::SaveFilter(const TCoatedObject *filter)
{
    SetAttrValue(QStringLiteral("ReportFilter"), ObjectToXmlText(filter));
    // Unsigned: codes above 32767 must not turn negative in the integer column.
    SetAttrValue(QStringLiteral("ReportFilterRegCode"), qint32(ClassCodeOf(filter->ClassType())));
}

void TStoredReport::LoadFilter(TCoatedObject *filter) const
{
    XmlTextToObject(ReportFilter, filter);
}

void TStoredReport::MergeRefs(const IStoragePtr &storage, const TStoredRecordClass *storedClass, TId newId, TId oldId)
{
    const IStoragePtr st = ::GetStorage(storage);
    IQueryPtr q = st->CreateQuery(QStringLiteral("SELECT Id, ReportFilterRegCode FROM StoredReport"));
    q->Execute();
    // Rows are gathered first and rewritten afterwards, so no report is saved while the query is
    // still being read.
    QList<QPair<TId, const TCoatedClass *>> rows;
    TCoatedObjectRefSearch search(storedClass);
    while (q->Next()) {
        const TVariant code = q->GetValue(1);
        const TClass *cls = nullptr;
        // The range test comes before the cast: 65537 cut to 16 bits would become 1 and name a
        // wrong class.
        if (!code.IsNullOrEmpty() && code.AsInteger() > 0 && code.AsInteger() <= 0xFFFF)
            cls = GetCoatedObjectRegistry().FindClass(quint16(code.AsInteger()));
        const TCoatedClass *filterClass = cls ? FindCoatedClass(cls) : nullptr;
        // Reports whose filter class cannot refer to storedClass are dropped here, without loading
        // them.
        if (filterClass && search.HasRefs(filterClass))
            rows.append({q->GetValue(0).AsInt64(), filterClass});
    }
    for (const auto &[id, filterClass] : std::as_const(rows)) {
        auto report = TStoredRecord::CreateInStorage<TStoredReport>(st);
        report->LoadById(id);
        QString text;
        auto xml = std::make_shared<TXmlCoatedObjectWriteAssistant>(&text);
        const bool changed = MergeRefsInStream(std::make_shared<TXmlCoatedObjectReadAssistant>(report->ReportFilter),
                                               xml, filterClass, newId, oldId, storedClass);
        // The writer is finished before text is used; only a changed text is stored, so other
        // reports are not saved again.
        xml->Finish();
        if (changed) {
            report->SetAttrValue(QStringLiteral("ReportFilter"), text);
            report->Save();
        }
    }
}

namespace {
const TCoatedClassRegistrar<TStoredReport> UVLStoredReportRegistered;
} // namespace
