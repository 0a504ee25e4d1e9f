/*
 * Lets the user type a date through an input mask or pick it from a drop-down month calendar. The
 * editor turns the field's value into text and the text back into a date or Null, while the base
 * editor does the refreshing, posting and focus work. The button opens one popup, made at first
 * use and kept. A chosen day goes through SelectDate, which enters it as typed text and posts it
 * at once, so typed and chosen dates reach the field by the same path.
 */
#include "UDBDateEdit.h"

#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TDBDateEditPopup::TDBDateEditPopup(TDBDateEdit *editor)
    : QFrame(editor, Qt::Popup)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("DateEditPopup"));
    setFrameShape(QFrame::StyledPanel);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    auto *h = new QHBoxLayout;
    static const char *const names[] = {"btnPrevYear", "btnPrevMonth", "btnNextMonth", "btnNextYear"};
    static const char16_t *const texts[] = {u"«", u"‹", u"›", u"»"};
    // Years and months to move, matched by index with the names, the texts and the editor's
    // CalendarHints.
    static const int steps[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QToolButton(this);
        m_buttons[i]->setObjectName(QString::fromLatin1(names[i]));
        m_buttons[i]->setText(QString::fromUtf16(texts[i]));
        m_buttons[i]->setAutoRaise(true);
        const int years = steps[i][0], months = steps[i][1];
        connect(m_buttons[i], &QToolButton::clicked, this, [this, years, months] { Step(years, months); });
    }
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblMonth"));
    m_caption->setAlignment(Qt::AlignCenter);
    h->addWidget(m_buttons[0]);
    h->addWidget(m_buttons[1]);
    h->addWidget(m_caption, 1);
    h->addWidget(m_buttons[2]);
    h->addWidget(m_buttons[3]);
    v->addLayout(h);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    m_calendar->setNavigationBarVisible(false);
    m_calendar->setLocale(QLocale(QLocale::Russian));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    v->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this] { UpdateCaption(); });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &d) {
        // An open popup holds the mouse and keyboard, so it closes before the value is written and
        // an error may be shown.
        hide();
        m_editor->SelectDate(d);
    });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &d) {
        hide();
        m_editor->SelectDate(d);
    });
}

void TDBDateEditPopup::ShowFor(const QDate &date)
{
    for (int i = 0; i < 4; ++i)
        m_buttons[i]->setToolTip(m_editor->CalendarHints.value(i));
    const QDate d = date.isValid() ? date : QDate::currentDate();
    m_calendar->setSelectedDate(d);
    m_calendar->setCurrentPage(d.year(), d.month());
    // currentPageChanged stays silent when the page is already the right one, so the caption is
    // set here too.
    UpdateCaption();
    adjustSize();
    move(m_editor->mapToGlobal(QPoint(0, m_editor->height())));
    show();
    // TDBEditor ignores a focus loss with the popup reason, so opening the calendar neither posts
    // nor ends the edit.
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void TDBDateEditPopup::Step(int years, int months)
{
    // Counting from the first of the month keeps the day from being clamped, and addMonths carries
    // the year: January 2024 less one month is December 2023.
    const QDate first = QDate(m_calendar->yearShown(), m_calendar->monthShown(), 1).addYears(years).addMonths(months);
    m_calendar->setCurrentPage(first.year(), first.month());
}

void TDBDateEditPopup::UpdateCaption()
{
    m_caption->setText(RuLongMonthName(m_calendar->monthShown()) + u' ' + QString::number(m_calendar->yearShown()));
}

TDBDateEdit::TDBDateEdit(QWidget *parent)
    : TDBEditor(parent)
{
    auto *b = BuiltInButtons()->Add<TDBDropDownEditorButton>();
    b->OnClick = [this](TDBEditorButton *) { DropDown(); };
    // Its text is chosen, not typed: the window shows it whole.
    setProperty("velmoraChosenText", true);
}

void TDBDateEdit::SetBlankChar(QChar value)
{
    m_blankChar = value;
    RefreshText();
}

void TDBDateEdit::GetEditMask(QString &mask)
{
    mask = QStringLiteral("!99/99/9999;1;") + m_blankChar;
}

void TDBDateEdit::FormatValue(const TVariant &value, bool, QString &text)
{
    text = value.IsNullOrEmpty() ? QString() : DateToStr(value.AsDateTime());
}

void TDBDateEdit::GetEditValue(TVariant &value)
{
    QString t = text();
    QString bare = t;
    // Nothing but blanks and separators means no date, which is Null and not a conversion error.
    bare.remove(m_blankChar).remove(u' ').remove(RuDateSeparator);
    if (bare.isEmpty()) {
        value = TVariant::Null();
        return;
    }
    value = StrToDate(t.remove(m_blankChar).remove(u' '));
}

void TDBDateEdit::DropDown()
{
    if (EffectiveReadOnly())
        return;
    if (!m_popup)
        m_popup = new TDBDateEditPopup(this);
    TVariant v;
    QDate d;
    // A half-typed date must not keep the calendar shut: d stays invalid and ShowFor falls back to
    // today.
    try {
        GetEditValue(v);
        if (!v.IsNullOrEmpty())
            d = DateTimeToQDate(v.AsDateTime());
    } catch (const EConvertError &) {
    }
    m_popup->ShowFor(d);
}

void TDBDateEdit::SelectDate(const QDate &date)
{
    RunKeepingFocus([this, date] {
        // The text change marks the editor as modified; without that mark PostValue would return
        // at once.
        QString t;
        FormatValue(DateTimeFromQDate(date), false, t);
        SetTextAsTyped(t);
        PostValue();
    });
}

void InitDateEdit(TDBDateEdit *dateEdit)
{
    dateEdit->SetBlankChar(u'_');
    dateEdit->CalendarHints = {KTr("Предыдущий год"), KTr("Предыдущий месяц"), KTr("Следующий месяц"),
                               KTr("Следующий год")};
}

#include "moc_UDBDateEdit.cpp"
