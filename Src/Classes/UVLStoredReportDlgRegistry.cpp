/*
 * Gives report dialogs registered with TStoredReportRegInfo a save button and keeps the ids of
 * such dialogs. At start-up a form listener is added; when a matching dialog opens, it creates a
 * controller, which builds the button and its menu and shows the report named by the dialog's key.
 * From then on the controller's m_id says which stored report is shown, 0 meaning none. Saving,
 * renaming and the caption all work from that id and read the record again from storage.
 */
#include "UVLStoredReportDlgRegistry.h"

#include "UKApplication.h"
#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKReportDlg.h"
#include "UKStorageUtil.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLStoredReport.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <optional>

namespace {
const TCoatedClassRegistrar<TStoredReportRegInfo> UVLStoredReportDlgRegistryRegInfoRegistrar;

// A function-local static exists from its first use, so the order in which files run their
// initializers does not matter.
std::shared_ptr<TStoredReportDlgRegistry> &UVLStoredReportDlgRegistryInstance()
{
    static std::shared_ptr<TStoredReportDlgRegistry> instance;
    return instance;
}

// The text the user gave, or nothing when cancelled.
std::optional<QString> UVLStoredReportAskName(QWidget *parent, const QString &title, const QString &name)
{
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("InputQuery"));
    box.setWindowTitle(title);
    box.setLabelText(KTr("Название:"));
    box.setTextValue(name);
    // The platform's button texts would be English.
    box.setOkButtonText(KTr("OK"));
    box.setCancelButtonText(KTr("Отмена"));
    // The box is as narrow as its field, and its layout fixes its least size: the field
    // takes the width its frame's title wants.
    if (auto *field = box.findChild<QLineEdit *>())
        field->setMinimumWidth(WindowWidthForTitle(&box));
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted empty field gives an empty string, which callers must keep apart from the
    // nullopt of a cancelled box.
    return box.textValue();
}

// The id of the stored report of that name, whatever its case; 0 when none.
TId UVLStoredReportFindByName(const QString &name)
{
    // The typed name is upper-cased by the database and compared with Name_mir, not with Name
    // itself. Only the first matching row is used.
    IQueryPtr q = DefaultStorage()->CreateQuery(
        QStringLiteral("SELECT Id FROM StoredReport WHERE Name_mir = UPPER(:Name)"));
    q->SetParamValueByName(QStringLiteral("Name"), name);
    q->Execute();
    return q->Next() ? q->GetValue(0).AsInt64() : 0;
}

// The constant exists for its initializer, which adds the form listener before any dialog can
// open.
const bool UVLStoredReportDlgRegistryListening = [] {
    GetFormManager().AddFormListener(std::make_shared<TReportWithGraphDlgSaveButton>());
    return true;
}();
} // namespace

void TStoredReportDlgRegistry::FormRegistered(TRegInfo *registration)
{
    // Other kinds of form registration fail the cast and are passed over. The id is copied, so the
    // list does not depend on how long the registration lives.
    if (dynamic_cast<TStoredReportRegInfo *>(registration))
        m_ids << registration->Id;
}

TStoredReportDlgRegistry &GetStoredReportDlgRegistry()
{
    // Created and attached to the form manager on the first call only; later calls return the same
    // object.
    auto &instance = UVLStoredReportDlgRegistryInstance();
    if (!instance) {
        instance = std::make_shared<TStoredReportDlgRegistry>();
        GetFormManager().AddRegistrationListener(instance);
    }
    return *instance;
}

TStoredReportRegInfo *GetStoredReportRegInfo(const QString &formId)
{
    // The cast gives null both for an unknown id and for a form registered in another way, so both
    // end in the same error.
    auto *info = dynamic_cast<TStoredReportRegInfo *>(GetFormManager().GetRegInfo(formId));
    if (!info)
        RaiseKernelErrorFmt(KTr("Формы класса \"%s\" не зарегистрированы."), {formId});
    return info;
}

// ---- the save button

TReportDialogSaveButtonController::TReportDialogSaveButtonController(TfrmReportDlg *dialog)
    : QObject(dialog)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("ReportDialogSaveButtonController"));
    // Sizes are given for 96 dpi and scaled. At 144 dpi the factor is 1.5: the panel is 144 by 48,
    // and the button starts at 12 and is 132 wide, so it ends exactly at the panel's edge.
    const double scale = dialog->logicalDpiX() / 96.0;
    auto *panel = new QWidget(dialog->pnlButtons);
    panel->setObjectName(QStringLiteral("pnlSave"));
    panel->setFixedSize(int(96 * scale), int(32 * scale));
    btnSave = new QToolButton(panel);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setText(KTr("Сохранить"));
    // The button's body emits clicked, while its arrow opens the menu, so plain saving is
    // connected twice below: once for the button and once for miSave.
    btnSave->setPopupMode(QToolButton::MenuButtonPopup);
    btnSave->setGeometry(int(8 * scale), int(4 * scale), int(88 * scale), int(24 * scale));
    pmSave = new QMenu(btnSave);
    pmSave->setObjectName(QStringLiteral("pmSave"));
    miSave = pmSave->addAction(KTr("Сохранить"));
    miSave->setObjectName(QStringLiteral("miSave"));
    pmSave->setDefaultAction(miSave);
    miSaveAs = pmSave->addAction(KTr("Сохранить как..."));
    miSaveAs->setObjectName(QStringLiteral("miSaveAs"));
    miRename = pmSave->addAction(KTr("Переименовать..."));
    miRename->setObjectName(QStringLiteral("miRename"));
    btnSave->setMenu(pmSave);
    // Each action runs inside RunGuarded because loading and saving can raise, and Qt does not
    // support exceptions leaving a slot.
    connect(btnSave, &QToolButton::clicked, this, [this] { RunGuarded(nullptr, [this] { Save(false); }); });
    connect(miSave, &QAction::triggered, this, [this] { RunGuarded(nullptr, [this] { Save(false); }); });
    connect(miSaveAs, &QAction::triggered, this, [this] { RunGuarded(nullptr, [this] { Save(true); }); });
    connect(miRename, &QAction::triggered, this, [this] { RunGuarded(nullptr, [this] { Rename(); }); });
    // Left of the buttons' row, under the bevel.
    QBoxLayout *row = nullptr;
    // Takes the first horizontal layout nested in the panel's layout. Items that are not layouts
    // yield null and are skipped; with no such row the panel goes to the corner.
    if (QLayout *buttons = dialog->pnlButtons->layout())
        for (int i = 0; i < buttons->count() && !row; ++i)
            row = qobject_cast<QHBoxLayout *>(buttons->itemAt(i)->layout());
    if (row)
        row->insertWidget(0, panel);
    else
        panel->move(0, 0);
    // Must stay last, since it ends in UpdateCaption, which uses miRename. A key that is not a
    // number converts to 0 and shows no stored report.
    ShowStoredReport(dialog->Key().isEmpty() ? 0 : dialog->Key().toLongLong());
}

QString TReportDialogSaveButtonController::DialogCaption() const
{
    // The registered caption is preferred because UpdateCaption overwrites the window title;
    // building on that title would nest one report name inside another.
    auto *info = dynamic_cast<TStoredReportRegInfo *>(m_dialog->Registration());
    return info ? info->DialogCaption : m_dialog->windowTitle();
}

void TReportDialogSaveButtonController::ShowStoredReport(TId id)
{
    m_id = id;
    // With 0 the dialog's filter is left as it is and only the caption and the Rename item change.
    if (id != 0) {
        TStoredReport report;
        report.LoadById(id);
        report.LoadFilter(m_dialog->GetFilter());
    }
    UpdateCaption();
}

void TReportDialogSaveButtonController::UpdateCaption()
{
    if (m_id != 0) {
        TStoredReport report;
        report.LoadById(m_id);
        // A report "March" in a dialog captioned "Income" gives "March (Income)". The name is read
        // from storage, so a save or rename must be finished before this runs.
        m_dialog->setWindowTitle(Format(u"%s (%s)", {report.Name, DialogCaption()}));
    } else
        m_dialog->setWindowTitle(DialogCaption());
    miRename->setEnabled(m_id != 0);
}

void TReportDialogSaveButtonController::Save(bool asNew)
{
    // Stays a new record unless one of the branches below loads an existing one; that alone
    // decides whether Save adds or overwrites.
    TStoredReport report;
    QString name;
    if (m_id != 0) {
        TStoredReport shown;
        shown.LoadById(m_id);
        name = shown.Name;
    }
    // Asks for a name when nothing is shown yet or a copy is wanted, offering the shown report's
    // name as a start. A plain save of a shown report asks nothing and keeps its name.
    if (m_id == 0 || asNew) {
        const std::optional<QString> given = UVLStoredReportAskName(m_dialog, KTr("Сохранение отчета"), name);
        if (!given)
            return;
        name = *given;
        if (!name.isEmpty())
            if (const TId existing = UVLStoredReportFindByName(name)) {
                // Answering no abandons the whole save. Answering yes loads the report of that
                // name, so its record is overwritten and no second one is added. Saving a copy
                // under the shown report's own name also comes this way.
                if (!AskYesNo(Format(KTr("Отчет с именем \"%s\" уже существует. Вы хотите перезаписать его?"),
                                     {name}),
                              mikQuestion, false))
                    return;
                report.LoadById(existing);
            }
    } else
        report.LoadById(m_id);
    report.SetAttrValue(QStringLiteral("Name"), name);
    report.SetAttrValue(QStringLiteral("ReportType"), m_dialog->Registration()->Id);
    report.SaveFilter(m_dialog->GetFilter());
    report.Save();
    // Taken after Save, so that a new report's id is known. The dialog then shows the saved
    // report, and its key follows, so both name the same record.
    m_id = report.Id();
    UpdateCaption();
    m_dialog->SetKey(IdToStr(m_id));
}

void TReportDialogSaveButtonController::Rename()
{
    TStoredReport report;
    // Needs a shown report; the menu item is disabled while m_id is 0. Only the name is changed:
    // filter edits made in the dialog since the last save are not written.
    report.LoadById(m_id);
    const std::optional<QString> given = UVLStoredReportAskName(m_dialog, KTr("Переименование отчета"), report.Name);
    if (!given)
        return;
    report.SetAttrValue(QStringLiteral("Name"), *given);
    report.Save();
    UpdateCaption();
}

void TReportWithGraphDlgSaveButton::FormEvent(TfrmUnique *form, int event)
{
    // Other events are ignored, so a controller is made on opening only. A form without a
    // registration fails the cast and is skipped too.
    if (event != feOpened || !dynamic_cast<TStoredReportRegInfo *>(form->Registration()))
        return;
    // The controller passes the dialog to QObject as its parent, which deletes it, so the pointer
    // need not be kept.
    if (auto *dialog = dynamic_cast<TfrmReportDlg *>(form))
        new TReportDialogSaveButtonController(dialog);
}

#include "moc_UVLStoredReportDlgRegistry.cpp"
