/*
 * Binds a multi-line text editor to one dataset field through a data link. The link calls Refresh
 * to bring the field's value in and PostValue to take the text back, and leaving the control posts
 * too. Typing puts the dataset into edit state and marks the text as modified; unmodified text is
 * not written. The m_refreshing flag keeps the editor's own updates from being taken for typing.
 */
#include "UDBMemo.h"

#include "UKAppException.h"
#include "UKApplication.h"
#include "UKGUIUtils.h"

#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

TDBMemo::TDBMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Tab goes on to the next control as in every other editor of a card.
    setTabChangesFocus(true);
    m_link.SetRefresh([this] { Refresh(); });
    m_link.OnUpdateData = [this] { PostValue(); };
    m_link.OnFocusControl = [this](TField **f) {
        // Clearing the caller's pointer tells the remaining links that the focus has been taken.
        if (*f && *f == GetField() && isEnabled() && isVisible()) {
            *f = nullptr;
            setFocus(Qt::OtherFocusReason);
        }
    };
    connect(this, &QPlainTextEdit::textChanged, this, Guarded([this] { TextChanged(); }));
}

void TDBMemo::SetDataSource(TDataSource *source)
{
    m_link.SetDataSource(source);
    Refresh();
}

void TDBMemo::SetDataField(const QString &name)
{
    m_link.FieldName = name;
    Refresh();
}

bool TDBMemo::EffectiveReadOnly() const
{
    const TCoatedDataSet *ds = m_link.DataSet();
    if (ds && ds->ReadOnly())
        return true;
    const TField *f = GetField();
    return f && f->ReadOnly();
}

void TDBMemo::Refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    const TField *f = GetField();
    const QString text = f && !f->Value().IsNullOrEmpty() ? f->Value().AsString() : QString();
    // setPlainText resets the cursor and the undo history, so equal text is left alone.
    if (text != toPlainText())
        setPlainText(text);
    setReadOnly(EffectiveReadOnly());
    m_modified = false;
    m_refreshing = false;
}

void TDBMemo::EditKeepingText()
{
    // Entering edit state would refresh from the field and lose what was typed.
    m_refreshing = true;
    try {
        m_link.Edit();
    } catch (...) {
        m_refreshing = false;
        throw;
    }
    m_refreshing = false;
}

void TDBMemo::TextChanged()
{
    if (m_refreshing)
        return;
    EditKeepingText();
    m_modified = true;
}

void TDBMemo::PostValue()
{
    if (!m_modified || EffectiveReadOnly())
        return;
    TField *f = GetField();
    if (!f)
        return;
    // SetValue raises outside edit state, and the dataset may have left it since the last
    // keystroke.
    EditKeepingText();
    const QString text = toPlainText();
    f->SetValue(text.isEmpty() ? TVariant::Null() : TVariant(text));
    Refresh();
}

void TDBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Opening a context menu or switching windows is not leaving the field, so nothing is posted
    // then.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    try {
        PostValue();
    } catch (...) {
        // A cancelled dialog drops what it cannot keep.
        if (IsDialogCancelling(this)) {
            Refresh();
            return;
        }
        // The refused text stays for the user to mend; the message comes once the focus has moved.
        const std::exception_ptr e = std::current_exception();
        QPointer<TDBMemo> self(this);
        // The zero timer lets the current focus change finish before the focus is pulled back.
        QTimer::singleShot(0, this, [self, e] {
            if (!self)
                return;
            self->setFocus(Qt::OtherFocusReason);
            HandleApplicationException(nullptr, e);
        });
    }
}

#include "moc_UDBMemo.cpp"
