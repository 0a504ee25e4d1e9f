/*
 * Lets the user edit the colours of a chart's series or points in a grid and puts them on the
 * chart when the dialog is accepted. InitForm copies the names and the user-set colours into a
 * collection in memory, which the dataset and the data source show in the grid. ChangeColor and
 * ClearColor touch only that collection; DoOK carries it back to the chart by row position, so the
 * rows must keep the chart's order. A Null colour means automatic all the way through. The
 * settings class at the end stores the grid's layout separately for each chart settings id.
 */
#include "UKGraphColorsDlg.h"

#include "UDBEditors.h"
#include "UKApplication.h"
#include "UKAttrInfo.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDBGrid.h"
#include "UKGraph.h"
#include "UKTranslate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
const TCoatedClassRegistrar<TGraphColor> UKGraphColorsDlgRegGraphColor;
const TCoatedClassRegistrar<TGraphColorsDlgSettings> UKGraphColorsDlgRegColorsSettings;
// The comma expression gives the call a value to initialize a constant with, so the association is
// made during static initialization.
const bool ColorsSettingsAssociated = (AssociateFormSettings<TfrmGraphColorsDlg, TGraphColorsDlgSettings>(), true);
const bool UKGraphColorsDlgRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("GraphColorsDlg");
    info.FormClass = FormClassOf<TfrmGraphColorsDlg>();
    info.Register();
    return true;
}();


bool ChooseColor(QWidget *parent, QColor &color)
{
    // The chooser the editors use, which tests replace.
    TColorChooser chooser = SetColorChooser({});
    // Reading the chooser means swapping an empty one in, so the real one goes back before it is
    // run. With no chooser set the result is false, as if the user had cancelled.
    SetColorChooser(chooser);
    return chooser && chooser(parent, color);
}

} // namespace

TGraphColor::TGraphColor()
{
    // Null has to be set explicitly: the field's 0 is a real colour, black. InitForm writes only
    // user-set colours and relies on this for the other rows.
    SetAttrNull(QStringLiteral("Color"), true);
}

TfrmGraphColorsDlg::TfrmGraphColorsDlg(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
{
    setObjectName(QStringLiteral("GraphColorsDlg"));
    setWindowTitle(KTr("Цвета"));
    m_colors = std::make_unique<TGraphColorCollection>();
    ccdColors = new TCoatedColDataSet(this);
    ccdColors->setObjectName(QStringLiteral("ccdColors"));
    dsColors = new TDataSource(this);
    dsColors->setObjectName(QStringLiteral("dsColors"));
    dsColors->SetDataSet(ccdColors);
    auto *row = new QHBoxLayout;
    ugColors = new TDBGrid(pnlClient);
    ugColors->setObjectName(QStringLiteral("ugColors"));
    ugColors->SetReadOnly(true);
    row->addWidget(ugColors, 1);
    auto *buttons = new QVBoxLayout;
    btnChange = new QPushButton(KTr("Изменить..."), pnlClient);
    btnChange->setObjectName(QStringLiteral("btnChange"));
    btnClear = new QPushButton(KTr("Очистить"), pnlClient);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    buttons->addWidget(btnChange);
    buttons->addWidget(btnClear);
    buttons->addStretch();
    row->addLayout(buttons);
    ClientLayout()->addLayout(row);
    connect(btnChange, &QPushButton::clicked, this, Guarded([this] { ChangeColor(); }));
    connect(btnClear, &QPushButton::clicked, this, Guarded([this] { ClearColor(); }));
    // The column is looked up at the time of the click, because the grid gets its columns only in
    // InitForm.
    connect(ugColors, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        TGridColumn *c = FindGridColumn(ugColors, QStringLiteral("Color"));
        if (c && index.column() == c->Section())
            RunGuarded(nullptr, [this] { ChangeColor(); });
    });
    resize(380, 320);
}

TfrmGraphColorsDlg::~TfrmGraphColorsDlg()
{
    // Grid, source and dataset are child objects and outlive this body, while m_colors is
    // destroyed right after it. They are detached and closed here so that none of them still
    // refers to the collection when it goes.
    ugColors->SetDataSource(nullptr);
    dsColors->SetDataSet(nullptr);
    ccdColors->Close();
}

TfrmGraph *TfrmGraphColorsDlg::GraphForm() const
{
    // Gives nullptr when the owner is not a chart window. InitForm asserts against that, which is
    // why DoOK uses the result unchecked.
    return dynamic_cast<TfrmGraph *>(OwnerForm());
}

void TfrmGraphColorsDlg::InitForm()
{
    TfrmGenericMDIDlg::InitForm();
    TfrmGraph *graphForm = GraphForm();
    KernelAssert(graphForm != nullptr, QStringLiteral("The colours belong to a chart window"));
    TGraphBuilder *builder = graphForm->Builder();
    // By point, each row stands for a point of graph 0; otherwise each row stands for a graph.
    // DoOK makes the same choice and matches rows by index, so the two must be changed together.
    if (graphForm->ByPointMode()) {
        const TGraph *g = builder->GetGraph(0);
        for (int p = 0; p < g->PointCount(); ++p) {
            auto *item = static_cast<TGraphColor *>(m_colors->Add());
            item->SetAttrValue(QStringLiteral("Name"), g->Point(p).Label);
            // An automatic colour stays Null in the row even though the chart draws the point in
            // some colour; copying it would turn it into the user's choice on OK.
            if (!g->IsPointColorAuto(p))
                item->SetAttrValue(QStringLiteral("Color"), qint32(g->GetPointColor(p)));
        }
    } else {
        for (int i = 0; i < builder->GetGraphCount(); ++i) {
            const TGraph *g = builder->GetGraph(i);
            auto *item = static_cast<TGraphColor *>(m_colors->Add());
            item->SetAttrValue(QStringLiteral("Name"), g->Title());
            if (!g->IsAutoColor())
                item->SetAttrValue(QStringLiteral("Color"), qint32(g->Color()));
        }
    }
    // Filling the rows is not the user's editing, so its modified marks are dropped.
    m_colors->ClearModified(true);
    ccdColors->SetCollection(m_colors.get());
    ccdColors->Open();
    ugColors->SetDataSource(dsColors);
    ugColors->SetColumnFields({QStringLiteral("Name"), QStringLiteral("Color")});
    if (TGridColumn *c = FindGridColumn(ugColors, QStringLiteral("Color"))) {
        // The delegate is tied to the column's section, so it can be set only after
        // SetColumnFields. The view does not take ownership of it; its parent, the grid, deletes
        // it.
        ugColors->setItemDelegateForColumn(c->Section(), new TColorSwatchDelegate(ugColors, QMargins(3, 2, 3, 2)));
        c->SetTitleCaption(KTr("Цвет"));
        c->SetWidth(70);
    }
    if (TGridColumn *c = FindGridColumn(ugColors, QStringLiteral("Name"))) {
        c->SetTitleCaption(KTr("Название"));
        c->SetWidth(220);
    }
}

void TfrmGraphColorsDlg::ChangeColor()
{
    auto *item = static_cast<TGraphColor *>(ccdColors->CurrentObject());
    if (m_colors->LoadedCount() == 0 || !item)
        return;
    // The chooser starts from black for an automatic row. If it is cancelled nothing is written,
    // and the row stays automatic.
    QColor color = item->IsAttrNull(QStringLiteral("Color")) ? QColor(Qt::black) : ColorFromBGR(item->Color);
    if (ChooseColor(this, color))
        item->SetAttrValue(QStringLiteral("Color"), ColorToBGR(color));
}

void TfrmGraphColorsDlg::ClearColor()
{
    // Null and not 0, since 0 would make the row black.
    if (auto *item = static_cast<TGraphColor *>(ccdColors->CurrentObject()))
        item->SetAttrValue(QStringLiteral("Color"), TVariant::Null());
}

void TfrmGraphColorsDlg::DoOK()
{
    TfrmGenericMDIDlg::DoOK();
    TfrmGraph *graphForm = GraphForm();
    TGraphBuilder *builder = graphForm->Builder();
    QList<TColor> used;
    // The user's colours are gathered from all the rows before any is assigned, so the palette
    // knows even those that stand further down.
    for (int i = 0; i < m_colors->LoadedCount(); ++i)
        if (!m_colors->Item(i)->IsAttrNull(QStringLiteral("Color")))
            used.append(TColor(m_colors->Item(i)->Color));
    const TGraphColors palette(used);
    // Counts only the rows that take a palette colour. With three series without default colours
    // and the second set to red, the first gets GetColor(0) and the third GetColor(1).
    int next = 0;
    // Each path from here must reach EndUpdate, so an early return between the two would leave the
    // update open.
    builder->BeginUpdate();
    if (graphForm->ByPointMode()) {
        TGraph *g = builder->GetGraph(0);
        // Stops at the shorter of the two lists: a point with no row keeps the colour it has.
        for (int p = 0; p < g->PointCount() && p < m_colors->LoadedCount(); ++p) {
            const TGraphColor *item = m_colors->Item(p);
            if (!item->IsAttrNull(QStringLiteral("Color")))
                g->SetPointColor(p, TColor(item->Color));
            else
                g->SetAutoPointColor(p, palette.GetColor(next++));
        }
    } else {
        for (int i = 0; i < builder->GetGraphCount() && i < m_colors->LoadedCount(); ++i) {
            TGraph *g = builder->GetGraph(i);
            const TGraphColor *item = m_colors->Item(i);
            // The user's colour comes first, then the graph's own default, then the palette. A
            // graph that takes its default does not use up a palette number.
            if (!item->IsAttrNull(QStringLiteral("Color")))
                g->SetColor(TColor(item->Color));
            else if (g->DefaultColor() != clGraphNone)
                g->SetAutoColor(g->DefaultColor());
            else
                g->SetAutoColor(palette.GetColor(next++));
        }
    }
    builder->EndUpdate();
}

// ---------------------------------------------------------------------------

void TGraphColorsDlgSettings::GetSettingsKey(QString &key) const
{
    TUniqueFormSizePosSettings::GetSettingsKey(key);
    auto *dialog = dynamic_cast<TfrmGraphColorsDlg *>(Form());
    // A base key "K" and a chart id "Sales" give "K (Sales)". Without a dialog or a chart window
    // the base key stays as it is.
    if (dialog && dialog->GraphForm())
        key = QStringLiteral("%1 (%2)").arg(key, dialog->GraphForm()->SettingsId());
}

void TGraphColorsDlgSettings::ApplyToForm()
{
    TUniqueFormSizePosSettings::ApplyToForm();
    // When nothing was found in the store, Colors holds only its initial state, which must not
    // replace the layout the grid already has.
    if (auto *dialog = dynamic_cast<TfrmGraphColorsDlg *>(Form()); dialog && Found())
        Colors->ApplyToGrid(dialog->ugColors);
}

void TGraphColorsDlgSettings::ReadFromForm()
{
    TUniqueFormSizePosSettings::ReadFromForm();
    if (auto *dialog = dynamic_cast<TfrmGraphColorsDlg *>(Form()))
        Colors->ReadFromGrid(dialog->ugColors);
}

#include "moc_UKGraphColorsDlg.cpp"
