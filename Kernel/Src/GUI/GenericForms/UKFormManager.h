#pragma once
// Windows that other code opens by name: a unit registers its form under a
// form id; OpenForm makes an instance per key or brings the open one to the
// front; owner and dependent forms close together; listeners hear every
// open and close.

#include "UKBaseForm.h"
#include "UKCoatedObject.h"
#include "UKVariant.h"

#include <QHash>
#include <QList>
#include <QMdiArea>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QMdiSubWindow;
class TFormManager;
class TRegInfo;
class TfrmUnique;

// What a new form knows from its first line on.
struct TFormContext
{
    QString Key;
    TRegInfo *Registration = nullptr;
    TVariantDynArray Params;
    TfrmUnique *OwnerForm = nullptr;
    TFormManager *Manager = nullptr;
};

// Makes a form of a registered class (the class reference of the registration).
using TFormFactory = std::function<TfrmUnique *(const TFormContext &context)>;

template <class T>
TFormFactory FormClassOf()
{
    return [](const TFormContext &context) -> TfrmUnique * { return new T(context); };
}

// The registration of a form class under a form id.
class TRegInfo : public TCoatedObject
{
    K_COATED(TRegInfo, TCoatedObject)
public:
    QString Id; // compared exactly, case too
    TFormFactory FormClass;

    static void Published(TPublisher<TRegInfo> &p) { p.Field("Id", &TRegInfo::Id); }
    // No attribute of a registration is ever Null.
    static void InitAttrInfo(TAttrInfo *info);

    // Stores a copy of this registration in the manager.
    void Register(TFormManager &manager);
    void Register();
    // Copies the published attributes and the form class.
    void AssignTo(TCoatedObject &target) const override;
};

// Hears every open (0) and close (1) of a form.
class IUniqueFormListener : public IInterface
{
public:
    enum
    {
        feOpened = 0,
        feClosed = 1
    };
    virtual void FormEvent(TfrmUnique *form, int event) = 0;
};
using IUniqueFormListenerPtr = std::shared_ptr<IUniqueFormListener>;

// Hears every registration (the manager's stored copy).
class IFormManagerListener : public IInterface
{
public:
    virtual void FormRegistered(TRegInfo *registration) = 0;
};
using IFormManagerListenerPtr = std::shared_ptr<IFormManagerListener>;

class TfrmUnique : public QWidget, public TBaseForm
{
    Q_OBJECT
public:
    explicit TfrmUnique(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmUnique() override;

    QWidget *FormWidget() override { return this; }

    const QString &Key() const { return m_key; }
    TRegInfo *Registration() const { return m_registration; }
    const TVariantDynArray &Params() const { return m_params; }
    // Unassigned outside 0..count-1.
    TVariant GetParam(int index) const;
    int GetParamCount() const { return int(m_params.size()); }
    TfrmUnique *OwnerForm() const { return m_ownerForm; }
    const QList<TfrmUnique *> &Dependents() const { return m_dependents; }
    TFormManager *Manager() const { return m_manager; }

    // Moves the instance under the new key (a card after its new object was saved).
    void SetKey(const QString &newKey);
    // Closes the dependents and then the form without asking anything; the
    // listeners hear no close.
    void ForceClose();
    // Closes the window (its child window of the multiple-document area);
    // false when the close was refused.
    bool CloseForm();
    bool IsForceClosing() const { return m_forceClose; }

    // The child window of the multiple-document area that holds the form, or null.
    QMdiSubWindow *SubWindow() const;
    // 0 normal, 1 minimized, 2 maximized.
    int WindowState() const { return m_windowState; }
    void SetWindowState(int state);
    void ToggleMaximized();

    // False refuses a close (checked after the dependents closed).
    virtual bool CanClose() { return true; }
    // The button Escape presses (its "Закрыть" or "Отмена"); without one Escape closes the window.
    void SetCancelButton(QAbstractButton *button) { m_cancelButton = button; }
    virtual void UpdateCaption() {}
    void UpdateCaptionNow() { UpdateCaption(); }

protected:
    void AfterInitForm() override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Escape that no control of the window took (an editor undoing its typing, an open list
    // closing) leaves the window as its cancel button does, or closes it.
    void keyPressEvent(QKeyEvent *event) override;
    // The widget the window gives the keyboard to when it is shown and nothing of it has it
    // yet: the first field in Tab order that is not a button (else the first Tab stop).
    virtual QWidget *FirstFocusWidget();
    // How much wider the window must be to show what it opens with whole: its title
    // and the boxes showing a chosen text, and tool bars that would hide tools
    // behind their extension button unless the user left the window a width of his own.
    virtual int MissingWidth() const;
    // Centred in the multiple-document area when opened.
    bool m_centerOnOpen = false;

private:
    friend class TFormManager;
    // The close steps; false refuses the close.
    bool HandleClose();
    void LeaveOwner();
    void FollowSubWindowState();
    // Unless the keyboard is in the window already (a button counts as not yet).
    void TakeKeyboard();
    // What MissingWidth names widens the window, as far as the area lets it.
    void WidenForContents();

    QString m_key;
    TRegInfo *m_registration;
    TVariantDynArray m_params;
    TfrmUnique *m_ownerForm;
    QList<TfrmUnique *> m_dependents;
    TFormManager *m_manager;
    int m_windowState = 0;
    QPointer<QAbstractButton> m_cancelButton;
    bool m_forceClose = false;
    bool m_closed = false;
    bool m_shownOnce = false;
};

class TFormManager
{
public:
    TFormManager();
    // Open forms lose their manager first, so those freed later do not call back.
    ~TFormManager();
    TFormManager(const TFormManager &) = delete;
    TFormManager &operator=(const TFormManager &) = delete;

    // Where forms open as child windows; null opens them as windows of their own.
    void SetMdiArea(QMdiArea *area);
    QMdiArea *MdiArea() const { return m_mdiArea; }

    void Register(const TRegInfo &registration);
    // EKernel for an id that is not registered.
    TRegInfo *GetRegInfo(const QString &id) const;
    TRegInfo *FindRegInfo(const QString &id) const;
    int RegInfoCount() const { return int(m_registrations.size()); }
    TRegInfo *RegInfo(int index) const { return m_registrations.at(size_t(index)).get(); }

    // True when no instance of the id was open under the key (a new one was
    // made); ForceNew makes a new instance anyway and reports it as new.
    bool OpenForm(const QString &id, const QString &key = QString(), TfrmUnique *owner = nullptr,
                  TfrmUnique **form = nullptr, const TVariantDynArray &params = {}, bool forceNew = false);
    template <class T>
    bool OpenForm(const QString &id, const QString &key, TfrmUnique *owner, T *&form,
                  const TVariantDynArray &params = {}, bool forceNew = false)
    {
        TfrmUnique *f = nullptr;
        const bool result = OpenForm(id, key, owner, &f, params, forceNew);
        form = dynamic_cast<T *>(f);
        return result;
    }
    QList<TfrmUnique *> FindInstances(const QString &id, const QString &key) const;
    // Every open instance, in id, key and instance order.
    QList<TfrmUnique *> AllInstances() const;
    // Closes every open instance that has no owner form (owners close their own).
    void CloseAll();

    void AddFormListener(const IUniqueFormListenerPtr &listener);
    void RemoveFormListener(const IUniqueFormListenerPtr &listener);
    // Tells the listener of every registration made so far, then of each new one.
    void AddRegistrationListener(const IFormManagerListenerPtr &listener);
    void RemoveRegistrationListener(const IFormManagerListenerPtr &listener);

private:
    friend class TfrmUnique;
    void AddInstance(TfrmUnique *form);
    void RemoveInstance(TfrmUnique *form);
    void MoveInstance(TfrmUnique *form, const QString &oldKey, const QString &newKey);
    // An exception stops the remaining listeners and goes to the application's handler.
    void TellFormListeners(TfrmUnique *form, int event);
    void PlaceForm(TfrmUnique *form);
    void FitIntoArea(QMdiSubWindow *sub) const;

    std::vector<std::unique_ptr<TRegInfo>> m_registrations;
    QHash<QString, TRegInfo *> m_byId;
    // form id -> key -> the form's reference as text -> form
    QMap<QString, QMap<QString, QMap<QString, TfrmUnique *>>> m_instances;
    QMap<QString, IUniqueFormListenerPtr> m_formListeners;
    QList<IFormManagerListenerPtr> m_registrationListeners;
    QPointer<QMdiArea> m_mdiArea;
};

TFormManager &GetFormManager();
