#pragma once
// Editors of references: the field holds a key, the editor shows the name of
// the referenced record, completes names while the user types and drops a
// list of candidates down in a frameless window that never takes the keyboard
// from the editor.

#include "UDBEditors.h"

#include <QFrame>
#include <QPointer>
#include <QTableView>

class QAbstractItemView;
class TBalloonHint;
class TDBEditorCustomLookup;
class TDropDownForm;
class QLabel;
class QVBoxLayout;

class TDBLookupParams
{
public:
    explicit TDBLookupParams(TDBEditorCustomLookup *editor);
    ~TDBLookupParams();
    TDBLookupParams(const TDBLookupParams &) = delete;
    TDBLookupParams &operator=(const TDBLookupParams &) = delete;
    // Copies all four.
    void Assign(const TDBLookupParams &source);

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    // For completion, navigation and the list; falls back to DataSource.
    TDataSource *EditDataSource() const { return m_editSource; }
    void SetEditDataSource(TDataSource *source) { m_editSource = source; }
    const QString &KeyField() const { return m_keyField; }
    void SetKeyField(const QString &name);
    const QString &LookupField() const { return m_lookupField; }
    void SetLookupField(const QString &name);

    // The dataset of the edit source, else of the main source; nil when none.
    TCoatedDataSet *CompletionDataSet() const;

private:
    TDBEditorCustomLookup *m_editor;
    TEventDataLink m_link;
    QPointer<TDataSource> m_editSource;
    QString m_keyField;
    QString m_lookupField;
};

struct TDropDownOptions
{
    bool AutoDefineRows = true;
    bool ComboBoxStyle = true;
    int DropDownMinWidth = 0;
    int DropDownRows = 12;
    int DropDownWidth = 0;
    bool ShowOnTyping = true;
    // Copies all but ComboBoxStyle.
    void Assign(const TDropDownOptions &source);
};

// The content of a drop-down: a panel that moves onto a drop-down window while shown.
class TDropDownPopup : public QFrame
{
    Q_OBJECT
public:
    using TOnShowDropDown = std::function<void(TDropDownPopup *popup, TDBEditorCustomLookup *editor, int triggerKey)>;
    using TOnProcessLookupMsg = std::function<void(TDropDownPopup *popup, TDBEditorCustomLookup *editor,
                                                   QKeyEvent *event, bool &handled)>;

    explicit TDropDownPopup(QWidget *parent = nullptr);
    ~TDropDownPopup() override;

    TOnShowDropDown OnShowDropDown;
    TOnProcessLookupMsg OnProcessLookupMsg;

    bool IsShown() const { return m_form != nullptr; }
    TDropDownForm *Form() const { return m_form; }
    TDBEditorCustomLookup *Editor() const { return m_editor; }
    const TVariant &ChosenValue() const { return m_value; }
    void SetChosenValue(const TVariant &value) { m_value = value; }
    // The list stands on what the field shows after typing: the entry of Value, the Null entry for Null,
    // and none for Unassigned (typed text that names no entry), so that Enter takes what the field shows.
    void FollowTypedValue(const TVariant &value)
    {
        m_value = value;
        DoFollowTypedValue(value);
    }
    // Enter with no entry current: the list closes without a choice and the editor posts what it shows.
    void CloseAndPostShown();

    void ShowDropDown(TDBEditorCustomLookup *editor, int triggerKey);
    void CloseDropDown(bool accept);
    // A key of the editor while the list is open; handled keys go no further.
    void ProcessLookupMsg(QKeyEvent *event, bool &handled) { DoProcessLookupMsg(event, handled); }
    void ProcessWheel(QWheelEvent *event);

    // Where the window goes: below the editor when it fits there or would not fit above, at the
    // editor's left edge or as far left as keeps it whole on the screen.
    static QPoint PlaceBelowOrAbove(const QRect &editorOnScreen, const QSize &formSize, const QRect &available);

protected:
    // Prepares the content; EAbort cancels the drop-down silently.
    virtual void DoShowDropDown(TDBEditorCustomLookup *editor, int triggerKey);
    virtual void DoProcessLookupMsg(QKeyEvent *event, bool &handled);
    virtual void DoWheel(QWheelEvent *) {}
    virtual void DoFollowTypedValue(const TVariant &) {}
    // Widens the list until every entry of the view's column shows whole, as far as the
    // editor's screen allows: a person tells the entries apart before choosing. An entry
    // still cut tells itself whole in its tooltip.
    void ShowEntriesWhole(QAbstractItemView *view, int column, TDBEditorCustomLookup *editor);

private:
    QPointer<TDropDownForm> m_form;
    TDBEditorCustomLookup *m_editor = nullptr;
    TVariant m_value;
    QWidget *m_ownParent = nullptr;
    bool m_closing = false;
};

// The top-most frameless window that holds a popup while the list is shown.
class TDropDownForm : public QFrame
{
    Q_OBJECT
public:
    explicit TDropDownForm(TDropDownPopup *popup);
    ~TDropDownForm() override;
    TDropDownPopup *Popup() const { return m_popup; }

private:
    TDropDownPopup *m_popup;
};

// The standard list: one column of the lookup field, with the Null entry as its title.
class TStdLookupPopup : public TDropDownPopup
{
    Q_OBJECT
public:
    explicit TStdLookupPopup(QWidget *parent = nullptr);

    QTableView *Grid() const { return m_grid; }
    // The Null entry (the title) counts as the current entry.
    bool TitleSelected() const;
    int CurrentRow() const;
    // Chooses the title or the current row and closes with accept.
    void ChooseCurrent();

protected:
    void DoShowDropDown(TDBEditorCustomLookup *editor, int triggerKey) override;
    void DoProcessLookupMsg(QKeyEvent *event, bool &handled) override;
    void DoWheel(QWheelEvent *event) override;
    void DoFollowTypedValue(const TVariant &value) override;
    // The list's height and width are set; descendants add below it.
    virtual int ExtraHeight() const { return 0; }
    virtual int MinimumPopupWidth() const { return 0; }
    QVBoxLayout *PopupLayout() const { return m_layout; }

private:
    void StepRow(int delta);
    TVariant KeyOfRow(int row) const;
    // Makes Row (or the title) the current entry, highlighted.
    void ShowCurrent(int row);

    QVBoxLayout *m_layout;
    QTableView *m_grid;
    TCoatedDataSet *m_dataSet = nullptr;
    int m_keyColumn = -1;
    int m_lookupColumn = -1;
    bool m_firstShow = true;
    bool m_deleting = false;
    bool m_hasTitle = false;
    bool m_titleSelected = false;
};

// The drop-down button: clicks toggle the list.
class TDBDropDownPopupEditorButton : public TDBDropDownEditorButtonBase
{
public:
    using TDBDropDownEditorButtonBase::TDBDropDownEditorButtonBase;
    QString ClassName() const override { return QStringLiteral("TDBDropDownPopupEditorButton"); }
    void Click() override;
};

class TDBEditorCustomLookup : public TDBEditor
{
    Q_OBJECT
public:
    explicit TDBEditorCustomLookup(QWidget *parent = nullptr);
    ~TDBEditorCustomLookup() override;

    bool AllowDropDownPopup() const { return m_dropDownButton != nullptr; }
    void SetAllowDropDownPopup(bool value);
    int AutoCompleteChars = 0;
    TDropDownPopup *CustomDropDown() const { return m_customDropDown; }
    void SetCustomDropDown(TDropDownPopup *popup) { m_customDropDown = popup; }
    bool DropDownButton() const;
    void SetDropDownButton(bool visible);
    TDBDropDownPopupEditorButton *DropDownButtonObject() const { return m_dropDownButton; }
    TDropDownOptions DropDownOptions;
    bool NavigateArrows = true;
    const QString &NullValue() const { return m_nullValue; }
    void SetNullValue(const QString &value);
    // Only texts of the list are accepted.
    virtual bool LimitToList() const { return true; }

    TDBLookupParams &LookupParamsRef() { return *m_params; }
    TDropDownPopup *OpenPopup() const { return m_openPopup; }
    // Made at its first use: most lookups of a window never drop down.
    TStdLookupPopup *StdPopup() const;
    int LastKey() const { return m_lastKey; }

    // Drops the list down (nothing when one is open or the editor cannot take the focus).
    void DropDown(bool selectAll, int triggerKey);
    // Closes an open list; with accept its chosen value is posted.
    void CloseUp(bool accept);
    // The key of the text's entry, or Unassigned.
    TVariant FindKeyOfText(const QString &text, bool partial, QString *found = nullptr) const;
    // The text was typed since the value was chosen and names no entry: posting refuses it.
    bool TextNamesNoEntry() const { return Modified() && m_typedAway; }
    // The value the field shows: the held one, or Unassigned when the text names no entry.
    TVariant ShownValue() const;
    // Tells the person, above the field, that the text typed names no entry of the list;
    // nil until it first told.
    TBalloonHint *NoEntryHint() const { return m_noEntryHint; }

    TDBEditorButton *ButtonAt(const QPoint &point) const override;

    // For popups.
    void PopupOpened(TDropDownPopup *popup) { m_openPopup = popup; }
    void PopupClosed() { m_openPopup = nullptr; }
    // The chosen value becomes the editor's value and is posted; a failed post puts the old one back.
    void AcceptValue(const TVariant &value);

    // The text of a key through the main source's list dataset.
    QString TextOfKey(const TVariant &value) const;
    void ParamsChanged();

protected:
    void FormatValue(const TVariant &value, bool displayText, QString &text) override;
    void GetEditValue(TVariant &value) override;
    bool IsValidChar(QChar c) const override;
    void FilterText(QString &text, const QString &oldText, bool deleting, int &selStart, int &selEnd) override;
    // Text that names no entry is refused: the field keeps its value and the text reverts.
    void DoBeforePost(TVariant &value, bool &doPost) override;

    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool Navigate(int delta);
    // Holds a chosen value and posts it, whatever text was typed before.
    void PostChosen(const TVariant &value);
    // A refused text: no entry begins so (Beginning) or is so.
    void TellNoEntry(const QString &text, bool beginning);

    std::unique_ptr<TDBLookupParams> m_params;
    QPointer<TDropDownPopup> m_customDropDown;
    mutable TStdLookupPopup *m_stdPopup = nullptr;
    TDBDropDownPopupEditorButton *m_dropDownButton = nullptr;
    QPointer<TDropDownPopup> m_openPopup;
    TBalloonHint *m_noEntryHint = nullptr; // a child of the editor
    // The text refused while the field showed RefusedOver, and the letters typed on after it
    // at RefusedAt, where the caret stays.
    QString m_refused;
    QString m_refusedOver;
    int m_refusedAt = 0;
    QString m_nullValue;
    int m_lastKey = 0;
    bool m_typedAway = false;
};

class TDBEditorLookup : public TDBEditorCustomLookup
{
    Q_OBJECT
public:
    using TDBEditorCustomLookup::TDBEditorCustomLookup;
    TDBLookupParams &LookupParams() { return LookupParamsRef(); }
};

// Reads the rows of a list dataset without moving its cursor.
namespace LookupRows {
int Count(TCoatedDataSet *dataSet); // fetches a lazy collection to its end
TVariant Value(TCoatedDataSet *dataSet, int row, const TField *field);
} // namespace LookupRows
