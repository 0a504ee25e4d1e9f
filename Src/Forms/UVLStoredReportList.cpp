/*
 * Lists stored reports with a filter by report type, and sends both opening and adding to the
 * report dialogs. The stored value of a report type doubles as the id of its dialog form, which is
 * what the menu built in InitForm and OpenCard have in common. The type chosen in the editor
 * reaches the filter object through the data source, and the filter turns it into a query
 * condition and a matching parameter.
 */
#include "UVLStoredReportList.h"

#include "UDBEditorFixedStates.h"
#include "UKApplication.h"
#include "UKCoatedObjectRegistry.h"
#include "UKRegistryBinding.h"
#include "UKRegistryItemDM.h"
#include "UKStorageUtil.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLStoredReport.h"
#include "UVLStoredReportGroup.h"
#include "UVLStoredReportRegistry.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {
const TCoatedClassRegistrar<TStoredReportListFilter> UVLStoredReportListFilterRegistrar;
} // namespace

void TStoredReportListFilter::GetCondition(QString &condition) const
{
    TListFilter::GetCondition(condition);
    // The parameter name must stay the same as in SetParams. Both methods make the same test for
    // emptiness, so the parameter is bound exactly when the condition mentions it.
    if (!ReportType.isEmpty())
        condition = AndConditions(condition, QStringLiteral("ReportType = :FilterReportType"));
}

void TStoredReportListFilter::SetParams(IQuery &query) const
{
    TListFilter::SetParams(query);
    if (!ReportType.isEmpty())
        BindParam(query, QStringLiteral("FilterReportType"), ReportType);
}

TfrmStoredReportList::TfrmStoredReportList(const TFormContext &context, QWidget *parent)
    : TfrmNamedObjectListClassified(context, parent)
{
    setObjectName(QStringLiteral("frmStoredReportList"));
    lblReportType = new QLabel(KTr("Тип отчета:"), pnlFilter);
    lblReportType->setObjectName(QStringLiteral("lblReportType"));
    edReportType = new TDBEditorFixedStates(pnlFilter);
    edReportType->setObjectName(QStringLiteral("edReportType"));
    edReportType->setMinimumWidth(180);
    lblReportType->setBuddy(edReportType);
    if (auto *layout = qobject_cast<QBoxLayout *>(pnlFilter->layout())) {
        layout->addWidget(lblReportType);
        layout->addWidget(edReportType);
    }
    pmAdd = new QMenu(this);
    pmAdd->setObjectName(QStringLiteral("pmAdd"));
    // With MenuButtonPopup the arrow opens the menu by itself, while a click on the button proper
    // triggers aAdd and comes through AddExecute.
    if (auto *button = qobject_cast<QToolButton *>(tbMain->widgetForAction(aAdd))) {
        button->setMenu(pmAdd);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    aCopy->setVisible(false);
    // Cuts the connections made so far from aAdd to this window; otherwise their handlers would
    // run along with the one below.
    disconnect(aAdd, &QAction::triggered, this, nullptr);
    connect(aAdd, &QAction::triggered, this, Guarded([this] {
                AddExecute(qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr);
            }));
}

TfrmStoredReportList::~TfrmStoredReportList()
{
    // The editor is a child widget and is deleted after this destructor body, so it lets go of the
    // data source first.
    edReportType->SetDataSource(nullptr);
}

std::unique_ptr<TListFilter> TfrmStoredReportList::CreateFilter()
{
    return std::make_unique<TStoredReportListFilter>();
}

void TfrmStoredReportList::InitForm()
{
    TfrmNamedObjectListClassified::InitForm();
    edReportType->SetDataSource(dsFilter);
    edReportType->SetDataField(QStringLiteral("ReportType"));
    // This text stands for an empty ReportType, for which the filter adds no condition.
    edReportType->SetNullValue(KTr("(Все)"));
    const TRegistryEnums &types = DataModule<TdmStoredReportRegistry>()->retReportType->Enums;
    for (int i = 0; i < types.Count(); ++i) {
        const auto *type = static_cast<const TRegistryEnum *>(types.GetItem(i));
        QAction *item = pmAdd->addAction(type->DisplayText);
        // Captured by value below, because the action fires long after the loop has ended.
        const QString formId = type->FieldValue();
        connect(item, &QAction::triggered, this, Guarded([this, formId] {
                    TFormManager &manager = Manager() ? *Manager() : GetFormManager();
                    manager.OpenForm(formId);
                }));
    }
}

void TfrmStoredReportList::AfterConstruction()
{
    TfrmNamedObjectListClassified::AfterConstruction();
    InitFixedStatesByEnumType(edReportType, DataModule<TdmStoredReportRegistry>()->retReportType.get());
}

void TfrmStoredReportList::AddExecute(bool fromMenu)
{
    auto *button = qobject_cast<QToolButton *>(tbMain->widgetForAction(aAdd));
    if (fromMenu || !button)
        pmAdd->popup(QCursor::pos());
    else
        button->showMenu();
}

void TfrmStoredReportList::OpenCard(int mode)
{
    if (mode != 1)
        return;
    const TId id = GetCurrentId();
    // Id 0 means there is no current row to open.
    if (id == 0)
        return;
    // The type is read from the stored object itself and not from the row, then serves as the form
    // id.
    TStoredReport report;
    report.LoadById(id);
    TFormManager &manager = Manager() ? *Manager() : GetFormManager();
    manager.OpenForm(report.ReportType, IdToStr(id));
}

namespace {
const bool UVLStoredReportListRegistered = [] {
    TListClassifiedRegInfo reg;
    reg.Id = QStringLiteral("StoredReportList");
    reg.FormClass = FormClassOf<TfrmStoredReportList>();
    reg.ItemClass = TStoredReport::StoredClass();
    reg.GroupClass = TStoredReportGroup::StoredClass();
    reg.GroupCardFormId = QStringLiteral("StoredReportGroupCard");
    reg.OrderBy = QStringLiteral("Name_mir");
    reg.DefaultColumnsOrder = QStringLiteral("Name;ReportType;Parent");
    reg.Register();
    return true;
}();
} // namespace

#include "moc_UVLStoredReportList.cpp"
