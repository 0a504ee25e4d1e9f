#pragma once
// The program's main window in small: an MDI area the form manager opens its forms in.
#include "UKFormManager.h"
#include "WindowTestSupport.h"
#include <QMainWindow>
#include <QMdiArea>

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
};
