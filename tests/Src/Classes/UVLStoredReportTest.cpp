/*
 * Checks that a stored report keeps a filter object as text together with the code of the filter's
 * class, that report names are unique across groups, and that merging two organizations rewrites
 * the ids held inside saved filters. Two small filter classes stand for the two cases a merge
 * meets: one publishes a list of organizations, the other does not. The tests save through
 * SaveReport and then look at the StoredReport table both through a newly loaded TStoredReport and
 * through plain SQL, so the stored row is checked apart from the object that wrote it.
 */
#include "FinanceTestEnv.h"
#include "UKCoatedObjectRegistry.h"
#include "UKStorageException.h"
#include "UVLOrganization.h"
#include "UVLStoredReport.h"
#include "UVLStoredReportGroup.h"

namespace {

// A report filter that can refer to organizations (class code 41413, above 32767).
class TTestOrgReportFilter : public TCoatedObject
{
    K_COATED(TTestOrgReportFilter, TCoatedObject)
public:
    QString Organizations;
    QString Title;
    static void Published(TPublisher<TTestOrgReportFilter> &p)
    {
        // The explicit type marks this QString as a list of organization ids, while Title is
        // published as plain text. The merge test depends on that difference.
        p.Field<pt::TOrganizationIdList>("Organizations", &TTestOrgReportFilter::Organizations);
        p.Field("Title", &TTestOrgReportFilter::Title);
    }
};

// A filter that cannot refer to organizations.
class TTestDatesFilter : public TCoatedObject
{
    K_COATED(TTestDatesFilter, TCoatedObject)
public:
    qint32 Days = 0;
    static void Published(TPublisher<TTestDatesFilter> &p) { p.Field("Days", &TTestDatesFilter::Days); }
};

// The lambda runs while the namespace's constants are initialized, which registers both classes
// before a test needs them. The registrars are locals that end with the lambda, so the
// registration has to outlast them.
const bool UVLStoredReportTestFiltersRegistered = [] {
    const TCoatedClassRegistrar<TTestOrgReportFilter> org;
    const TCoatedClassRegistrar<TTestDatesFilter> dates;
    return true;
}();

class StoredReports : public TFinanceDbTest
{
protected:
    TId SaveReport(const QString &name, const TCoatedObject &filter, TId parent = 0)
    {
        TStoredReport r;
        r.SetAttrValue("Name", name);
        r.SetAttrValue("ReportType", "IncomeExpenseByOrganizationReportDlg");
        // With a parent of 0 the attribute is left unset and the report is saved outside any
        // group.
        if (parent)
            r.SetAttrValue("Parent", parent);
        // The filter goes into the report before Save, so the row is written with its filter text
        // and class code.
        r.SaveFilter(&filter);
        r.Save();
        return r.Id();
    }
};

TEST_F(StoredReports, AFilterIsSavedAndLoadedWithItsClassCodeUnsigned)
{
    // Guards the point of the test: 32767 is the largest signed 16-bit number, and 41413 read back
    // as one would be 41413 - 65536 = -24123. With a smaller code the check of the column below
    // would prove nothing about the sign.
    ASSERT_GT(ClassCodeOf(TTestOrgReportFilter::StaticClass()), 32767);
    TTestOrgReportFilter f;
    f.SetAttrValue("Organizations", "5;7");
    f.SetAttrValue("Title", "Магазины");
    const TId id = SaveReport("Отчет по магазинам", f);
    EXPECT_EQ(Cell("SELECT ReportFilterRegCode FROM StoredReport WHERE Id = ?", {id}).AsInteger(), 41413);

    TStoredReport r;
    r.LoadById(id);
    EXPECT_EQ(r.ReportType, "IncomeExpenseByOrganizationReportDlg");
    TTestOrgReportFilter back;
    r.LoadFilter(&back);
    EXPECT_EQ(back.Organizations, "5;7");
    EXPECT_EQ(back.Title, "Магазины");

    // A broken text sets nothing and raises nothing.
    r.SetAttrValue("ReportFilter", "<Objects><broken");
    TTestOrgReportFilter none;
    EXPECT_NO_THROW(r.LoadFilter(&none));
    EXPECT_EQ(none.Title, "");
}

TEST_F(StoredReports, ANameIsUniqueOverAllGroups)
{
    const TId g1 = NewNamed<TStoredReportGroup>("Группа 1");
    const TId g2 = NewNamed<TStoredReportGroup>("Группа 2");
    TTestDatesFilter f;
    SaveReport("Отчет", f, g1);
    // The second name differs in letter case and lies in another group, so the exception shows
    // that neither makes a name distinct. The count below shows that the refused report left no
    // row.
    EXPECT_THROW(SaveReport("ОТЧЕТ", f, g2), EUniqueIndexViolation);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM StoredReport").AsInteger(), 1);
}

TEST_F(StoredReports, AMergeRewritesTheFiltersThatCanReferToTheMergedClass)
{
    const TId kept = NewNamed<TOrganization>("Оставляемая");
    const TId removed = NewNamed<TOrganization>("Удаляемая");
    TTestOrgReportFilter both;
    // Holds both sides of the merge. Replacing the removed id alone would give the kept id twice,
    // so the single id expected at the end also shows that the duplicate is dropped.
    both.SetAttrValue("Organizations", QString::number(kept) + ";" + QString::number(removed));
    const TId bothId = SaveReport("Обе", both);
    TTestOrgReportFilter other;
    other.SetAttrValue("Organizations", QString::number(kept));
    const TId otherId = SaveReport("Другая", other);
    TTestDatesFilter dates;
    const TId datesId = SaveReport("Даты", dates);
    // A filter whose class cannot refer to organizations is not even loaded: its broken text stays.
    Exec("UPDATE StoredReport SET ReportFilter = 'not XML' WHERE Id = ?", {datesId});
    // An unknown class code is passed over.
    Exec("UPDATE StoredReport SET ReportFilterRegCode = 9999 WHERE Id = ?", {otherId});
    const TVariant otherText = Cell("SELECT ReportFilter FROM StoredReport WHERE Id = ?", {otherId});
    // The version is compared as well as the text, because this filter names only the kept
    // organization: a needless rewrite could leave the same text and still count as a change of
    // the row.
    const TVariant version = Cell("SELECT ObjVersion FROM StoredReport WHERE Id = ?", {otherId});

    // The surviving id comes before the one that disappears; swapped, the filters would end up
    // naming the removed organization.
    TStoredReport::MergeRefs(Storage, TOrganization::StoredClass(), kept, removed);

    TStoredReport r;
    r.LoadById(bothId);
    TTestOrgReportFilter back;
    r.LoadFilter(&back);
    EXPECT_EQ(back.Organizations, QString::number(kept));
    EXPECT_EQ(Cell("SELECT ReportFilter FROM StoredReport WHERE Id = ?", {datesId}).AsString(), "not XML");
    EXPECT_EQ(Cell("SELECT ReportFilter FROM StoredReport WHERE Id = ?", {otherId}).AsString(), otherText.AsString());
    EXPECT_EQ(Cell("SELECT ObjVersion FROM StoredReport WHERE Id = ?", {otherId}).AsInteger(), version.AsInteger());
}

} // namespace
