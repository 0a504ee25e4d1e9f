/*
 * Binds a line edit to one dataset field and puts buttons at its edge. Dataset events reach the
 * editor through the data link and end in RefreshText, which copies the field into the text.
 * Typing runs TextChanged, which puts the dataset into edit mode and sets m_modified; PostValue
 * writes the text back on Enter, on focus loss or when the dataset asks for it, then refreshes.
 * m_updateCount keeps these steps from setting each other off, and m_editing chooses between the
 * display text and the masked, editable one. Button faces pass the mouse to the editor, which
 * tracks the hot and the pressed button.
 */
#include "UDBEditor.h"

#include "UKStdCtrlDraw.h"

#include "UKAppException.h"
#include "UKApplication.h"
#include "UKGUIUtils.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTimer>

// ---------------------------------------------------------------------------
// TEventDataLink

void TEventDataLink::ActiveChanged()
{
    // A callback that is not set means the event is ignored; the other overrides below follow the
    // same rule.
    if (OnActiveChanged)
        OnActiveChanged();
}

void TEventDataLink::DataSetChanged()
{
    if (OnDataSetChanged)
        OnDataSetChanged();
}

void TEventDataLink::DataSetScrolled(int distance)
{
    if (OnDataSetScrolled)
        OnDataSetScrolled(distance);
}

void TEventDataLink::EditingChanged()
{
    if (OnEditingChanged)
        OnEditingChanged();
}

void TEventDataLink::FocusControl(TField **field)
{
    if (OnFocusControl)
        OnFocusControl(field);
}

void TEventDataLink::LayoutChanged()
{
    if (OnLayoutChanged)
        OnLayoutChanged();
}

void TEventDataLink::RecordChanged(TField *field)
{
    if (OnRecordChanged)
        OnRecordChanged(field);
}

void TEventDataLink::UpdateData()
{
    if (OnUpdateData)
        OnUpdateData();
}

TField *TFieldDataLink::GetField() const
{
    // The field is looked up again at each call, so no pointer outlives a closed or exchanged
    // dataset. Callers must expect null.
    TCoatedDataSet *ds = DataSet();
    if (!ds || !ds->Active() || FieldName.isEmpty())
        return nullptr;
    return ds->FindField(FieldName);
}

void TFieldDataLink::SetRefresh(const std::function<void()> &refresh)
{
    // Overwrites five callbacks and leaves OnEditingChanged, OnFocusControl and OnUpdateData
    // alone. An owner that wants its own handler for one of the five must set it after this call.
    OnActiveChanged = refresh;
    OnDataSetChanged = refresh;
    OnLayoutChanged = refresh;
    OnDataSetScrolled = [refresh](int) { refresh(); };
    // A change of another field is skipped; a null field names none in particular and refreshes
    // too.
    OnRecordChanged = [this, refresh](TField *field) {
        if (!field || field == GetField())
            refresh();
    };
}

// ---------------------------------------------------------------------------
// Button faces

namespace {

// The child widget a button paints on and takes the mouse through.
class TDBEditorButtonFace : public QWidget
{
public:
    TDBEditorButtonFace(TDBEditorButton *button, QWidget *parent)
        : QWidget(parent)
        , m_button(button)
    {
        // The face never takes the focus itself: ButtonMousePress moves it to the editor. Mouse
        // tracking delivers moves with no button held, which the hot state needs.
        setCursor(Qt::ArrowCursor);
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_button->Paint(p, rect());
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_button->Editor()->ButtonMousePress(m_button, e->position().toPoint());
    }
    // Qt sends a double click in place of the second press, so without this every other click of a
    // fast series would be lost.
    void mouseDoubleClickEvent(QMouseEvent *e) override { mousePressEvent(e); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_button->Editor()->ButtonMouseRelease(m_button, e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        m_button->Editor()->ButtonMouseMove(m_button, e->position().toPoint());
    }
    void leaveEvent(QEvent *) override { m_button->Editor()->ButtonMouseLeave(m_button); }

private:
    // Not owned: the button creates this face and deletes it in its destructor.
    TDBEditorButton *m_button;
};

} // namespace

void DrawEditorButtonFace(QPainter &painter, QWidget *widget, const QRect &rect, int state, TButtonGlyph glyph)
{
    TStdCtrlDraw *draw = GetStdCtrlDraw(true);
    switch (glyph) {
    case TButtonGlyph::DropDown:
        draw->DrawComboButton(painter, rect, state, widget);
        break;
    case TButtonGlyph::SpinUp:
        // The number gives the direction: 1 draws the up button, 0 the down button.
        draw->DrawSpinButton(painter, rect, 1, state, widget);
        break;
    case TButtonGlyph::SpinDown:
        draw->DrawSpinButton(painter, rect, 0, state, widget);
        break;
    case TButtonGlyph::Ellipsis:
        draw->DrawEllipsisButton(painter, rect, state, widget);
        break;
    case TButtonGlyph::None:
        draw->DrawButton(painter, rect, state, widget);
        break;
    }
}

// ---------------------------------------------------------------------------
// TDBEditorButton

TDBEditorButton::TDBEditorButton(TDBEditorButtons *collection)
    : m_collection(collection)
{
    // The face is a child of the editor, so the collection must know its editor before a button is
    // made.
    m_face = new TDBEditorButtonFace(this, collection->Editor());
}

TDBEditorButton::~TDBEditorButton()
{
    // Deleting a child also takes it out of its parent's list, so the editor does not delete it
    // again. This holds only while the face still exists, hence the order in ~TDBEditor.
    delete m_face;
}

TDBEditor *TDBEditorButton::Editor() const
{
    return m_collection->Editor();
}

int TDBEditorButton::Index() const
{
    return m_collection->IndexOf(this);
}

void TDBEditorButton::SetCompName(const QString &name)
{
    // Names are unique within one collection, ignoring case. Changing only the case, such as
    // "btnFind" to "BTNFIND", needs no search, and any number of buttons may have an empty name. A
    // clash throws before anything is changed.
    if (name.compare(m_compName, Qt::CaseInsensitive) != 0 || name.isEmpty()) {
        if (!name.isEmpty()) {
            TDBEditorButton *other = m_collection->FindByName(name);
            if (other && other != this)
                throw EDBEditor(Format(KTr("Кнопка с именем \"%s\" уже существует"), {name}));
        }
    }
    m_compName = name;
    m_face->setObjectName(name);
}

void TDBEditorButton::SetVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    // The layout pass shows or hides the face, moves the neighbouring buttons and adjusts the room
    // left for the text.
    Editor()->UpdateLayout();
}

void TDBEditorButton::Repaint()
{
    m_face->update();
}

// ---------------------------------------------------------------------------
// TDBEditorButtons

TDBEditorButtons::TDBEditorButtons(TDBEditor *editor, bool builtIn)
    : m_editor(editor)
    , m_builtIn(builtIn)
{
}

TDBEditorButtons::~TDBEditorButtons() = default;

int TDBEditorButtons::IndexOf(const TDBEditorButton *button) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == button)
            return int(i);
    return -1;
}

TDBEditorButton *TDBEditorButtons::FindByName(const QString &compName) const
{
    for (const auto &b : m_items)
        if (b->CompName().compare(compName, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

void TDBEditorButtons::Adopt(std::unique_ptr<TDBEditorButton> button)
{
    // The collection owns the button from here on. A child made after its parent was shown stays
    // hidden until it is shown explicitly; UpdateLayout then applies the button's own Visible().
    m_items.push_back(std::move(button));
    m_items.back()->Face()->show();
    m_editor->UpdateLayout();
}

void TDBEditorButtons::Remove(TDBEditorButton *button)
{
    const int i = IndexOf(button);
    if (i < 0)
        return;
    // Erasing destroys the button, so the editor must drop its hot and pressed pointers first. A
    // button of another collection has index -1 and never gets this far.
    m_editor->ForgetButton(button);
    m_items.erase(m_items.begin() + i);
    m_editor->UpdateLayout();
}

void TDBEditorButtons::Move(int from, int to)
{
    CheckIndex(from, 0, Count() - 1);
    CheckIndex(to, 0, Count() - 1);
    auto b = std::move(m_items[size_t(from)]);
    // "to" is the place in the finished list: moving 0 to 2 in A, B, C leaves B, C after the
    // erase, and inserting at 2 gives B, C, A.
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(b));
    m_editor->UpdateLayout();
}

int TDBEditorButtons::TotalWidth() const
{
    int w = 0;
    for (const auto &b : m_items)
        w += b->EffectiveWidth();
    return w;
}

TDBEditorButton *TDBEditorButtons::ButtonAtDistance(int distance) const
{
    // The last button is the outermost.
    int edge = 0;
    // Walks inwards from the outer edge. With widths 16 and 20 in list order, distances 0 to 19
    // hit the second button, 20 to 35 the first, and 36 none. Buttons of zero width cannot be hit.
    for (size_t i = m_items.size(); i-- > 0;) {
        const int w = m_items[i]->EffectiveWidth();
        if (w > 0 && distance >= edge && distance < edge + w)
            return m_items[i].get();
        edge += w;
    }
    return nullptr;
}

void TDBEditorButtons::HandleKey(QKeyEvent *event, bool &handled)
{
    // The first button that sets handled ends the search, so list order decides who gets a key
    // that several want. Hidden buttons get none.
    for (size_t i = 0; i < m_items.size() && !handled; ++i)
        if (m_items[i]->Visible())
            m_items[i]->HandleKey(event, handled);
}

// ---------------------------------------------------------------------------
// TDBEditorButtonRegistry

void TDBEditorButtonRegistry::Register(const QString &className, TFactory factory)
{
    for (auto &c : m_classes)
        if (c.first.compare(className, Qt::CaseInsensitive) == 0) {
            // Registering a known name again, in any case, exchanges the factory but keeps the
            // first spelling and place that ClassNames reports.
            c.second = std::move(factory);
            return;
        }
    m_classes.append({className, std::move(factory)});
}

QStringList TDBEditorButtonRegistry::ClassNames() const
{
    QStringList names;
    for (const auto &c : m_classes)
        names << c.first;
    return names;
}

TDBEditorButton *TDBEditorButtonRegistry::CreateButton(TDBEditorButtons *collection, const QString &className) const
{
    for (const auto &c : m_classes)
        if (c.first.compare(className, Qt::CaseInsensitive) == 0) {
            std::unique_ptr<TDBEditorButton> b = c.second(collection);
            // Ownership passes to the collection, so the pointer is taken before the move and the
            // caller must not delete it. The factory has to return a button, as Adopt uses it at
            // once.
            TDBEditorButton *raw = b.get();
            collection->Adopt(std::move(b));
            return raw;
        }
    throw EDBEditor(Format(KTr("Кнопка редактора класса \"%s\" не зарегистрирована"), {className}));
}

TDBEditorButtonRegistry &GetEditorButtonRegistry()
{
    // Built at the first call, so even static initialisers of other files may register their
    // classes.
    static TDBEditorButtonRegistry registry;
    return registry;
}

// ---------------------------------------------------------------------------
// TDBEditor

TDBEditor::TDBEditor(QWidget *parent)
    : QLineEdit(parent)
    , m_builtIn(std::make_unique<TDBEditorButtons>(this, true))
    , m_stored(std::make_unique<TDBEditorButtons>(this, false))
{
    // SetRefresh comes first, because the next assignments replace two of its callbacks: opening,
    // closing or a new layout can change which field is found, and with it the read-only state.
    m_link.SetRefresh([this] { RefreshText(); });
    m_link.OnActiveChanged = [this] {
        UpdateReadOnly();
        RefreshText();
    };
    m_link.OnLayoutChanged = m_link.OnActiveChanged;
    m_link.OnUpdateData = [this] { PostValue(); };
    m_link.OnFocusControl = [this](TField **field) {
        // Clearing *field marks the request as taken, so that another editor on the same field,
        // asked later, does not pull the focus away again. An editor that cannot take the focus
        // leaves the request for others.
        if (*field && *field == GetField() && isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus) {
            *field = nullptr;
            setFocus(Qt::OtherFocusReason);
        }
    };
    // textChanged comes for setText from code as well as for typing; TextChanged tells them apart
    // by m_updateCount.
    connect(this, &QLineEdit::textChanged, this, Guarded([this] { TextChanged(); }));
    UpdateLayout();
}

TDBEditor::~TDBEditor()
{
    // Freeing the faces can still raise events, which must not find a button that is already gone.
    m_hot = m_pressed = nullptr;
    // The faces are children: free the buttons while the editor is whole.
    m_stored.reset();
    m_builtIn.reset();
}

void TDBEditor::SetDataSource(TDataSource *source)
{
    m_link.SetDataSource(source);
    UpdateReadOnly();
    RefreshText();
}

void TDBEditor::SetDataField(const QString &name)
{
    m_link.FieldName = name;
    UpdateReadOnly();
    RefreshText();
}

void TDBEditor::SetReadOnly(bool value)
{
    m_readOnly = value;
    m_link.SetReadOnly(value);
    UpdateReadOnly();
    RefreshText();
}

void TDBEditor::SetAlignment(TDBEditorAlignment value)
{
    m_alignment = value;
    UpdateAlignment();
}

void TDBEditor::SetTextMargins(const TTextMargins &value)
{
    m_margins = value;
    UpdateLayout();
}

TField *TDBEditor::GetField() const
{
    return m_link.GetField();
}

bool TDBEditor::EffectiveReadOnly() const
{
    // The editor, the dataset and the field can each forbid changes; one is enough. Without a
    // field only the first two count.
    if (m_readOnly)
        return true;
    const TCoatedDataSet *ds = m_link.DataSet();
    if (ds && ds->ReadOnly())
        return true;
    const TField *f = GetField();
    return f && f->ReadOnly();
}

void TDBEditor::UpdateReadOnly()
{
    SetEditReadOnly(EffectiveReadOnly());
}

void TDBEditor::SetEditReadOnly(bool value)
{
    QLineEdit::setReadOnly(value);
}

void TDBEditor::UpdateAlignment()
{
    Qt::Alignment a = Qt::AlignLeft;
    // While editing, the text stays at the left whatever the setting. ealDefault follows the
    // field, and falls back to the left when there is none.
    if (!m_editing) {
        switch (m_alignment) {
        case ealDefault:
            if (const TField *f = GetField())
                a = f->Alignment();
            break;
        case ealLeftJustify:
            break;
        case ealRightJustify:
            a = Qt::AlignRight;
            break;
        case ealCenter:
            a = Qt::AlignHCenter;
            break;
        }
    }
    QLineEdit::setAlignment(a | Qt::AlignVCenter);
}

void TDBEditor::FormatValue(const TVariant &value, bool, QString &text)
{
    text = value.IsNullOrEmpty() ? QString() : value.AsString();
}

QString TDBEditor::BlankMaskText() const
{
    if (inputMask().isEmpty())
        return QString();
    // A second line edit with the same mask shows what text() returns when nothing is typed: for
    // "99.99;_" the blanks are left out and "." remains. GetEditValue compares against that to
    // recognise an empty entry.
    QLineEdit probe;
    probe.setInputMask(inputMask());
    return probe.text();
}

void TDBEditor::GetEditValue(TVariant &value)
{
    const QString t = text();
    // Only an untouched mask gives Null here. Without a mask an empty text is handed on as an
    // empty string.
    if (!inputMask().isEmpty() ? t == BlankMaskText() : false)
        value = TVariant::Null();
    else
        value = t;
}

// Hook for descendants, called from TextChanged once refused characters are out. An override may
// change the text and both ends of the selection; it also gets the previous text and whether the
// key was a deleting one.
void TDBEditor::FilterText(QString &, const QString &, bool, int &, int &) {}

void TDBEditor::GetEditMask(QString &mask)
{
    mask.clear();
}

bool TDBEditor::IsValidChar(QChar c) const
{
    const TField *f = GetField();
    return !f || f->IsValidChar(c);
}

void TDBEditor::DoBeforePost(TVariant &value, bool &doPost)
{
    // The handler may replace the value or clear doPost. In the latter case PostValue writes
    // nothing and its refresh puts the field's value back over the typed text.
    if (BeforePost)
        BeforePost(this, value, doPost);
}

void TDBEditor::DoAfterPost(const TVariant &value)
{
    if (AfterPost)
        AfterPost(this, value);
}

void TDBEditor::SetValue(const TVariant &value)
{
    if (EffectiveReadOnly())
        return;
    // Neither the text nor the field changes here. The flag lets the next PostValue run, and that
    // takes its value from GetEditValue; a RefreshText before it overwrites m_value and clears the
    // flag.
    m_value = value;
    m_modified = true;
}

QString TDBEditor::ToQtInputMask(const QString &mask)
{
    if (mask.isEmpty())
        return mask;
    // Fields: the mask itself, whether literals are kept (Qt always keeps them), the blank character.
    const QStringList parts = mask.split(u';');
    // "!99/99/9999;1;_" splits into body, literal flag and blank. The body loses its "!", each "/"
    // becomes RuDateSeparator, and ";_" is put at the end. A missing or empty third field also
    // gives "_".
    const QString body = parts.value(0);
    const QString blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].left(1) : QStringLiteral("_");
    // Characters with a meaning in Qt masks. A literal one needs a backslash, or it would become
    // an input position: a plain "N" must come out as "\N".
    static const QString qtMeta = QStringLiteral("AaNnXx90Dd#HhBb><!;\\[]{}");
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        switch (c.unicode()) {
        case '!':
            break; // leading blanks are trimmed in the original; Qt keeps positions
        case '0':
        case '9':
            out += u'9';
            break;
        case '#':
            out += u'#';
            break;
        case 'L':
            out += u'A';
            break;
        case 'l':
            out += u'a';
            break;
        case 'A':
            out += u'N';
            break;
        case 'a':
            out += u'n';
            break;
        case 'C':
            out += u'X';
            break;
        case 'c':
            out += u'x';
            break;
        case '>':
            if (i + 1 < body.size() && body[i + 1] == u'<') {
                out += u'!';
                ++i;
            } else {
                out += u'>';
            }
            break;
        case '<':
            out += u'<';
            break;
        case '/':
            out += RuDateSeparator;
            break;
        case '\\':
            // The next character is a literal even if it is a mask code; it keeps the backslash
            // only where Qt would read it as a code too. A backslash at the very end is dropped.
            if (i + 1 < body.size()) {
                ++i;
                if (qtMeta.contains(body[i]))
                    out += u'\\';
                out += body[i];
            }
            break;
        default:
            if (qtMeta.contains(c))
                out += u'\\';
            out += c;
        }
    }
    return out + u';' + blank;
}

void TDBEditor::RefreshText()
{
    // The raised count makes a nested refresh return at once and keeps the setText below from
    // counting as typing. It must be lowered on the error path too, or the editor would never
    // refresh or notice typing again.
    if (m_updateCount > 0)
        return;
    ++m_updateCount;
    try {
        QString mask;
        // Only an editor being edited has a mask; otherwise the display text could not be shown
        // freely.
        if (m_editing)
            GetEditMask(mask);
        const QString qtMask = ToQtInputMask(mask);
        if (inputMask() != qtMask)
            setInputMask(qtMask);
        QString t;
        if (TField *f = GetField()) {
            m_value = f->Value();
            FormatValue(m_value, !m_editing, t);
            // The field's own text (registry texts) comes before the editor's.
            if (f->OnGetText)
                f->OnGetText(f, m_value, !m_editing, t);
            if (OnGetText)
                OnGetText(this, m_value, !m_editing, t);
        } else {
            m_value = TVariant::Null();
        }
        setText(t);
        // Read back through text(), because the mask may have reshaped t. FilterText gets this as
        // the previous text at the next change.
        m_lastText = text();
        // The text now equals the field, so anything typed and not posted is gone. Escape relies
        // on this to undo, and PostValue to finish.
        m_modified = false;
        if (m_editing)
            selectAll();
        else
            home(false); // a text wider than the field shows its start
        UpdateAlignment();
        update();
    } catch (...) {
        --m_updateCount;
        throw;
    }
    --m_updateCount;
}

void TDBEditor::TextChanged()
{
    if (m_updateCount > 0)
        return;
    ++m_updateCount;
    try {
        // Going into edit mode can make the dataset send events that end in RefreshText. The
        // raised count blocks them, or the field's old value would replace the character just
        // typed.
        m_link.Edit();
        QString t = text();
        // Only the part before the first line break is kept: "ab", a break and "cd" become "ab",
        // and the selection is pulled back to fit.
        const int cut = t.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        // Without a selection selectionStart() is -1, so both ends take the cursor position.
        int selStart = selectionStart() >= 0 ? selectionStart() : cursorPosition();
        int selEnd = selectionStart() >= 0 ? selectionEnd() : cursorPosition();
        if (cut >= 0) {
            t.truncate(cut);
            selStart = std::min(selStart, int(t.size()));
            selEnd = std::min(selEnd, int(t.size()));
        }
        const bool refused = DropInvalidChars(t, selStart, selEnd);
        const QString before = t;
        FilterText(t, m_lastText, m_deleting, selStart, selEnd);
        // setText puts the cursor at the end and clears the undo history, so it runs only when the
        // text was really altered, and the selection or cursor is then put back.
        if (t != text() || cut >= 0 || refused || t != before) {
            setText(t);
            if (selEnd > selStart)
                setSelection(selStart, selEnd - selStart);
            else
                setCursorPosition(selStart);
        }
        m_modified = true;
        if (OnTextChanged)
            OnTextChanged(this);
        // Stored last, so that the next FilterText compares with the text as corrected.
        m_lastText = text();
    } catch (...) {
        --m_updateCount;
        throw;
    }
    --m_updateCount;
}

bool TDBEditor::DropInvalidChars(QString &text, int &selStart, int &selEnd) const
{
    // Pasted, dropped or composed by an input method: refused as the same keys would be.
    QString kept;
    kept.reserve(text.size());
    int start = selStart, end = selEnd;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 32 || IsValidChar(c)) {
            kept += c;
            continue;
        }
        // Each character dropped before an end of the selection moves that end back by one,
        // measured at the old positions. With letters refused, "1a2b3" and the cursor at 4 become
        // "123" and 2. Control characters are kept here; TextChanged has already cut line breaks.
        if (i < selStart)
            --start;
        if (i < selEnd)
            --end;
    }
    if (kept.size() == text.size())
        return false;
    text = kept;
    selStart = start;
    selEnd = end;
    return true;
}

void TDBEditor::SetTextAsTyped(const QString &t, int selStart, int selLength)
{
    // An unchanged text sends no textChanged, so setting the same text again does not mark the
    // editor as modified. A negative selStart leaves the cursor where setText puts it.
    setText(t); // runs the change step as typing would
    if (selStart >= 0)
        setSelection(selStart, selLength);
}

void TDBEditor::PostValue()
{
    // Enter, focus loss and the dataset's own request can all ask for the same value; after the
    // first success the rest end here.
    if (!m_modified)
        return;
    TField *f = GetField();
    if (!f)
        return;
    TVariant value;
    // Read before Edit touches the dataset: text that cannot be converted throws here, with the
    // field unchanged and m_modified still set for another try.
    GetEditValue(value);
    ++m_updateCount;
    try {
        // As in TextChanged, the raised count keeps events caused by Edit from overwriting the
        // typed text.
        m_link.Edit();
    } catch (...) {
        --m_updateCount;
        throw;
    }
    --m_updateCount;
    bool doPost = true;
    DoBeforePost(value, doPost);
    if (doPost) {
        f->SetValue(value);
        DoAfterPost(value);
    }
    // Shows what the field made of the value and clears m_modified. It also runs when the post was
    // declined, which drops the typed text.
    RefreshText();
}

void TDBEditor::ShowFailureAndStay(std::exception_ptr e)
{
    // Qt cannot refuse the focus change itself: the editor takes the focus back
    // once the change is done, then the error is shown.
    // Until it is told, the window's OK (the click that took the focus) neither saves nor tells it again.
    SetRefusalPending(this, true);
    // The editor may be destroyed before the timer fires or while the message is open, so it is
    // checked at both points.
    QPointer<TDBEditor> self(this);
    QTimer::singleShot(0, this, [self, e] {
        if (!self)
            return;
        // Must be true before setFocus: otherwise focusInEvent would start a new edit, and its
        // RefreshText would replace the refused text with the field's value.
        self->m_editing = true;
        self->setFocus(Qt::OtherFocusReason);
        self->selectAll();
        HandleApplicationException(nullptr, e);
        // The message box gave the focus back to its window; it stays here.
        if (self) {
            SetRefusalPending(self, false);
            self->setFocus(Qt::OtherFocusReason);
            self->selectAll();
        }
    });
}

void TDBEditor::RunKeepingFocus(const std::function<void()> &action)
{
    try {
        action();
    } catch (...) {
        // The error is told here and goes no further, since exceptions must not leave Qt's event
        // handlers. It is caught before setFocus, whose focus events run other code. Callers get
        // no result and have to look at m_modified.
        const std::exception_ptr e = std::current_exception();
        setFocus(Qt::OtherFocusReason);
        selectAll();
        HandleApplicationException(nullptr, e);
    }
}

TDBEditorButtons *TDBEditor::OuterButtons() const
{
    // The two lists change places when a descendant wants the built-in buttons at the edge.
    // Layout, hit testing and key order all ask here and so agree.
    return BuiltInButtonsOutermost() ? m_builtIn.get() : m_stored.get();
}

TDBEditorButtons *TDBEditor::InnerButtons() const
{
    return BuiltInButtonsOutermost() ? m_stored.get() : m_builtIn.get();
}

bool TDBEditor::KeyWantedByButtons(QKeyEvent *event)
{
    bool handled = false;
    if (m_builtIn && m_stored) {
        OuterButtons()->HandleKey(event, handled);
        if (!handled)
            InnerButtons()->HandleKey(event, handled);
    }
    return handled;
}

bool TDBEditor::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Escape undoes typing before the dialog may close.
        if (k->key() == Qt::Key_Escape && m_modified) {
            // Accepting the override makes Qt deliver Escape as an ordinary key press, not as a
            // shortcut, and keyPressEvent then restores the text.
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TDBEditor::keyPressEvent(QKeyEvent *e)
{
    if (KeyWantedByButtons(e)) {
        e->accept();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter with Ctrl, Alt or Meta is not a request to post and goes on to the ordinary key
        // handling.
        if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            break;
        // A dialog's default button comes after the value is written; a refused value keeps the
        // key, as the button would write it again and tell the refusal a second time.
        RunKeepingFocus([this] { PostValue(); });
        // RunKeepingFocus swallows the failure; a flag still set is the sign that the value was
        // not written. An ignored key travels on to the dialog and its default button.
        const bool written = !m_modified;
        bool hasDefault = false;
        for (QPushButton *b : window()->findChildren<QPushButton *>())
            hasDefault = hasDefault || (b->isDefault() && b->isVisible() && b->isEnabled());
        if (written && hasDefault)
            e->ignore();
        else
            e->accept();
        return;
    }
    case Qt::Key_Escape:
        // The first Escape undoes the typing. With nothing left to undo, the next one is ignored
        // and reaches the dialog.
        if (m_modified) {
            RunKeepingFocus([this] { RefreshText(); });
            selectAll();
            e->accept();
        } else {
            e->ignore();
        }
        return;
    default:
        break;
    }
    // Backspace and Delete delete; a typed "." is an ordinary character.
    m_deleting = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
    const QString t = e->text();
    if (!t.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Checked before QLineEdit sees the key, so a refused character never flashes up or puts
        // the dataset into edit mode. Control characters such as that of Backspace pass, line
        // breaks do not, and Ctrl and Alt combinations are not checked.
        for (QChar c : t)
            if (c == u'\r' || c == u'\n' || (c.unicode() >= 32 && !IsValidChar(c))) {
                e->accept();
                return;
            }
    }
    try {
        QLineEdit::keyPressEvent(e);
    } catch (...) {
        HandleApplicationException(nullptr);
    }
}

void TDBEditor::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // Coming back from a popup or another window resumes the open edit with its text and selection
    // as they were.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) {
        if (m_editing)
            return;
    }
    if (!m_editing) {
        // Set before the refresh, which uses it to choose the mask and the editable form of the
        // value.
        m_editing = true;
        try {
            RefreshText();
        } catch (...) {
            HandleApplicationException(nullptr);
        }
    }
    if (AutoSelect)
        selectAll();
}

void TDBEditor::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // A popup or another application window takes the focus for a while: nothing is left.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (!EffectiveReadOnly()) {
        try {
            PostValue();
        } catch (...) {
            // A cancelled dialog drops what it cannot keep.
            if (!IsDialogCancelling(this)) {
                // Returning early keeps m_editing true and skips the refresh, so the refused text
                // is still there to be corrected.
                ShowFailureAndStay(std::current_exception());
                return;
            }
        }
    }
    // Cleared first, so that the refresh takes the mask off and shows the display text.
    m_editing = false;
    try {
        RefreshText();
    } catch (...) {
        HandleApplicationException(nullptr);
    }
}

void TDBEditor::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    UpdateLayout();
}

void TDBEditor::changeEvent(QEvent *e)
{
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::LayoutDirectionChange)
        UpdateLayout();
}

QRect TDBEditor::ButtonRect(const TDBEditorButton *button) const
{
    if (!button || !button->Visible())
        return {};
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const QRect client = rect().adjusted(frame, frame, -frame, -frame);
    TDBEditorButtons *own = button->Collection();
    // Counts the widths lying outside this button. With the client ending at x 100, an outer list
    // 20 wide and inner buttons of 16 and 18, the first has offset 20 + 18 = 38 and starts at 101
    // - 38 - 16 = 47; the second starts at 63. right() is the last pixel inside, hence the + 1.
    int offset = own == InnerButtons() ? OuterButtons()->TotalWidth() : 0;
    for (int i = own->Count() - 1; i > button->Index(); --i)
        offset += own->Item(i)->EffectiveWidth();
    const int w = button->GetWidth();
    if (layoutDirection() == Qt::RightToLeft)
        return QRect(client.left() + offset, client.top(), w, client.height());
    return QRect(client.right() + 1 - offset - w, client.top(), w, client.height());
}

void TDBEditor::UpdateLayout()
{
    // Events can ask for a layout while the destructor is freeing the lists.
    if (!m_builtIn || !m_stored)
        return;
    // The text margin grows by the width of all buttons on the side where they stand, so that the
    // text never runs under them.
    const int total = m_builtIn->TotalWidth() + m_stored->TotalWidth();
    if (layoutDirection() == Qt::RightToLeft)
        setTextMargins(m_margins.Left + total, m_margins.Top, m_margins.Right, m_margins.Bottom);
    else
        setTextMargins(m_margins.Left, m_margins.Top, m_margins.Right + total, m_margins.Bottom);
    for (TDBEditorButtons *c : {m_builtIn.get(), m_stored.get()})
        for (int i = 0; i < c->Count(); ++i) {
            TDBEditorButton *b = c->Item(i);
            b->Face()->setVisible(b->Visible());
            if (b->Visible())
                b->Face()->setGeometry(ButtonRect(b));
            b->Face()->update();
        }
}

TDBEditorButton *TDBEditor::ButtonAt(const QPoint &point) const
{
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const QRect client = rect().adjusted(frame, frame, -frame, -frame);
    if (!client.contains(point))
        return nullptr;
    // Measured inwards from the edge that holds the buttons, as ButtonAtDistance expects. With an
    // outer list 20 wide and the client ending at x 100, x 70 is at distance 30, which is 10
    // within the inner list.
    const int distance = layoutDirection() == Qt::RightToLeft ? point.x() - client.left() : client.right() - point.x();
    const int outerWidth = OuterButtons()->TotalWidth();
    if (distance < outerWidth)
        return OuterButtons()->ButtonAtDistance(distance);
    return InnerButtons()->ButtonAtDistance(distance - outerWidth);
}

void TDBEditor::ButtonMousePress(TDBEditorButton *button, const QPoint &pos)
{
    const bool wasFocused = hasFocus();
    if (!wasFocused) {
        // The focus is taken before the button acts, so that focusInEvent has already switched to
        // the editable text. If the editor cannot get it, the press is dropped and m_pressed stays
        // unset.
        if (focusPolicy() == Qt::NoFocus || !isEnabled())
            return;
        setFocus(Qt::MouseFocusReason);
        if (!hasFocus())
            return;
        selectAll();
    }
    m_pressed = button;
    if (m_hot != button) {
        if (m_hot)
            m_hot->MouseLeave();
        m_hot = button;
        button->MouseEnter();
    }
    RunKeepingFocus([button, pos] { button->MouseDown(pos); });
    button->Repaint();
}

void TDBEditor::ButtonMouseRelease(TDBEditorButton *button, const QPoint &pos)
{
    // Ignores a release whose press was dropped or belonged to another button.
    if (m_pressed != button)
        return;
    // Cleared before MouseUp, so that whatever the button starts there no longer finds it pressed.
    m_pressed = nullptr;
    RunKeepingFocus([button, pos] { button->MouseUp(pos); });
    button->Repaint();
}

void TDBEditor::ButtonMouseMove(TDBEditorButton *button, const QPoint &pos)
{
    // While the mouse button is held, Qt keeps sending moves to the pressed face even from outside
    // it. The button then loses its hot state but stays pressed, and is hot again when the pointer
    // returns.
    const bool inside = button->Face()->rect().contains(pos);
    TDBEditorButton *hot = inside ? button : nullptr;
    if (hot != m_hot) {
        if (m_hot)
            m_hot->MouseLeave();
        m_hot = hot;
        if (hot)
            hot->MouseEnter();
        button->Repaint();
    }
    if (hot)
        hot->MouseMove(pos);
}

void TDBEditor::ButtonMouseLeave(TDBEditorButton *button)
{
    if (m_hot == button) {
        m_hot = nullptr;
        button->MouseLeave();
        button->Repaint();
    }
    // Leaving with the mouse button still down keeps the press, as the release will yet come to
    // this face.
    if (m_pressed == button && !button->Face()->underMouse() && QApplication::mouseButtons() == Qt::NoButton)
        m_pressed = nullptr;
}

void TDBEditor::ForgetButton(TDBEditorButton *button)
{
    // The button is about to be destroyed, so it gets no MouseLeave; the pointers are just
    // dropped.
    if (m_hot == button)
        m_hot = nullptr;
    if (m_pressed == button)
        m_pressed = nullptr;
}

#include "moc_UDBEditor.cpp"
