#pragma once
// The base of the data-aware editors: a line edit bound to one field of a
// dataset that shows the display text while it is not focused and the edit
// text while it is, writes the value back on Enter, on leaving and when the
// dataset posts, and carries a row of small buttons inside its frame.

#include "UKCoatedDataSet.h"

#include <QKeyCombination>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TDBEditor;
class TDBEditorButtons;

class EDBEditor : public Exception
{
public:
    using Exception::Exception;
};

// Forwards each notification of a data link to an event, if one is set.
class TEventDataLink : public TDataLink
{
public:
    std::function<void()> OnActiveChanged, OnDataSetChanged, OnEditingChanged, OnLayoutChanged, OnUpdateData;
    std::function<void(int distance)> OnDataSetScrolled;
    std::function<void(TField **field)> OnFocusControl;
    std::function<void(TField *field)> OnRecordChanged;

    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void EditingChanged() override;
    void FocusControl(TField **field) override;
    void LayoutChanged() override;
    void RecordChanged(TField *field) override;
    void UpdateData() override;
};

// A data link to one field by name; every data-aware control refreshes the same way.
class TFieldDataLink : public TEventDataLink
{
public:
    QString FieldName;
    // The field of an active dataset, nil otherwise.
    TField *GetField() const;
    // Refreshes on activation, any change of the dataset, a scroll, a layout change and a change of the field.
    void SetRefresh(const std::function<void()> &refresh);
};

enum TDBEditorAlignment { ealDefault, ealLeftJustify, ealRightJustify, ealCenter };

struct TTextMargins
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// The face state of a button: 0 normal, 1 hot, 2 pressed, 3 disabled.
enum TButtonFaceState { bfsNormal = 0, bfsHot = 1, bfsPressed = 2, bfsDisabled = 3 };

// One embedded button; its face is a child widget of the editor.
class TDBEditorButton
{
public:
    explicit TDBEditorButton(TDBEditorButtons *collection);
    TDBEditorButton(const TDBEditorButton &) = delete;
    TDBEditorButton &operator=(const TDBEditorButton &) = delete;
    virtual ~TDBEditorButton();

    virtual QString ClassName() const = 0;
    TDBEditorButtons *Collection() const { return m_collection; }
    TDBEditor *Editor() const;
    QWidget *Face() const { return m_face; }
    int Index() const;

    const QString &CompName() const { return m_compName; }
    // Unique in its collection regardless of case.
    void SetCompName(const QString &name);
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);

    virtual void MouseDown(const QPoint &) {}
    virtual void MouseUp(const QPoint &) {}
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void MouseMove(const QPoint &) {}
    virtual void Paint(QPainter &painter, const QRect &rect) = 0;
    // A key offered before the editor handles it; set handled to take it.
    virtual void HandleKey(QKeyEvent *, bool &) {}
    virtual int GetWidth() const = 0;
    int EffectiveWidth() const { return m_visible ? GetWidth() : 0; }
    void Repaint();

private:
    TDBEditorButtons *m_collection;
    QWidget *m_face = nullptr;
    QString m_compName;
    bool m_visible = true;
};

class TDBEditorButtons
{
public:
    TDBEditorButtons(TDBEditor *editor, bool builtIn);
    ~TDBEditorButtons();

    TDBEditor *Editor() const { return m_editor; }
    bool BuiltIn() const { return m_builtIn; }
    int Count() const { return int(m_items.size()); }
    TDBEditorButton *Item(int index) const { return m_items.at(size_t(index)).get(); }
    int IndexOf(const TDBEditorButton *button) const;
    TDBEditorButton *FindByName(const QString &compName) const;

    template <class B, class... A>
    B *Add(A &&...args)
    {
        auto b = std::make_unique<B>(this, std::forward<A>(args)...);
        B *raw = b.get();
        Adopt(std::move(b));
        return raw;
    }
    void Adopt(std::unique_ptr<TDBEditorButton> button);
    void Remove(TDBEditorButton *button);
    void Move(int from, int to);
    // Sum of the widths of the visible buttons.
    int TotalWidth() const;
    // The button whose span, counted from this collection's outer edge, holds the distance.
    TDBEditorButton *ButtonAtDistance(int distance) const;
    void HandleKey(QKeyEvent *event, bool &handled);

private:
    TDBEditor *m_editor;
    bool m_builtIn;
    std::vector<std::unique_ptr<TDBEditorButton>> m_items;
};

// Button classes by name, for buttons made from a stored description.
class TDBEditorButtonRegistry
{
public:
    using TFactory = std::function<std::unique_ptr<TDBEditorButton>(TDBEditorButtons *)>;
    template <class B>
    void Register(const QString &className)
    {
        Register(className, [](TDBEditorButtons *c) { return std::unique_ptr<TDBEditorButton>(new B(c)); });
    }
    void Register(const QString &className, TFactory factory);
    QStringList ClassNames() const;
    // A new button of the class registered under the name (case-insensitive) in the collection.
    TDBEditorButton *CreateButton(TDBEditorButtons *collection, const QString &className) const;

private:
    QList<QPair<QString, TFactory>> m_classes;
};
TDBEditorButtonRegistry &GetEditorButtonRegistry();

class TDBEditor : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
public:
    using TGetTextEvent = std::function<void(TDBEditor *sender, const TVariant &value, bool displayText, QString &text)>;
    using TBeforePostEvent = std::function<void(TDBEditor *sender, TVariant &value, bool &doPost)>;
    using TAfterPostEvent = std::function<void(TDBEditor *sender, const TVariant &value)>;

    explicit TDBEditor(QWidget *parent = nullptr);
    ~TDBEditor() override;

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    const QString &DataField() const { return m_link.FieldName; }
    void SetDataField(const QString &name);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    TDBEditorAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TDBEditorAlignment value);
    const TTextMargins &TextMargins() const { return m_margins; }
    void SetTextMargins(const TTextMargins &value);
    bool AutoSelect = true;

    TGetTextEvent OnGetText;
    TBeforePostEvent BeforePost;
    TAfterPostEvent AfterPost;
    std::function<void(TDBEditor *sender)> OnTextChanged;

    TFieldDataLink &DataLink() { return m_link; }
    // The bound field; nil without a data source, a dataset or a field of that name.
    TField *GetField() const;
    const TVariant &Value() const { return m_value; }
    bool Modified() const { return m_modified; }
    bool Editing() const { return m_editing; }
    // The effective read-only state: own flag, a read-only dataset or field.
    bool EffectiveReadOnly() const;

    // Writes the value when it was changed.
    void PostValue();
    // Re-reads the field.
    void RefreshText();

    TDBEditorButtons *BuiltInButtons() const { return m_builtIn.get(); }
    TDBEditorButtons *StoredButtons() const { return m_stored.get(); }
    // The button at a point of the editor, nil when none.
    virtual TDBEditorButton *ButtonAt(const QPoint &point) const;
    QRect ButtonRect(const TDBEditorButton *button) const;
    void UpdateLayout();

    // For buttons: the mouse on a face.
    void ButtonMousePress(TDBEditorButton *button, const QPoint &pos);
    void ButtonMouseRelease(TDBEditorButton *button, const QPoint &pos);
    void ButtonMouseMove(TDBEditorButton *button, const QPoint &pos);
    void ButtonMouseLeave(TDBEditorButton *button);
    void ForgetButton(TDBEditorButton *button);
    TDBEditorButton *HotButton() const { return m_hot; }
    TDBEditorButton *PressedButton() const { return m_pressed; }

    // Runs an action of the user (a button, a key); a failure is shown and the editor keeps the focus.
    void RunKeepingFocus(const std::function<void()> &action);
    // Converts a mask of the class library ("!99:99;1;_") into Qt's ("99:99;_").
    static QString ToQtInputMask(const QString &mask);

protected:
    virtual void FormatValue(const TVariant &value, bool displayText, QString &text);
    virtual void GetEditValue(TVariant &value);
    virtual void FilterText(QString &text, const QString &oldText, bool deleting, int &selStart, int &selEnd);
    virtual void GetEditMask(QString &mask);
    virtual void SetEditReadOnly(bool value);
    virtual bool IsValidChar(QChar c) const;
    virtual void DoBeforePost(TVariant &value, bool &doPost);
    virtual void DoAfterPost(const TVariant &value);
    virtual bool BuiltInButtonsOutermost() const { return true; }
    // For descendants: unless read-only, holds the value and counts as a change.
    void SetValue(const TVariant &value);
    // Shows a text the way typing would (spin steps).
    void SetTextAsTyped(const QString &text, int selStart = -1, int selLength = 0);
    // The text of an empty edit mask, as text() gives it.
    QString BlankMaskText() const;

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

    int m_updateCount = 0;

private:
    void TextChanged();
    // Takes out what IsValidChar refuses, the selection following; true when something went.
    bool DropInvalidChars(QString &text, int &selStart, int &selEnd) const;
    void UpdateReadOnly();
    void UpdateAlignment();
    bool KeyWantedByButtons(QKeyEvent *event);
    TDBEditorButtons *OuterButtons() const;
    TDBEditorButtons *InnerButtons() const;
    void ShowFailureAndStay(std::exception_ptr e);

    TFieldDataLink m_link;
    bool m_readOnly = false;
    TDBEditorAlignment m_alignment = ealDefault;
    TTextMargins m_margins;
    TVariant m_value = TVariant::Null();
    QString m_lastText;
    bool m_modified = false;
    bool m_editing = false;
    bool m_deleting = false;
    TDBEditorButton *m_hot = nullptr;
    TDBEditorButton *m_pressed = nullptr;
    std::unique_ptr<TDBEditorButtons> m_builtIn;
    std::unique_ptr<TDBEditorButtons> m_stored;
};

// Painting of button faces with the application style.
enum class TButtonGlyph { None, DropDown, Ellipsis, SpinUp, SpinDown };
void DrawEditorButtonFace(QPainter &painter, QWidget *widget, const QRect &rect, int state, TButtonGlyph glyph);
