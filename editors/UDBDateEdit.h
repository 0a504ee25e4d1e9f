#pragma once
// A date editor that may be empty (Null): a masked text with a drop-down
// calendar, prepared for the program by InitDateEdit.

#include "UDBEditors.h"

#include <QFrame>
#include <QStringList>

class QCalendarWidget;
class QLabel;
class QToolButton;

class TDBDateEdit;

// The drop-down calendar: year and month steps around a month page.
class TDBDateEditPopup : public QFrame
{
    Q_OBJECT
public:
    explicit TDBDateEditPopup(TDBDateEdit *editor);
    QCalendarWidget *Calendar() const { return m_calendar; }
    void ShowFor(const QDate &date);

private:
    void Step(int years, int months);
    void UpdateCaption();
    TDBDateEdit *m_editor;
    QCalendarWidget *m_calendar;
    QLabel *m_caption;
    QToolButton *m_buttons[4];
};

class TDBDateEdit : public TDBEditor
{
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget *parent = nullptr);

    QChar BlankChar() const { return m_blankChar; }
    void SetBlankChar(QChar value);
    // Hints of the previous-year, previous-month, next-month and next-year buttons.
    QStringList CalendarHints;

    // Opens the calendar below the editor.
    void DropDown();
    // The calendar's choice: written at once.
    void SelectDate(const QDate &date);
    TDBDateEditPopup *Popup() const { return m_popup; }

protected:
    void FormatValue(const TVariant &value, bool displayText, QString &text) override;
    void GetEditValue(TVariant &value) override;
    void GetEditMask(QString &mask) override;

private:
    QChar m_blankChar = u' ';
    TDBDateEditPopup *m_popup = nullptr;
};

// The program's set-up of a date editor: "_" as the blank, the calendar hints.
void InitDateEdit(TDBDateEdit *dateEdit);
