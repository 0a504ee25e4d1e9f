#pragma once
// The program's main window in small: an MDI area the form manager opens its forms in.
#include "UKFormManager.h"
#include "WindowTestSupport.h"
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>

class TMdiTestHost
{
protected:
    void ShowMdiHost(int width, int height)
    {
        window.setObjectName("frmMain");
        area = new QMdiArea(&window);
        window.setCentralWidget(area);
        window.resize(width, height);
        window.show();
        manager.SetMdiArea(area);
    }
    // Forms the program registers with the process-wide manager, openable in this host too.
    void RegisterProgramForms(std::initializer_list<const char *> ids)
    {
        for (const char *id : ids)
            manager.Register(*GetFormManager().GetRegInfo(QLatin1String(id)));
    }
    // A form as it stands on screen (its MDI frame when it has one) into a PNG of the shots folder.
    void Shot(QWidget *form, const QString &name)
    {
        QWidget *w = form;
        if (auto *f = dynamic_cast<TfrmUnique *>(form); f && f->SubWindow())
            w = f->SubWindow();
        WindowTest::PumpEvents();
        EXPECT_TRUE(WindowTest::GrabToPng(w, WindowTest::ShotPath(name, shots.path())));
    }
    // Before the storage the forms show goes away.
    void CloseAllForms()
    {
        for (TfrmUnique *f : manager.AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
    }

    QMainWindow window;
    QMdiArea *area = nullptr;
    TFormManager manager;
    QTemporaryDir shots;
};
