/*
 * Binds the language list and the two check boxes to the settings node through dsNode, while the
 * five update radio buttons have no data binding and are kept in step by hand. A click goes
 * through PeriodicityClicked into the node's AppUpdatePeriodicity attribute; in the other
 * direction NodeAssigned and TPeriodicityLink both lead to ShowPeriodicity, which checks the
 * matching button. The languages on offer come from a collection the frame owns, so the data set
 * over it has to be closed before that collection goes. SystemNode may return null, and its
 * callers here test for that.
 */
#include "UVLSystemDefaultSettingsFrame.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKApplication.h"
#include "UKTranslate.h"
#include "UVLProxyParamsDlg.h"
#include "UVLSystemDefaultSettings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Checks the button of the periodicity when the node or that field changes.
class TfrSystemDefaultSettings::TPeriodicityLink : public TDataLink
{
public:
    explicit TPeriodicityLink(TfrSystemDefaultSettings *frame)
        : m_frame(frame)
    {
    }
    void RecordChanged(TField *field) override
    {
        // A null field counts as a change of the whole record and refreshes the buttons as well; a
        // change of another field, such as ShowToolBar, is ignored.
        if (!field || field->FieldName().compare(QLatin1String("AppUpdatePeriodicity"), Qt::CaseInsensitive) == 0)
            m_frame->ShowPeriodicity();
    }
    void ActiveChanged() override { m_frame->ShowPeriodicity(); }

private:
    TfrSystemDefaultSettings *m_frame;
};

TfrSystemDefaultSettings::TfrSystemDefaultSettings(QWidget *parent)
    : TfrDefaultSettingsNode(parent)
    , m_languages(std::make_unique<TSystemLanguages>())
{
    setObjectName(QStringLiteral("frSystemDefaultSettings"));
    auto *layout = new QVBoxLayout(this);

    auto *language = new QHBoxLayout();
    lblLanguage = new QLabel(KTr("Раскладка клавиатуры:"), this);
    lblLanguage->setObjectName(QStringLiteral("lblLanguage"));
    // The collection is filled before the data set opens over it, and its count then decides
    // whether the editor is enabled.
    m_languages->Fill(true);
    ccdLanguages = new TCoatedColDataSet(this);
    ccdLanguages->setObjectName(QStringLiteral("ccdLanguages"));
    ccdLanguages->SetCollection(m_languages.get());
    ccdLanguages->Open();
    dsLanguages = new TDataSource(this);
    dsLanguages->setObjectName(QStringLiteral("dsLanguages"));
    dsLanguages->SetDataSet(ccdLanguages);
    edLanguage = new TDBEditorLookup(this);
    edLanguage->setObjectName(QStringLiteral("edLanguage"));
    edLanguage->LookupParams().SetDataSource(dsLanguages);
    edLanguage->LookupParams().SetKeyField(QStringLiteral("Id"));
    edLanguage->LookupParams().SetLookupField(QStringLiteral("Name"));
    edLanguage->SetNullValue(KTr("(По умолчанию)"));
    edLanguage->SetDataSource(dsNode);
    edLanguage->SetDataField(QStringLiteral("Language"));
    // No keyboard layouts to offer on this desktop.
    edLanguage->setEnabled(m_languages->Count() > 0);
    lblLanguage->setBuddy(edLanguage);
    language->addWidget(lblLanguage);
    language->addWidget(edLanguage, 1);
    layout->addLayout(language);

    chShowToolBar = new TDBEditorCheckBox(this);
    chShowToolBar->setObjectName(QStringLiteral("chShowToolBar"));
    chShowToolBar->setText(KTr("Отображать панель инструментов"));
    chShowToolBar->SetDataSource(dsNode);
    chShowToolBar->SetDataField(QStringLiteral("ShowToolBar"));
    chShowWindowPanel = new TDBEditorCheckBox(this);
    chShowWindowPanel->setObjectName(QStringLiteral("chShowWindowPanel"));
    chShowWindowPanel->setText(KTr("Отображать панель окон"));
    chShowWindowPanel->SetDataSource(dsNode);
    chShowWindowPanel->SetDataField(QStringLiteral("ShowWindowPanel"));
    layout->addWidget(chShowToolBar);
    layout->addWidget(chShowWindowPanel);

    gbAppUpdate = new QGroupBox(KTr(" Автоматическая проверка обновлений "), this);
    gbAppUpdate->setObjectName(QStringLiteral("gbAppUpdate"));
    auto *update = new QGridLayout(gbAppUpdate);
    // The periodicity value is also the grid row, so each button needs a value of its own. The
    // handler hangs on clicked, which setChecked does not emit, so showing a stored value does not
    // write it back.
    const auto radio = [&](const QString &name, const QString &caption, int value) {
        auto *rb = new QRadioButton(caption, gbAppUpdate);
        rb->setObjectName(name);
        update->addWidget(rb, value, 0);
        connect(rb, &QRadioButton::clicked, this, Guarded([this, value] { PeriodicityClicked(value); }));
        return rb;
    };
    rbUpdateNever = radio(QStringLiteral("rbUpdateNever"), KTr("Никогда"), aupNever);
    rbUpdateEachLaunch = radio(QStringLiteral("rbUpdateEachLaunch"), KTr("При каждом запуске"), aupEachLaunch);
    rbUpdateDaily = radio(QStringLiteral("rbUpdateDaily"), KTr("Ежедневно"), aupDaily);
    rbUpdateWeekly = radio(QStringLiteral("rbUpdateWeekly"), KTr("Еженедельно"), aupWeekly);
    rbUpdateMonthly = radio(QStringLiteral("rbUpdateMonthly"), KTr("Ежемесячно"), aupMonthly);
    btnProxySettings = new QPushButton(KTr("Настройки..."), gbAppUpdate);
    btnProxySettings->setObjectName(QStringLiteral("btnProxySettings"));
    btnCheckNow = new QPushButton(KTr("Проверить сейчас"), gbAppUpdate);
    btnCheckNow->setObjectName(QStringLiteral("btnCheckNow"));
    update->addWidget(btnProxySettings, 0, 1);
    update->addWidget(btnCheckNow, 1, 1);
    update->setColumnStretch(0, 1);
    layout->addWidget(gbAppUpdate);
    layout->addStretch(1);

    connect(btnProxySettings, &QPushButton::clicked, this, Guarded([this] {
                if (TSystemDefaultSettings *node = SystemNode())
                    EditProxyParams(node->AppUpdateProxyParams.get(), this);
            }));
    // The update-check unit registers the check; until then there is none to run.
    btnCheckNow->setEnabled(bool(UpdateCheckRunner()));
    connect(btnCheckNow, &QPushButton::clicked, this, Guarded([this] {
                // The runner is asked for again at the moment of the click; with an empty runner
                // or no node the click does nothing.
                if (const TUpdateCheckRunner &check = UpdateCheckRunner())
                    if (TSystemDefaultSettings *node = SystemNode())
                        check(node->AppUpdateProxyParams.get(), true);
            }));

    setTabOrder(edLanguage, chShowToolBar);
    setTabOrder(chShowToolBar, chShowWindowPanel);
    setTabOrder(chShowWindowPanel, rbUpdateNever);
    // The link is attached last because its callbacks run ShowPeriodicity, which reads the five
    // radio button pointers; a notification must not arrive before they are set.
    m_link = std::make_unique<TPeriodicityLink>(this);
    m_link->SetDataSource(dsNode);
    resize(420, 300);
}

TfrSystemDefaultSettings::~TfrSystemDefaultSettings()
{
    // The link calls back into the frame, so it goes first, while the buttons and the node access
    // are still usable.
    m_link.reset();
    // The members are destroyed right after this body, but the data set is a child widget's object
    // and lives until the base destructor; closing it here ends its use of m_languages in time.
    ccdLanguages->Close();
}

const TClass *TfrSystemDefaultSettings::NodeClass() const
{
    return TSystemDefaultSettings::StaticClass();
}

QString TfrSystemDefaultSettings::NodeName() const
{
    return TSystemDefaultSettings::GetNodeName();
}

TSystemDefaultSettings *TfrSystemDefaultSettings::SystemNode() const
{
    // The cast is unchecked and relies on the frame being given nodes of the class that NodeClass
    // names; a null node stays null.
    return static_cast<TSystemDefaultSettings *>(Node());
}

QRadioButton *TfrSystemDefaultSettings::PeriodicityButton(int value) const
{
    // The position in the list is the periodicity value, so the order must follow the enumeration:
    // 2 gives rbUpdateDaily, while -1 or 5 gives null.
    const QList<QRadioButton *> buttons{rbUpdateNever, rbUpdateEachLaunch, rbUpdateDaily, rbUpdateWeekly,
                                        rbUpdateMonthly};
    return value >= 0 && value < buttons.size() ? buttons[value] : nullptr;
}

void TfrSystemDefaultSettings::NodeAssigned()
{
    ShowPeriodicity();
}

void TfrSystemDefaultSettings::PeriodicityClicked(int value)
{
    // While ShowPeriodicity is setting the buttons nothing is written, and without a node there is
    // nowhere to write.
    if (m_settingButtons > 0 || !SystemNode())
        return;
    SystemNode()->SetAttrValue(QStringLiteral("AppUpdatePeriodicity"), value);
}

void TfrSystemDefaultSettings::ShowPeriodicity()
{
    const TSystemDefaultSettings *node = SystemNode();
    if (!node)
        return;
    // A counter rather than a flag keeps the block in force when calls nest: an inner call brings
    // it from 2 back to 1, not to zero.
    ++m_settingButtons;
    // A stored value without a button changes nothing, so the button checked earlier stays
    // checked.
    if (QRadioButton *rb = PeriodicityButton(node->AppUpdatePeriodicity))
        rb->setChecked(true);
    --m_settingButtons;
}

namespace {
// The comma expression performs the registration and yields true, which gives the static
// initialiser a value to store.
const bool UVLSystemDefaultSettingsFrameRegistered = (GetDefaultSettingsNodeFrameRegistry().RegisterFrameClass<TfrSystemDefaultSettings>(), true);
} // namespace

#include "moc_UVLSystemDefaultSettingsFrame.cpp"
