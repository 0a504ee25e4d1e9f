// The one-date dialog, offscreen.
#include "UKBalloonHint.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UVLSelectDateDlg.h"
#include "WindowTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

// A required date makes the label bold, and OK without a date must show the balloon and leave the
// dialog open.
TEST(SelectDateDlg, AnEmptyDateThatIsNotAllowedKeepsTheDialogOpen)
{
    QTemporaryDir shots;
    TDialogAnswerer answers;
    bool stayedOpen = false, balloon = false, bold = false;
    QString caption, label;
    // Execute returns only after the dialog has closed, so this callback plays the user meanwhile
    // and leaves what it saw in the outer variables.
    answers.Then([&](QWidget *dialog) {
        auto *dlg = qobject_cast<TfrmSelectDateDlg *>(dialog);
        ASSERT_TRUE(dlg);
        caption = dlg->windowTitle();
        label = dlg->lblDate->text();
        bold = dlg->lblDate->font().bold();
        Click(dlg->btnOk);
        // Both states are read between the two clicks, because the second OK, with a date chosen,
        // ends the dialog.
        stayedOpen = dlg->isVisible();
        balloon = dlg->bhError->isVisible();
        EXPECT_TRUE(GrabToPng(dlg, ShotPath("select_date_dlg.png", shots.path())));
        dlg->edDate->SelectDate(QDate(2024, 3, 15));
        Click(dlg->btnOk);
    });
    const TVariant chosen =
        TfrmSelectDateDlg::Execute(nullptr, TVariant::Null(), false, "Завершение события", QString());
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(balloon);
    EXPECT_TRUE(bold);
    EXPECT_EQ(caption, "Завершение события");
    EXPECT_EQ(label, "Дата:");
    EXPECT_EQ(DateToStr(chosen.AsDateTime()), "15.03.2024");
}

TEST(SelectDateDlg, CancelIsASilentAbortAndAnEmptyDateMayBeAllowed)
{
    {
        // The inner block ends this answerer before the second one is created, so each serves a
        // single dialog.
        TDialogAnswerer answers;
        answers.ThenClick("btnCancel");
        EXPECT_THROW(TfrmSelectDateDlg::Execute(nullptr, EncodeDate(2024, 3, 1), false, QString(), "Конец:"), EAbort);
        EXPECT_TRUE(answers.AllAnswered());
    }
    TDialogAnswerer answers;
    QString label;
    // Starts as true so that the final check passes only if the callback has run and found a plain
    // font, the sign of an optional date.
    bool bold = true;
    answers.Then([&](QWidget *dialog) {
        auto *dlg = qobject_cast<TfrmSelectDateDlg *>(dialog);
        label = dlg->lblDate->text();
        bold = dlg->lblDate->font().bold();
        Click(dlg->btnOk);
    });
    // One click on OK is enough here, and the null date that went in comes back null or empty.
    EXPECT_TRUE(TfrmSelectDateDlg::Execute(nullptr, TVariant::Null(), true, QString(), "Конец:").IsNullOrEmpty());
    EXPECT_EQ(label, "Конец:");
    EXPECT_FALSE(bold);
}

} // namespace
