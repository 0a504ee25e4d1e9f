#pragma once
// What every framework form shares: the create hooks, which run after the
// whole object is constructed (never as virtual calls from a constructor).

#include <QWidget>
#include <memory>
#include <utility>

class TBaseForm
{
public:
    virtual ~TBaseForm() = default;

    // Scales the form to the screen, then InitForm, AfterInitForm and
    // AfterConstruction; run once by whoever made the form.
    void RunCreateHooks();
    virtual QWidget *FormWidget() = 0;

protected:
    virtual void InitForm() {}
    virtual void AfterInitForm() {}
    // The form's own set-up after the framework's (the platform's OnCreate).
    virtual void AfterConstruction() {}
};

// Makes a form that is not opened through the form manager (plain dialogs)
// and runs its create hooks; a failing hook frees the form.
template <class T, class... A>
T *CreateForm(A &&...args)
{
    std::unique_ptr<T> form = std::make_unique<T>(std::forward<A>(args)...);
    form->RunCreateHooks();
    return form.release();
}

class QFrame;
class QPushButton;
class QVBoxLayout;

// The client area over a bottom row of OK and Cancel that both dialog bases share.
struct TDialogFrame
{
    QFrame *Client;
    QVBoxLayout *ClientLayout;
    QFrame *Buttons;
    QFrame *Bevel;
    QFrame *OKCancel;
    QPushButton *OK;
    QPushButton *Cancel;
};
TDialogFrame BuildDialogFrame(QWidget *form, const QString &okCancelName, const QString &okName);
