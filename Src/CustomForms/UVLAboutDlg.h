#pragma once
// The about box: the program's name, version, copyright and addresses, and
// the libraries it is built on with their run-time versions.

#include "UKBaseForm.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;

class TfrmAboutDlg : public QDialog, public TBaseForm
{
    Q_OBJECT
public:
    explicit TfrmAboutDlg(QWidget *parent = nullptr);
    QWidget *FormWidget() override { return this; }

    QTabWidget *pcMain;
    QWidget *tsAbout, *tsComponents;
    QLabel *imgLogo, *lblProductName, *lblLegalCopyright, *lblHomePage, *lblContactEmail;
    QPushButton *btnClose;

    struct TComponent
    {
        QString Name;
        QString Version;
        QString Copyright;
        QString Address;
    };
    // The libraries linked, with the versions they report at run time.
    static QList<TComponent> Components();
};

// Shows the box modally; it is freed when closed.
void ShowAboutDlg(QWidget *parent);
