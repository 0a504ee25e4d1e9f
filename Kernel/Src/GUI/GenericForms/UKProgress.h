#pragma once
// Long work on the main thread under a small modal window with a bar and an
// interrupt button.

#include "UKObject.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class IProgress : public IInterface
{
public:
    virtual void Start(int count, const QString &text) = 0;
    virtual void SetText(const QString &text) = 0;
    // position := position + Delta
    virtual void Step(int delta) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void Finish() = 0;
    // Raises the silent abort once the user has interrupted; repaints when due.
    virtual void CheckInterrupt() = 0;
};
using IProgressPtr = std::shared_ptr<IProgress>;

using TProgressProc = std::function<void(const IProgressPtr &progress)>;

class TfrmProgress : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmProgress(TProgressProc proc, QWidget *parent = nullptr);
    ~TfrmProgress() override;

    QFrame *pnlProgress;
    QLabel *lblStatus;
    QProgressBar *pbStatus;
    QPushButton *btnInterrupt;

    bool Interrupted() const { return m_interrupted; }
    // The exception the procedure ended with, or none.
    std::exception_ptr CapturedException() const { return m_exception; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void btnInterruptClick();

private:
    void FormShow();
    void RunProcedure();

    TProgressProc m_proc;
    bool m_interrupted = false;
    bool m_started = false;
    bool m_running = false;
    std::exception_ptr m_exception;
};

// The IProgress handed to the procedure: it drives the window's bar and label.
class TProgressWindowController : public IProgress
{
public:
    explicit TProgressWindowController(TfrmProgress *window);

    void Start(int count, const QString &text) override;
    void SetText(const QString &text) override;
    void Step(int delta) override;
    void SetPosition(int position) override;
    void Finish() override;
    void CheckInterrupt() override;

    // Shows the position on the bar and lets the window paint and take clicks.
    void Repaint();

    int Position() const { return m_position; }
    int Count() const { return m_count; }

private:
    QPointer<TfrmProgress> m_window;
    std::chrono::steady_clock::time_point m_lastRepaint;
    int m_position = 0;
    double m_scale = 0;
    QString m_text;
    int m_count = 0;
};

// Runs Proc modally under the progress window. Returns when Proc completed,
// re-raises Proc's exception, and raises the silent abort when the user
// interrupted or the window was closed otherwise.
void RunWithProgress(const TProgressProc &proc);
