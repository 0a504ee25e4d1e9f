#pragma once
// The generic card: a child-window dialog that edits one stored object. The
// key is the object's id as text (empty for a new object), so the form
// manager finds an open card instead of opening a second one.
#include "UKCoatedDataSet.h"
#include "UKGenericMDIDlg.h"
#include "UKStoredObject.h"
#include <functional>
#include <memory>

class QFrame;
class TRegistryItem;

class TfrmCard : public TfrmGenericMDIDlg
{
    Q_OBJECT
public:
    enum TCardMode : quint8
    {
        cmNew = 0,
        cmSaved = 1,
        cmModified = 2
    };

    explicit TfrmCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCard() override;

    QFrame *pnlCard;
    TCoatedObjDataSet *codCardData;
    TDataSource *dsCardData;

    // The key is IdToStr (id), empty for 0; a card for 0 is always a new instance.
    static bool OpenCard(TFormManager &manager, const QString &formId, TId id, TfrmUnique *owner,
                         TfrmCard **form = nullptr, const TVariantDynArray &params = {}, bool forceNew = false);
    // OpenCard, then Prepare on the card opened. When Prepare fails, a card this call made closes
    // before the failure passes on (a failed action opens nothing); one open before stays.
    static bool OpenPreparedCard(TFormManager &manager, const QString &formId, TId id, TfrmUnique *owner,
                                 const std::function<void(TfrmCard &card)> &prepare, TfrmCard **form = nullptr,
                                 const TVariantDynArray &params = {}, bool forceNew = false);
    // A card for a new object whose handler runs AfterOK once the object was saved.
    static IDialogActionHandlerPtr OpenNewCardWithHandler(TFormManager &manager, const QString &formId,
                                                          TfrmUnique *owner, const TVariantDynArray &params,
                                                          TEventDialogActionHandler::TEvent afterOK,
                                                          TfrmCard **form = nullptr);

    TStoredObject *Object() const { return m_object.get(); }
    int Mode() const { return m_mode; }
    TId GetObjectId() const;
    void SetMode(int mode);
    void UpdateOKCaption();
    void LoadObject();
    // The card's object takes over the writable attributes of the object with this id.
    void CopyFrom(TId id);
    // Asks to save first: in mode 0, or in modes 0 and 2 unless OnlyWhenNew;
    // No ends in the silent abort.
    void RequireSaved(bool onlyWhenNew);
    // What another window filled in for the user (a wizard's answers) is the user's change.
    void MarkUserChanges() { m_touched = true; }

    // Each card names the stored class it edits.
    virtual const TStoredRecordClass *ObjectClass() const = 0;

protected:
    virtual std::unique_ptr<ISpecialConsumer> CreateObjectConsumer();
    virtual void BeforeSave() {}
    virtual void AfterSave() {}
    virtual void BeforeCancel() {}
    virtual void AfterCancel() {}
    virtual void BeforeLoad() {}
    virtual void AfterLoad() {}
    virtual void BeforeCopyFrom(TStoredObject *) {}
    virtual void AfterCopyFrom(TStoredObject *) {}
    virtual void InitNewObject() {}
    // Attributes the card does not save without (a reference of id 0 counts as none).
    virtual QStringList RequiredFields() const { return {}; }
    virtual void StateChanged() {}
    virtual TRegistryItem *GetRegistryItem() const;

    void InitForm() override;
    void AfterInitForm() override;
    void AfterConstruction() override;
    // Where the lookup pickers get attached to the card's editors.
    virtual void AttachPickers();
    void UpdateCaption() override;
    void DoOK() override;
    void DoCancel() override;
    void QueryCloseHook(bool &canClose) override;
    bool IsModified() override { return m_mode != cmSaved; }
    bool HasUserChanges() override { return m_mode == cmModified || (m_mode == cmNew && m_touched); }
    bool ConfirmSaveOnClose() override { return true; }

    QVBoxLayout *CardLayout() const { return m_cardLayout; }

private:
    class TModificationConsumer;
    std::unique_ptr<TStoredObject> CreateObject() const;

    std::unique_ptr<TStoredObject> m_object;
    std::unique_ptr<ISpecialConsumer> m_objectConsumer;
    std::unique_ptr<TModificationConsumer> m_modConsumer;
    QVBoxLayout *m_cardLayout;
    int m_mode = cmNew;
    // The new object's defaults are set: changes from now on are the user's.
    bool m_defaultsSet = false;
    bool m_touched = false;
};
