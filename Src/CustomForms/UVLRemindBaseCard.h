#pragma once
// The reminder cards' base: a card whose shown object is reminder-like (the
// card's own object for event reminders, a payment inside the card's credit
// for credit payments), with its type, due date, "executed" box, remarks,
// label and user, and the actions to remove or restore it and to carry it out.
// Its manager opens at most one card per calendar object.

#include "UDBDateEdit.h"
#include "UDBEditorLookup.h"
#include "UDBMemo.h"
#include "UKCard.h"
#include "UVLCalendarObjectCardManager.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class TEventDataLink;

class TfrmRemindBaseCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmRemindBaseCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmRemindBaseCard() override;

    QFrame *pnlActions;
    QPushButton *btnDelete;
    QPushButton *btnExecute;
    QTabWidget *pcMain;
    QWidget *tsMain;
    QLabel *lblSubjectType;
    QLineEdit *edSubjectType;
    QLabel *lblDate;
    TDBDateEdit *edDate;
    QCheckBox *cbExecuted;
    QWidget *tsAdditional;
    QLabel *lblRemarks;
    TDBMemo *edRemarks;
    QLabel *lblCalendarLabel;
    TDBEditorLookup *edCalendarLabel;
    QLabel *lblUserVL;
    TDBEditorLookup *edUserVL;
    // Over the shown object.
    TCoatedObjDataSet *codRemindObject;
    TDataSource *dsRemindObject;

    TCoatedObject *RemindObject() const { return m_remindObject; }
    // "Удалить" / "Восстановить": asks, flips the deleted attribute, saves and closes.
    void btnDeleteClick();
    // "Выполнить...": runs once the click is over.
    void btnExecuteClick();

protected:
    // Name of the Boolean attribute that removes the object from the calendar.
    virtual QString GetDeletedAttrName() const = 0;
    // Asked before removing (Deleting) or restoring.
    virtual QString GetDeleteQuestion(bool deleting) const = 0;
    virtual TCoatedObject *GetRemindObject() = 0;
    // The object's action, after the card was saved and closed.
    virtual void Execute() = 0;
    virtual QString GetSubjectTypeText() const = 0;
    virtual bool IsExecuted(TCoatedObject *object) const = 0;
    virtual void SetExecuted(TCoatedObject *object, bool value) = 0;

    void AfterConstruction() override;
    void AfterLoad() override;
    void AttachPickers() override;
    // The shown object's data changed.
    virtual void RemindObjectChanged();

    // The "Главная" tab: rows 0 (type) and 2 (date) of the grid are the base's,
    // row 1 and columns 2 to 4 of the date row are free for descendants.
    QGridLayout *MainGrid() const { return m_mainGrid; }
    QVBoxLayout *MainLayout() const { return m_mainLayout; }
    QGridLayout *AdditionalGrid() const { return m_additionalGrid; }

private:
    void ExecuteQueued();
    void cbExecutedClick();

    TCoatedObject *m_remindObject = nullptr;
    std::unique_ptr<TEventDataLink> m_dataLink;
    QGridLayout *m_mainGrid;
    QVBoxLayout *m_mainLayout;
    QGridLayout *m_additionalGrid;
    bool m_settingExecuted = false;
};

// What the manager opens for a calendar object.
struct TRemindCardParams
{
    QString FormId;
    bool ForceNew = false;
    TVariantDynArray Params;
    TId ObjectId = 0;
};

// Opens the card of a calendar object through the form manager, or brings the
// one already open for the same object to the front.
class TRemindBaseCardManager : public ICalendarObjectCardManager
{
public:
    explicit TRemindBaseCardManager(TFormManager &manager);
    ~TRemindBaseCardManager() override;

    void ShowCard(TCalendarObject *object) override;
    virtual TRemindCardParams GetCardParams(TCalendarObject *object) = 0;

    // The packed parameters as texts, then the form id and the object id (empty for 0).
    static QByteArray CardKey(const TRemindCardParams &params);
    // The open card under the key; nil when none.
    TfrmUnique *FindCard(const QByteArray &key) const;
    QByteArray KeyOf(const TfrmUnique *form) const { return m_keys.value(form); }

private:
    TFormManager &m_manager;
    QHash<QByteArray, TfrmUnique *> m_forms;
    QHash<const TfrmUnique *, QByteArray> m_keys;
    // Hears the destruction of the cards it opened.
    QObject m_watcher;
};
