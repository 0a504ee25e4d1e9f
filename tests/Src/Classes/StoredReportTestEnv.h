/*
 * Builds a main window over test data, opens report dialogs in it and reads stored reports back
 * from the database. SetUp fills the household first, then prepares the dialogs, and adds the save
 * button listener last, so a test may call Open only after it. From there a test reaches the
 * button through Controller, answers the name prompt with Name and checks the outcome in the
 * StoredReport table.
 */
#pragma once
// Report dialogs of the income and expense family in a small main window,
// each with its save button, over the household of the report tests.

#include "ReportDlgTestEnv.h"
#include "UDBEditors.h"
#include "UKCoatedObjectRegistry.h"
#include "UKCurrentUser.h"
#include "UKFormSettings.h"
#include "UKRegistryItemDM.h"
#include "UVLDM.h"
#include "UVLIncomeExpenseByReferenceReportData.h"
#include "UVLIncomeExpenseDynamicsReportData.h"
#include "UVLIncomeExpenseDynamicsReportFrame.h"
#include "UVLIncomeExpenseReportDlg.h"
#include "UVLStoredReport.h"
#include "UVLStoredReportDlgRegistry.h"
#include "UVLStoredReportRegistry.h"

#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QToolButton>


inline const QString StoredReportDynamicsId = QStringLiteral("IncomeExpenseDynamicsReportDlg");
inline const QString StoredReportByCommId = QStringLiteral("IncomeExpenseByCommReportDlg");

class StoredReportDlg : public TReportDlgTest
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        // A fatal assertion leaves only the function it stands in, so without this check the
        // dialogs would be set up over incomplete data.
        if (HasFatalFailure())
            return;
        SetUpDialogs({"IncomeExpenseDynamicsReportDlg", "IncomeExpenseByCommReportDlg", "StoredReportList",
                      "StoredReportGroupCard"});
        manager.AddFormListener(std::make_shared<TReportWithGraphDlgSaveButton>());
    }
    TfrmIncomeExpenseReportDlg *Open(const QString &id, const QString &key = QString())
    {
        TfrmIncomeExpenseReportDlg *dlg = nullptr;
        manager.OpenForm(id, key, nullptr, dlg);
        // Lets the events queued by the opening run before a test looks at the dialog.
        WindowTest::PumpEvents();
        return dlg;
    }
    static TReportDialogSaveButtonController *Controller(QWidget *dlg)
    {
        return dlg->findChild<TReportDialogSaveButtonController *>();
    }
    // Types the name into the input box and accepts it.
    static WindowTest::TDialogAnswerer::TAnswer Name(const QString &name)
    {
        return [name](QWidget *dialog) {
            auto *box = qobject_cast<QInputDialog *>(dialog);
            // On any other kind of dialog the assertion returns from the lambda, so box is not
            // used while null.
            ASSERT_NE(box, nullptr);
            box->setTextValue(name);
            box->accept();
        };
    }
    int StoredCount() { return Cell("SELECT COUNT(*) FROM StoredReport").AsInteger(); }
    qint32 StoredGroupping(TId id)
    {
        TStoredReport r;
        // Reads the filter from the stored record and not from an open dialog, so the result shows
        // what was saved.
        r.LoadById(id);
        TIncomeExpenseDynamicsReportFilter f;
        r.LoadFilter(&f);
        return f.Groupping;
    }

};

