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
    void ShowObject(const TStoredRecordClass *cls, TId id);
    // The current operation, loaded on first need; an object deleted meanwhile reads empty.
    TStoredObject *GetObject();
    const TStoredRecordClass *CurrentClass() const { return m_class; }
    TId CurrentId() const { return m_id; }
    // The control of a class, if made.
    QWidget *ControlOf(const TStoredRecordClass *cls) const;
    int ControlCount() const { return int(m_controls.size()); }
    // Grows with every object GetObject loads.
    int ObjectGeneration() const { return m_generation; }

private:
    void ObjectChanged(const TNotification &notification);
    QWidget *FirstVisibleControl() const;

    QPointer<QWidget> m_panel;
    QList<QPointer<QWidget>> m_controls;
    QHash<QString, QPointer<QWidget>> m_byClass;
    const TStoredRecordClass *m_class = nullptr;
    TId m_id = 0;
    std::unique_ptr<TStoredObject> m_object;
    QStringList m_tables;
    int m_generation = 0;
};
