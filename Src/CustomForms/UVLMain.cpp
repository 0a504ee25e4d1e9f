#include "UVLMain.h"

#include "UKFormManager.h"

#include <QCloseEvent>
#include <QMdiArea>

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Velmora"));
    m_mdiArea->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_mdiArea);
    resize(800, 560);
    GetFormManager().SetMdiArea(m_mdiArea);
}

TfrmMain::~TfrmMain()
{
    if (GetFormManager().MdiArea() == m_mdiArea)
        GetFormManager().SetMdiArea(nullptr);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        emit FirstShown();
    }
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Child windows may refuse (unsaved cards); then the program keeps running.
    GetFormManager().CloseAll();
    if (!GetFormManager().AllInstances().isEmpty()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit Closed();
}
