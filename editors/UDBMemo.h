#pragma once
// A data-aware editor of several lines bound to one text field: it writes
// the text back when it is left and when its dataset posts.

#include "UDBEditor.h"

#include <QPlainTextEdit>

class TDBMemo : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TDBMemo(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    const QString &DataField() const { return m_link.FieldName; }
    void SetDataField(const QString &name);
    TField *GetField() const { return m_link.GetField(); }
    bool Modified() const { return m_modified; }
    // The effective read-only state: a read-only dataset or field.
    bool EffectiveReadOnly() const;

    // Writes the text when it was changed; an empty text writes null.
    void PostValue();
    // Re-reads the field.
    void Refresh();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void TextChanged();
    void EditKeepingText();

    TFieldDataLink m_link;
    bool m_refreshing = false;
    bool m_modified = false;
};
