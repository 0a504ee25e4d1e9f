/*
 * Names a new module of the info window and picks its kind, or renames an existing one. The
 * editors work through a data set on a private TEditingModule, so the settings keep their values
 * while the user types, and a data link renews the description when the kind changes. DoOK checks
 * the values, adds an item to the settings when no module was given, and writes the name last.
 * NewModule and EditModule wrap the dialog for callers and leave by Abort when it is not accepted.
 */
#include "UVLInfoWindowModuleEditDlg.h"

#include "UDBEditorFixedStates.h"
#include "UDBEditors.h"
#include "UKCoatedDataSet.h"
#include "UKException.h"
#include "UKStorageException.h"
#include "UKTranslate.h"
#include "UVLInfoModuleTypeGUI.h"
#include "UVLInfoWindowSettings.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Hands the same pointer back with its own type, so a widget can be made, named and stored in one
// expression.
template <class W>
W *UVLInfoWindowModuleEditDlgNamed(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

TfrmInfoWindowModuleEditDlg::TfrmInfoWindowModuleEditDlg(TInfoWindowSettings *settings, TInfoWindowModule *module,
                                                         QWidget *parent)
    : TfrmGenericDialog(parent)
    , m_settings(settings)
    , m_module(module)
    , m_editing(std::make_unique<TEditingModule>())
{
    setObjectName(QStringLiteral("frmInfoWindowModuleEditDlg"));
    setWindowTitle(KTr("Модуль информационного окна"));
    codModule = UVLInfoWindowModuleEditDlgNamed(new TCoatedObjDataSet(this), "codModule");
    dsModule = UVLInfoWindowModuleEditDlgNamed(new TDataSource(this), "dsModule");
    dsModule->SetDataSet(codModule);

    lblName = UVLInfoWindowModuleEditDlgNamed(new QLabel(KTr("Название:"), pnlClient), "lblName");
    edName = UVLInfoWindowModuleEditDlgNamed(new TDBEditorText(pnlClient), "edName");
    lblModuleType = UVLInfoWindowModuleEditDlgNamed(new QLabel(KTr("Тип модуля:"), pnlClient), "lblModuleType");
    edModuleType = UVLInfoWindowModuleEditDlgNamed(new TDBEditorFixedStates(pnlClient), "edModuleType");
    lblDescription = UVLInfoWindowModuleEditDlgNamed(new QLabel(pnlClient), "lblDescription");
    lblDescription->setWordWrap(true);
    lblDescription->setMinimumHeight(48);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // One state per kind, ordered by caption.
    const QList<std::pair<QString, QString>> kinds = GetInfoModuleTypeGUIRegistry().KindsByCaption();
    // The type name is what the ModuleType field stores; the caption is only what the user reads.
    edModuleType->UpdateStates([&kinds](TDBEditorStates &states) {
        for (const auto &[caption, typeName] : kinds)
            states.AddState(typeName, caption);
    });
    lblName->setBuddy(edName);
    lblModuleType->setBuddy(edModuleType);
    edName->SetDataSource(dsModule);
    edName->SetDataField(QStringLiteral("Name"));
    edModuleType->SetDataSource(dsModule);
    edModuleType->SetDataField(QStringLiteral("ModuleType"));
    auto *grid = new QGridLayout;
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(edName, 0, 1);
    grid->addWidget(lblModuleType, 1, 0);
    grid->addWidget(edModuleType, 1, 1);
    grid->addWidget(lblDescription, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    ClientLayout()->setContentsMargins(8, 8, 8, 8);
    ClientLayout()->addLayout(grid);
    ClientLayout()->addStretch(1);

    // Only a new item is given a ModuleType in DoOK, so for an existing module the kind is
    // read-only and takes no focus.
    if (module) {
        m_editing->Name = module->Name;
        m_editing->ModuleType = module->TypeName();
        edModuleType->SetReadOnly(true);
        edModuleType->setFocusPolicy(Qt::NoFocus);
    }
    codModule->SetObject(m_editing.get());
    codModule->Open();
    m_dataChange.OnRecordChanged = [this](TField *) { ShowDescription(); };
    m_dataChange.OnDataSetChanged = [this] { ShowDescription(); };
    m_dataChange.SetDataSource(dsModule);
    // The data set was opened before the link was attached, so the first description is put up by
    // hand.
    ShowDescription();
    resize(420, 200);
}

TfrmInfoWindowModuleEditDlg::~TfrmInfoWindowModuleEditDlg()
{
    // The data set is a child of the dialog and outlives m_editing, which goes right after this
    // body. The link is cut first, so that closing the data set does not call ShowDescription.
    m_dataChange.SetDataSource(nullptr);
    codModule->Close();
}

void TfrmInfoWindowModuleEditDlg::ShowDescription()
{
    // The registry is asked only once a kind is chosen; a new module starts without one and shows
    // no text.
    const QString type = m_editing->ModuleType;
    lblDescription->setText(type.isEmpty() ? QString()
                                           : GetInfoModuleTypeGUIRegistry().GetModuleGUI(type)->GetDescription());
}

void TfrmInfoWindowModuleEditDlg::DoOK()
{
    // The checks all come before the first write to the settings, so a refused name or kind leaves
    // them as they were.
    TfrmGenericDialog::DoOK();
    const QString name = m_editing->Name.trimmed();
    if (name.isEmpty())
        throw EFieldRequired(QString(), m_editing.get(), QStringLiteral("Name"));
    if (m_editing->ModuleType.isEmpty())
        throw EFieldRequired(QString(), m_editing.get(), QStringLiteral("ModuleType"));
    for (int i = 0; i < m_settings->Modules->LoadedCount(); ++i) {
        // Names are compared without regard to case, the module itself left out: "Rates" may
        // become "rates", but a second module may not be called "rates" beside it.
        const TInfoWindowModule *other = m_settings->Modules->Item(i)->GetModule();
        if (other != m_module && other->Name.compare(name, Qt::CaseInsensitive) == 0)
            RaiseGUIErrorFmt(KTr("Модуль с названием \"%s\" уже существует"), {other->Name});
    }
    if (!m_module) {
        TInfoWindowModuleSettings *item = m_settings->Modules->Add();
        // The kind goes in before GetModule is asked for the module of that kind.
        item->SetAttrValue(QStringLiteral("ModuleType"), m_editing->ModuleType);
        m_module = item->GetModule();
    }
    // Every page's cells follow the rename, not the active page's alone: a
    // module may sit on several pages.
    if (!m_module->Name.isEmpty())
        m_settings->RenameModuleOnPages(m_module->Name, name);
    // Written after the pages were renamed, since they are searched by the old name that this line
    // replaces.
    m_module->SetAttrValue(QStringLiteral("Name"), name);
}

TInfoWindowModule *NewModule(TInfoWindowSettings *settings, QWidget *parent)
{
    std::unique_ptr<TfrmInfoWindowModuleEditDlg> dlg(
        CreateForm<TfrmInfoWindowModuleEditDlg>(settings, nullptr, parent));
    if (dlg->exec() != QDialog::Accepted)
        Abort();
    // The module belongs to the settings' list, not to the dialog, so the pointer stays good when
    // the dialog goes.
    return dlg->Result();
}

void EditModule(TInfoWindowModule *module, TInfoWindowSettings *settings, QWidget *parent)
{
    // The dialog takes a null module as a request for a new one and would add it to the settings.
    KernelAssert(module != nullptr, QStringLiteral("No module to edit"));
    std::unique_ptr<TfrmInfoWindowModuleEditDlg> dlg(CreateForm<TfrmInfoWindowModuleEditDlg>(settings, module, parent));
    if (dlg->exec() != QDialog::Accepted)
        Abort();
}

#include "moc_UVLInfoWindowModuleEditDlg.cpp"
