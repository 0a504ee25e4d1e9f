/*
 * Checks the window that lists saved reports, from the stored row to the dialog it opens. Tests
 * save reports straight to the database, open the list through the form manager, then compare ids,
 * menu captions or opened windows. Filter changes and triggered actions are followed by PumpEvents
 * before their results are read.
 */
#include "../Classes/StoredReportTestEnv.h"
#include "UDBEditorFixedStates.h"
#include "UVLStoredReportList.h"

#include <QToolBar>

namespace {

class StoredReportList : public StoredReportDlg
{
protected:
    TId Store(const QString &name, const QString &type, qint32 groupping)
    {
        TIncomeExpenseDynamicsReportFilter filter;
        filter.SetAttrValue("Groupping", groupping);
        TStoredReport r;
        r.SetAttrValue("Name", name);
        r.SetAttrValue("ReportType", type);
        // The filter goes into the report before Save, so one write stores both; the id is read
        // after it.
        r.SaveFilter(&filter);
        r.Save();
        return r.Id();
    }
    TfrmStoredReportList *OpenList()
    {
        TfrmStoredReportList *list = nullptr;
        manager.OpenForm(QStringLiteral("StoredReportList"), QString(), nullptr, list);
        WindowTest::PumpEvents();
        return list;
    }
    // Sorted ids make the result independent of the list's own order. Expected lists are written
    // in the order of saving, so they rely on a later report having the larger id.
    static QList<TId> Shown(TfrmStoredReportList *list)
    {
        QList<TId> ids;
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            ids << static_cast<TStoredObject *>(list->Collection()->GetItem(i))->Id();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(StoredReportList, TheTypeFilterNarrowsTheListAndNewDialogsComeByCaption)
{
    const TId weeks = Store("Недели", StoredReportDynamicsId, iedrgWeek);
    // A type with a quote cannot reach the SQL text: it is a bound parameter.
    const TId odd = Store("Странный", "X' OR '1' = '1", iedrgDay);
    TfrmStoredReportList *list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Shown(list), QList<TId>({weeks, odd}));
    list->Filter()->SetAttrValue("ReportType", StoredReportDynamicsId);
    WindowTest::PumpEvents();
    EXPECT_EQ(Shown(list), QList<TId>{weeks});
    list->Filter()->SetAttrValue("ReportType", StoredReportByCommId);
    WindowTest::PumpEvents();
    EXPECT_TRUE(Shown(list).isEmpty());
    list->Filter()->SetAttrValue("ReportType", QString());
    WindowTest::PumpEvents();
    EXPECT_EQ(Shown(list).size(), 2);
    EXPECT_FALSE(list->aCopy->isVisible());

    QStringList added;
    for (QAction *a : list->pmAdd->actions())
        added << a->text();
    // The menu must already be in this order: a sorted copy, compared without regard to case by
    // the rules of the locale, has to equal it.
    QStringList sorted = added;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
    EXPECT_EQ(added, sorted);
    EXPECT_TRUE(added.contains("Динамика доходов и расходов"));
    auto *button = qobject_cast<QToolButton *>(list->tbMain->widgetForAction(list->aAdd));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->menu(), list->pmAdd);
    // The type filter offers exactly as many states as the menu has dialogs.
    EXPECT_EQ(list->edReportType->States().Count(), added.size());
    Shot(list, "TfrmStoredReportList.png");

    // Choosing a type opens a new, empty dialog of it.
    const int index = int(added.indexOf("Доходы и расходы по статьям"));
    // indexOf gives -1 for a missing caption, which must not reach at().
    ASSERT_GE(index, 0);
    list->pmAdd->actions().at(index)->trigger();
    WindowTest::PumpEvents();
    EXPECT_EQ(manager.FindInstances(StoredReportByCommId, QString()).size(), 1);
}

TEST_F(StoredReportList, EditingARowReopensItsDialogWithTheStoredFilter)
{
    const TId months = Store("Месяцы", StoredReportDynamicsId, iedrgMonth);
    TfrmStoredReportList *list = OpenList();
    ASSERT_NE(list, nullptr);
    // OpenCard works on the current row, so the report is located first.
    ASSERT_TRUE(list->ccdItems->Locate("Id", TVariant(months)));
    list->OpenCard(1);
    WindowTest::PumpEvents();
    // A stored report's window is found by its type and id; a new one has an empty key.
    const QList<TfrmUnique *> opened = manager.FindInstances(StoredReportDynamicsId, IdToStr(months));
    ASSERT_EQ(opened.size(), 1);
    auto *dlg = dynamic_cast<TfrmIncomeExpenseReportDlg *>(opened.first());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(static_cast<TIncomeExpenseDynamicsReportFilter *>(dlg->GetFilter())->Groupping, iedrgMonth);
    EXPECT_EQ(dlg->windowTitle(), "Месяцы (Динамика доходов и расходов)");
    // New rows and copies open nothing through the list.
    list->OpenCard(0);
    list->OpenCard(2);
    WindowTest::PumpEvents();
    EXPECT_EQ(manager.FindInstances(StoredReportDynamicsId, QString()).size(), 0);
}

} // namespace
