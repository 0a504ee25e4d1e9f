#pragma once
// The details area under an operation list: which control shows an
// operation of a class is decided by a registry of displays; one control per
// class is made on first need and reused, and it repaints when the shown
// operation is saved elsewhere.

#include "UKNotifier.h"
#include "UKStoredObject.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class TTransactionDetailsDisplay;

class IDetailsDisplay : public IInterface
{
public:
    // The control that shows operations of its class, owned by the display's panel.
    virtual QWidget *CreateControl(TTransactionDetailsDisplay *display) = 0;
};
using IDetailsDisplayPtr = std::shared_ptr<IDetailsDisplay>;

class TTransactionDisplayRegistry
{
public:
    // A second registration of a class is a programming error (EKernel).
    void Register(const TStoredRecordClass *cls, const IDetailsDisplayPtr &display);
    IDetailsDisplayPtr Find(const TStoredRecordClass *cls) const;
    QList<const TStoredRecordClass *> GetClasses() const { return m_classes; }

private:
    QHash<QString, IDetailsDisplayPtr> m_displays; // by class name
    QList<const TStoredRecordClass *> m_classes;
};

TTransactionDisplayRegistry &GetTransactionDisplayRegistry();

class TTransactionDetailsDisplay
{
public:
    explicit TTransactionDetailsDisplay(QWidget *panel);
    ~TTransactionDetailsDisplay();

    QWidget *Panel() const { return m_panel; }
    // Loaded: the caller's own object of that row, when it holds one of the
    // class; it is shown as it is instead of being read again, until it goes.
    void ShowObject(const TStoredRecordClass *cls, TId id, TStoredObject *loaded = nullptr);
    // The current operation: the caller's object, else loaded on first need;
    // an object deleted meanwhile reads empty.
    TStoredObject *GetObject();
    const TStoredRecordClass *CurrentClass() const { return m_class; }
    TId CurrentId() const { return m_id; }
    // The control of a class, if made.
    QWidget *ControlOf(const TStoredRecordClass *cls) const;
    int ControlCount() const { return int(m_controls.size()); }
    // Grows with every other object GetObject gives.
    int ObjectGeneration() const { return m_generation; }
    // How many objects GetObject has read from the storage.
    int ReadCount() const { return m_reads; }

private:
    // Forgets the caller's object when it is freed.
    class TLoadedWatch : public IConsumer
    {
    public:
        explicit TLoadedWatch(TTransactionDetailsDisplay *display)
            : m_display(display)
        {
        }
        void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) override;

    private:
        TTransactionDetailsDisplay *m_display;
    };

    void ObjectChanged(const TNotification &notification);
    void SetLoaded(TStoredObject *loaded);
    QWidget *FirstVisibleControl() const;

    QPointer<QWidget> m_panel;
    QList<QPointer<QWidget>> m_controls;
    QHash<QString, QPointer<QWidget>> m_byClass;
    const TStoredRecordClass *m_class = nullptr;
    TId m_id = 0;
    std::unique_ptr<TStoredObject> m_object;
    TStoredObject *m_loaded = nullptr; // the caller's, not owned
    TLoadedWatch m_loadedWatch{this};
    QStringList m_tables;
    int m_generation = 0;
    int m_reads = 0;
};
