/*
 * Edits the settings of a calendar module through editors bound to its data set, plus a column of
 * check boxes made at run time from the calendar class registry. The boxes are not data bound:
 * SubjectTypes is one string of names joined by semicolons, which SubjectTypesChanged spreads over
 * the boxes and SubjectTypeClicked puts together again. TModuleLink reports changes of that field,
 * and m_updating stops the two directions from calling each other. The custom period is kept in
 * two fields, so its editor asks for the days before the choice is posted and shows them in place
 * of the state's caption.
 */
#include "UVLInfoCalendarSettingsFrame.h"

#include "UDBEditorFixedStates.h"
#include "UDBEditors.h"
#include "UKCoatedDataSet.h"
#include "UKDeclension.h"
#include "UKGUIUtils.h"
#include "UKRegistry.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCalendar.h"
#include "UVLInfoCalendarFrame.h"
#include "UVLInfoCalendarPeriodDaysDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <set>

namespace {
// The words of "день" by GetDeclensionIndex.
const QStringList &UVLInfoCalendarSettingsDayWords()
{
    // The order has to match the index from GetDeclensionIndex: 21 takes the first word, 23 the
    // second and 12 the third.
    static const QStringList words{KTr("день"), KTr("дня"), KTr("дней")};
    return words;
}
} // namespace

// Changes of SubjectTypes or of the whole record.
class TfrInfoCalendarSettings::TModuleLink : public TDataLink
{
public:
    explicit TModuleLink(TfrInfoCalendarSettings *frame)
        : m_frame(frame)
    {
    }
    void RecordChanged(TField *field) override
    {
        // A null field means that the record as a whole changed, so the boxes are read again then
        // too.
        if (!field || field->FieldName().compare(QLatin1String("SubjectTypes"), Qt::CaseInsensitive) == 0)
            m_frame->SubjectTypesChanged();
    }
    void ActiveChanged() override { m_frame->SubjectTypesChanged(); }

private:
    TfrInfoCalendarSettings *m_frame;
};

TfrInfoCalendarSettings::TfrInfoCalendarSettings(QWidget *owner)
    : TfrInfoWindowModuleSettings(owner)
{
    setObjectName(QStringLiteral("frInfoCalendarSettings"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edPeriod = new TDBEditorFixedStates(this);
    edPeriod->setObjectName(QStringLiteral("edPeriod"));
    // The state keys are the enum's numbers as text, the form in which the Period field is
    // matched, so renumbering the enum would change what stored settings mean.
    edPeriod->UpdateStates([](TDBEditorStates &states) {
        states.AddState(QString::number(icpDay), KTr("День"));
        states.AddState(QString::number(icpWeek), KTr("Неделя"));
        states.AddState(QString::number(icpMonth), KTr("Месяц"));
        states.AddState(QString::number(icpCustom), KTr("Произвольно..."));
    });
    edPeriod->SetDataSource(dsModule);
    edPeriod->SetDataField(QStringLiteral("Period"));
    edPeriod->OnGetText = [this](TDBEditor *sender, const TVariant &value, bool displayText, QString &text) {
        edPeriodGetText(sender, value, displayText, text);
    };
    edPeriod->BeforePost = [this](TDBEditor *sender, TVariant &value, bool &doPost) {
        edPeriodBeforePost(sender, value, doPost);
    };
    lblPeriod = new QLabel(KTr("Период:"), this);
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    lblPeriod->setBuddy(edPeriod);
    layout->addWidget(lblPeriod, 0, 0);
    layout->addWidget(edPeriod, 0, 1);
    gbSubjectTypes = new QGroupBox(KTr(" Отображаемые напоминания "), this);
    gbSubjectTypes->setObjectName(QStringLiteral("gbSubjectTypes"));
    layout->addWidget(gbSubjectTypes, 1, 0, 1, 2);
    edShowOtherUserReminds = new TDBEditorCheckBox(this);
    edShowOtherUserReminds->setObjectName(QStringLiteral("edShowOtherUserReminds"));
    edShowOtherUserReminds->setText(KTr("Показывать чужие напоминания"));
    edShowOtherUserReminds->SetDataSource(dsModule);
    edShowOtherUserReminds->SetDataField(QStringLiteral("ShowOtherUserReminds"));
    layout->addWidget(edShowOtherUserReminds, 2, 0, 1, 2);
    edShowTime = new TDBEditorCheckBox(this);
    edShowTime->setObjectName(QStringLiteral("edShowTime"));
    edShowTime->setText(KTr("Показывать время"));
    edShowTime->SetDataSource(dsModule);
    edShowTime->SetDataField(QStringLiteral("ShowTime"));
    layout->addWidget(edShowTime, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(4, 1);

    const QList<ICalendarObjectClassPtr> classes = GetCalendarClassesRegistry().GetItems();
    // A box is tied to its class by position: the tag holds the registry index, and
    // SubjectTypesChanged pairs the two lists by the same index. The signal is clicked, which
    // setChecked does not emit, so filling the boxes from the module does not write back to it.
    for (int i = 0; i < classes.size(); ++i) {
        const QString name = classes.at(i)->GetName();
        const TRegistryItem *item = GetRegistry().FindItem(name);
        // A class missing from the registry of items is captioned with its own name.
        auto *box = new QCheckBox(item ? item->ObjectName : name, gbSubjectTypes);
        box->setObjectName(QStringLiteral("cb") + name);
        box->setProperty("tag", i);
        connect(box, &QCheckBox::clicked, this, [this, box] { SubjectTypeClicked(box); });
        m_boxes << box;
    }
    PlaceSubjectTypeBoxes();
    // Made after the boxes, which its notifications go on to update; it gets a data source only in
    // ModuleChanged.
    m_link = std::make_unique<TModuleLink>(this);
}

TfrInfoCalendarSettings::~TfrInfoCalendarSettings()
{
    // The link calls back into the frame, so it and the editors are detached while the frame's
    // members still exist.
    m_link->SetDataSource(nullptr);
    edPeriod->SetDataSource(nullptr);
    edShowOtherUserReminds->SetDataSource(nullptr);
    edShowTime->SetDataSource(nullptr);
}

// The boxes are in no layout and are placed by hand, one step apart. Unscaled, three boxes need 3
// * 24 + 20 = 92 pixels plus the group box's margins, and the minimum height makes the outer
// layout keep that room.
void TfrInfoCalendarSettings::PlaceSubjectTypeBoxes()
{
    const int step = ScaleToScreenDPI(24);
    const int top = ScaleToScreenDPI(20);
    const int left = ScaleToScreenDPI(8);
    const QMargins frame = gbSubjectTypes->contentsMargins();
    gbSubjectTypes->setMinimumHeight(int(m_boxes.size()) * step + top + frame.top() + frame.bottom());
    // May be negative while the group box has no real size yet, hence the lower bound of 1 below.
    const int width = gbSubjectTypes->contentsRect().width() - 2 * left;
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes.at(i)->setGeometry(left, top + i * step, qMax(width, 1), m_boxes.at(i)->sizeHint().height());
}

void TfrInfoCalendarSettings::resizeEvent(QResizeEvent *event)
{
    TfrInfoWindowModuleSettings::resizeEvent(event);
    PlaceSubjectTypeBoxes();
}

void TfrInfoCalendarSettings::ModuleChanged()
{
    TfrInfoWindowModuleSettings::ModuleChanged();
    m_link->SetDataSource(dsModule);
    SubjectTypesChanged();
}

void TfrInfoCalendarSettings::SubjectTypesChanged()
{
    // Null when there is no module or it is of another type; the boxes are then left as they are.
    const auto *module = dynamic_cast<TInfoCalendarModule *>(Module());
    if (!module || m_updating > 0)
        return;
    ++m_updating;
    const QStringList chosen = module->SubjectTypes.split(QLatin1Char(';'));
    const QList<ICalendarObjectClassPtr> classes = GetCalendarClassesRegistry().GetItems();
    for (int i = 0; i < m_boxes.size() && i < classes.size(); ++i)
        m_boxes.at(i)->setChecked(chosen.contains(classes.at(i)->GetName()));
    --m_updating;
}

void TfrInfoCalendarSettings::SubjectTypeClicked(QCheckBox *box)
{
    auto *module = dynamic_cast<TInfoCalendarModule *>(Module());
    if (!module || m_updating > 0)
        return;
    // Setting the field below reaches SubjectTypesChanged through the link, and the counter makes
    // it return at once.
    ++m_updating;
    // The set drops duplicates and sorts: "B;A;B" with C ticked becomes "A;B;C". Skipping empty
    // parts keeps an empty string from leaving a stray separator at the front. Names without a box
    // are carried over unchanged.
    std::set<QString> names;
    for (const QString &name : module->SubjectTypes.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names.insert(name);
    const QString name = GetCalendarClassesRegistry().GetItem(box->property("tag").toInt())->GetName();
    if (box->isChecked())
        names.insert(name);
    else
        names.erase(name);
    const QStringList joined(names.begin(), names.end());
    codModule->Edit();
    codModule->FieldByName(QStringLiteral("SubjectTypes"))->SetValue(joined.join(QLatin1Char(';')));
    --m_updating;
}

QString TfrInfoCalendarSettings::DaysText(qint32 days)
{
    return Format(u"%d %s", {days, UVLInfoCalendarSettingsDayWords().at(GetDeclensionIndex(days))});
}

// Only the custom state is reworded: with PeriodDays 12 the editor reads "12 дней". For the others
// the text passed in stands.
void TfrInfoCalendarSettings::edPeriodGetText(TDBEditor *, const TVariant &value, bool, QString &text)
{
    const auto *module = dynamic_cast<TInfoCalendarModule *>(Module());
    if (module && !value.IsNullOrEmpty() && value.AsInteger() == icpCustom)
        text = DaysText(module->PeriodDays);
}

void TfrInfoCalendarSettings::edPeriodBeforePost(TDBEditor *, TVariant &value, bool &doPost)
{
    auto *module = dynamic_cast<TInfoCalendarModule *>(Module());
    if (!module || value.IsNullOrEmpty() || value.AsInteger() != icpCustom)
        return;
    // The dialog starts from at least one day, as PeriodDays is zero until a custom period has
    // been chosen.
    qint32 days = qMax(module->PeriodDays, 1);
    if (!TfrmInfoCalendarPeriodDaysDlg::Execute(days)) {
        // Leaves both Period and PeriodDays as they were.
        doPost = false;
        return;
    }
    // The length is written before the editor posts Period, so the text made for the new state
    // already has the right number of days.
    codModule->Edit();
    codModule->FieldByName(QStringLiteral("PeriodDays"))->SetValue(days);
}

#include "moc_UVLInfoCalendarSettingsFrame.cpp"
