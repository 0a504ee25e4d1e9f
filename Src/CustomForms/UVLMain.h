#pragma once
// The main window: the multiple-document frame every list, card and report
// opens in through the form manager.

#include "UKBaseForm.h"

#include <QMainWindow>

class QMdiArea;

class TfrmMain : public QMainWindow, public TBaseForm
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    QWidget *FormWidget() override { return this; }
    QMdiArea *MdiArea() const { return m_mdiArea; }

signals:
    // The window was shown for the first time (the start-up's benchmarks and tests wait for it).
    void FirstShown();
    // The window closed (its children agreed): the message loop of the run ends.
    void Closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QMdiArea *m_mdiArea;
    bool m_shown = false;
};
