#pragma once
// Pickers of lookup editors: which single-pick list picks for a referenced
// class, the ellipsis button that opens it (Ctrl+Enter), the referenced
// object's card (F4), a new object's card (Shift+F4), and the list with the
// "Создать новый" bar.

#include "UDBEditorLookup.h"
#include "UKCoatedObjectInitializer.h"
#include "UKFormManager.h"
#include "UKList.h"

#include <QMap>
#include <QPointer>

class TfrmCard;
class TfrmList;
class TRegistryItem;
class TRegistryReferenceType;
class TDBEditorLookupPickManager;
class TDBPickerEditorButton;

// Prepares a pick list or a card a picker opened.
class IPickerFormInitializer : public IInterface
{
public:
    virtual void InitializeForm(TfrmUnique *form) = 0;
};
using IPickerFormInitializerPtr = std::shared_ptr<IPickerFormInitializer>;

using TPickerAttachedEvent =
    std::function<void(TDBEditorLookupPickManager *manager, TDBEditorLookup *editor, TDBPickerEditorButton *button)>;

class TDBPickerEditorButton : public TDBEllipsisEditorButtonBase
{
public:
    TDBPickerEditorButton(TDBEditorButtons *c, const QString &pickListRegInfoId = QString());
    ~TDBPickerEditorButton() override;
    QString ClassName() const override { return QStringLiteral("TDBPickerEditorButton"); }

    QString PickListRegInfoId;
    TEditorButtonClickEvent OnClick;
    TCoatedObjectInitializers ObjectInitializers;
    QList<IPickerFormInitializerPtr> ListFormInitializers;
    QList<IPickerFormInitializerPtr> CardFormInitializers;
    // Told after an id picked from the list or of a newly created object was written.
    std::function<void()> OnPicked;

    TDBEditorCustomLookup *LookupEditor() const;
    TfrmList *PickList() const;
    TfrmCard *NewObjectCard() const;

    // Opens the pick list (or brings it to the front).
    void Click() override;
    void HandleKey(QKeyEvent *event, bool &handled) override;
    // The card of the referenced object.
    void OpenObjectCard();
    // A new object's card whose save puts its id into the field.
    void CreateNewObject();
    // Writes a picked id through the editor's write step.
    void SetPickedId(TId id);
    // Closes what the button opened.
    void CloseOpened();

private:
    QString CardFormId() const;

    QPointer<TfrmList> m_list;
    QPointer<QObject> m_watcher;
    QPointer<TfrmCard> m_newCard;
    std::shared_ptr<class TPickListPickupHandler> m_handler;
};

// The standard list with a bar under it: Shift+F4 and "Создать новый".
class TPopupWithAddButton : public TStdLookupPopup
{
    Q_OBJECT
public:
    explicit TPopupWithAddButton(QWidget *parent = nullptr);
    TDBPickerEditorButton *PickerButton() const { return m_button; }
    void SetPickerButton(TDBPickerEditorButton *button) { m_button = button; }
    QWidget *AddBar() const { return m_bar; }

protected:
    int ExtraHeight() const override;
    int MinimumPopupWidth() const override;

private:
    QWidget *m_bar;
    QLabel *m_shortCut;
    QLabel *m_link;
    TDBPickerEditorButton *m_button = nullptr;
};

class TDBEditorLookupPickManager
{
public:
    TDBEditorLookupPickManager();
    ~TDBEditorLookupPickManager();
    TDBEditorLookupPickManager(const TDBEditorLookupPickManager &) = delete;
    TDBEditorLookupPickManager &operator=(const TDBEditorLookupPickManager &) = delete;

    // The lookup editors under the control bound to the source whose field is a reference of the item.
    void AttachPickers(QWidget *control, TDataSource *source, TRegistryItem *item, bool withAddPopup,
                       bool hideDropDownButton, const TPickerAttachedEvent &onAttached = nullptr);
    // True when the referenced class has a single-pick list and a picker was attached.
    bool AttachPicker(TDBEditorLookup *editor, TRegistryReferenceType *type, bool withAddPopup,
                      bool hideDropDownButton, const TPickerAttachedEvent &onAttached = nullptr);
    // Hears the registrations of another form manager too (the process-wide one is heard from the start).
    void Listen(TFormManager &manager);
    // The single-pick list's form id of a table name, empty when none.
    QString PickListOf(const QString &tableName) const { return m_lists.value(tableName.toUpper()); }

private:
    class TDBEditorLookupPickLists;
    QMap<QString, QString> m_lists; // upper-cased table name -> form id
    std::shared_ptr<TDBEditorLookupPickLists> m_listener;
};

// Made on first use, listening to the process-wide form manager.
TDBEditorLookupPickManager &GetDBEditorLookupPickManager();
