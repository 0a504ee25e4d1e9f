#pragma once
// A report dialog in a test's MDI host as a user works it: brought to the front,
// its Отчет button pressed, and the preview it opens.

#include "UKDateRange.h"
#include "UKException.h"
#include "UKFormManager.h"
#include "UKReportDlg.h"
#include "UKReportPreview.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace ReportDialogRun {

// The filter's period, when it has one.
inline TDateRange *RangeOf(TCoatedObject *filter)
{
    try {
        return dynamic_cast<TDateRange *>(filter->ObjectByName(QStringLiteral("DateRange")));
    } catch (const EInvalidAttrName &) {
        return nullptr;
    }
}

// The window in front with the keyboard, as after the user's click into it: a preview or a
// chart window of the program's manager may have taken both.
inline void Activate(QMainWindow &window, QMdiArea *area, TfrmUnique *form)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    if (QMdiSubWindow *frame = form ? form->SubWindow() : nullptr)
        area->setActiveSubWindow(frame);
    WindowTest::PumpEvents();
}

// The preview the dialog's Отчет button opens, 900 pixels square; nil when none opened.
inline TfrmReportPreview *Preview(QMainWindow &window, QMdiArea *area, TfrmReportDlg *dlg)
{
    const auto previews = [] { return GetFormManager().FindInstances("ReportPreviewer", QString()); };
    for (TfrmUnique *f : previews())
        f->ForceClose();
    Activate(window, area, dlg);
    dlg->aOK->trigger();
    WindowTest::PumpEvents();
    if (previews().isEmpty())
        return nullptr;
    auto *preview = dynamic_cast<TfrmReportPreview *>(previews().first());
    if (!preview)
        return nullptr;
    if (QWidget *frame = preview->SubWindow())
        frame->resize(900, 900);
    else
        preview->resize(900, 900);
    return preview;
}

} // namespace ReportDialogRun
