// Calendar labels: their list (painted swatches), card and merge, on a real database, offscreen.
#include "../Classes/CreditTestEnv.h"
#include "../CustomForms/CalendarWindowTestEnv.h"
#include "UDBEditors.h"
#include "UKDBGrid.h"
#include "UKFormSettings.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarLabel.h"
#include "UVLCalendarLabelCard.h"
#include "UVLCalendarLabelList.h"
#include "UVLCalendarNote.h"
#include "UVLCalendarRemind.h"
#include "UVLDM.h"
#include "UVLUserVL.h"
#include "WindowTestSupport.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

// Built on the credit fixture instead of the default one, because labels are also held by credit
// payments and the merge test needs a credit with one.
class CalendarLabels : public TCalendarWindowTest<TCreditDbTest>
{
protected:
    void SetUp() override
    {
        TCalendarWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        AssociateFormSettings<TfrmCalendarLabelList, TListSettings>(manager);
        RegisterCalendarLabelList(manager);
        RegisterProgramForms({"CalendarLabelCard"});
    }
    // The colour is a variant so that a label can also be saved without one, by passing null.
    static TId NewLabel(const QString &name, const TVariant &color)
    {
        TCalendarLabel l;
        l.SetAttrValue("Name", name);
        l.SetAttrValue("Color", color);
        l.Save();
        return l.Id();
    }
    // The statement must have exactly one placeholder, which takes the id.
    int Count(const char *sql, TId id) { return Cell(sql, {id}).AsInteger(); }
};

TEST_F(CalendarLabels, TheListPaintsEachColourAsASwatchAndOpensTheCard)
{
    // The same colour is looked for in the pixels below, so the conversion to the stored number
    // and back is covered too. The second label has no colour and must not upset the painting.
    NewLabel("Работа", ColorToBGR(QColor(200, 30, 40)));
    NewLabel("Дом", TVariant::Null());
    TfrmList *list = nullptr;
    manager.OpenForm("CalendarLabelList", QString(), nullptr, list);
    PumpEvents();
    ASSERT_TRUE(dynamic_cast<TfrmCalendarLabelList *>(list));
    list->SubWindow()->resize(420, 260);
    PumpEvents();
    TGridColumn *color = FindGridColumn(list->ugItems, "Color");
    ASSERT_TRUE(color);
    QStringList fields;
    // Hidden columns are skipped, so the comparison covers only what the user sees, in column
    // order.
    for (int i = 0; i < list->ugItems->ColumnCount(); ++i)
        if (!list->ugItems->isColumnHidden(list->ugItems->Column(i)->Section()))
            fields << list->ugItems->Column(i)->FieldName();
    EXPECT_EQ(fields, (QStringList{"Name", "Color"}));
    const QImage image = list->ugItems->viewport()->grab().toImage();
    TGridColumn *name = FindGridColumn(list->ugItems, "Name");
    int row = 0;
    // Finds the row by its name, so the test does not depend on how the list is sorted. The bound
    // on the row count ends the search if the label is missing.
    while (row < list->ugItems->model()->rowCount()
           && list->ugItems->model()->index(row, name->Section()).data().toString() != "Работа")
        ++row;
    // The rectangle is in viewport coordinates, as is the grabbed image, so its points can be used
    // as pixel positions directly.
    const QRect cell = list->ugItems->visualRect(list->ugItems->model()->index(row, color->Section()));
    // The middle of the cell shows the label's colour, and one pixel in from the left edge lies
    // the swatch's black frame.
    EXPECT_EQ(QColor(image.pixel(cell.center())), QColor(200, 30, 40));
    EXPECT_EQ(QColor(image.pixel(cell.left() + 1, cell.center().y())), QColor(Qt::black));
    Shot(list, "calendar_label_list.png");

    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(manager, "CalendarLabelCard", 0, nullptr, &card);
    PumpEvents();
    ASSERT_TRUE(dynamic_cast<TfrmCalendarLabel *>(card));
    EXPECT_EQ(static_cast<TfrmCalendarLabel *>(card)->lblColor->text(), "Цвет:");
    Shot(card, "calendar_label_card.png");
    EXPECT_TRUE(manager.FindRegInfo("CalendarLabelSinglePickList"));
}

TEST_F(CalendarLabels, MergingMovesEventsRemindersAndPaymentsToTheKeptLabel)
{
    // Both labels are real rows, and everything below is attached to the second, which the merge
    // is to remove.
    const TId keep = NewLabel("Работа", 255);
    const TId drop = NewLabel("Служба", 65280);
    TCalendarEvent e;
    e.SetAttrValue("SubjectType", "CalendarNote");
    e.SetAttrValue("Periodicity", qint32(ptOnce));
    e.SetAttrValue("StartDate", Day(2024, 3, 4));
    e.SetAttrValue("CalendarLabel", drop);
    e.GetSubject()->SetAttrValue("Subject", "Отчет");
    e.Save();
    TCalendarRemind r;
    r.InitFromEvent(e, Day(2024, 3, 4));
    // Set explicitly, so the reminder points at the dropped label whether or not it took one over
    // from the event.
    r.SetAttrValue("CalendarLabel", drop);
    r.Save();
    auto credit = NewCredit("Ипотека", A, 1000, Day(2024, 1, 1));
    // The payment is stored together with its credit, so the label is set before the credit is
    // saved.
    AddPayment(*credit, Day(2024, 2, 1), 100, 10)->SetAttrValue("CalendarLabel", drop);
    credit->Save();
    // Fatal, because if the label had not reached the payment's row, finding none under the
    // dropped label later would prove nothing.
    ASSERT_EQ(Count("SELECT COUNT(*) FROM BorrowingPayment WHERE CalendarLabel = ?", drop), 1);

    TCalendarLabelMergeAction action(nullptr);
    TMergeParams params;
    // MergeSource names the label that stays and MergeWith the one that goes.
    params.MergeSource = keep;
    params.MergeWith = drop;
    action.Merge(params);
    for (const char *table : {"CalendarEvent", "CalendarRemind", "BorrowingPayment"}) {
        // A table name cannot be bound as a parameter, so it is put into the text, while the id is
        // still bound. Each table began with one row under the dropped label, so the counts must
        // turn from 0 and 1 into 1 and 0.
        const QString sql = QString("SELECT COUNT(*) FROM %1 WHERE CalendarLabel = ?").arg(table);
        EXPECT_EQ(Cell(sql, {keep}).AsInteger(), 1) << table;
        EXPECT_EQ(Cell(sql, {drop}).AsInteger(), 0) << table;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CalendarLabel WHERE Id = ?", drop), 0);
}

} // namespace
