#include "UVLMoneyTypeRatesSaveDlg.h"

#include "UKCoatedObjectRegistry.h"
#include "UKDBGrid.h"
#include "UKDelayedCursor.h"
#include "UKKernelImages.h"
#include "UKRegistryBinding.h"
#include "UKStdCtrlDraw.h"
#include "UKTranslate.h"
#include "UVLDM.h"
#include "UVLMoneyType.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString MarkField = QStringLiteral("Id");
const QString SaveImage = QStringLiteral("SaveRates");
const int CheckBoxSize = 13;

} // namespace

// ---------------------------------------------------------------------------

TDownloadedRatesDataSet::TDownloadedRatesDataSet(QObject *parent) : TCoatedColDataSet(parent) {}

int TDownloadedRatesDataSet::MarkColumn() const
{
    const TField *f = Active() ? FindField(MarkField) : nullptr;
    return f ? f->Index() : -1;
}

QVariant TDownloadedRatesDataSet::data(const QModelIndex &index, int role) const
{
    if (!IsMarkColumn(index.column()))
        return TCoatedColDataSet::data(index, role);
    const TCoatedObject *rate = RowObject(index.row());
    if (!rate)
        return {};
    if (role == Qt::CheckStateRole)
        return Rates()->Marked(rate->Index()) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    // The mark stands for the id, which means nothing to the user.
    return {};
}

bool TDownloadedRatesDataSet::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!IsMarkColumn(index.column()))
        return TCoatedColDataSet::setData(index, value, role);
    const TCoatedObject *rate = role == Qt::CheckStateRole ? RowObject(index.row()) : nullptr;
    if (!rate)
        return false;
    Rates()->SetMarked(rate->Index(), value.value<Qt::CheckState>() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TDownloadedRatesDataSet::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags f = TCoatedColDataSet::flags(index);
    return IsMarkColumn(index.column()) ? (f & ~Qt::ItemIsEditable) | Qt::ItemIsUserCheckable : f;
}

QVariant TDownloadedRatesDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && IsMarkColumn(section) && role == Qt::DecorationRole)
        return MarkIcon;
    return TCoatedColDataSet::headerData(section, orientation, role);
}

// ---------------------------------------------------------------------------

void TRateMarkDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cell's background and focus as any other cell, then the box alone.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const QRect box(opt.rect.center().x() - CheckBoxSize / 2, opt.rect.center().y() - CheckBoxSize / 2, CheckBoxSize,
                    CheckBoxSize);
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    GetStdCtrlDraw(true)->DrawCheckBox(*painter, box, scsNormal, checked ? cksChecked : cksUnchecked, true, widget);
}

QSize TRateMarkDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize s = QStyledItemDelegate::sizeHint(option, index);
    return {CheckBoxSize + 10, qMax(s.height(), CheckBoxSize + 4)};
}

bool TRateMarkDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (!(model->flags(index) & Qt::ItemIsUserCheckable))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Only the release toggles; the press still makes the row current.
        return event->type() == QEvent::MouseButtonDblClick;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// ---------------------------------------------------------------------------

TfrmMoneyTypeRatesSaveDlg::TfrmMoneyTypeRatesSaveDlg(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
{
    setObjectName(QStringLiteral("frmMoneyTypeRatesSaveDlg"));
    setProperty("border", "fixed");
    setWindowTitle(KTr("Загруженные курсы"));
    btnOK->setText(KTr("Сохранить"));

    ccdRates = new TDownloadedRatesDataSet(this);
    ccdRates->setObjectName(QStringLiteral("ccdRates"));
    dsRates = new TDataSource(this);
    dsRates->setObjectName(QStringLiteral("dsRates"));
    dsRates->SetDataSet(ccdRates);

    pcRates = new QTabWidget(pnlClient);
    pcRates->setObjectName(QStringLiteral("pcRates"));
    tsRates = new QWidget(pcRates);
    tsRates->setObjectName(QStringLiteral("tsRates"));
    ugRates = new TDBGrid(tsRates);
    ugRates->setObjectName(QStringLiteral("ugRates"));
    ugRates->SetReadOnly(true);
    // The rates keep the order they were built in: a mark belongs to a position.
    ugRates->horizontalHeader()->setSectionsClickable(false);
    auto *ratesLayout = new QVBoxLayout(tsRates);
    ratesLayout->setContentsMargins(4, 4, 4, 4);
    ratesLayout->addWidget(ugRates);
    pcRates->addTab(tsRates, KTr("Загруженные курсы"));

    tsUnmatched = new QWidget(pcRates);
    tsUnmatched->setObjectName(QStringLiteral("tsUnmatched"));
    memUnmatched = new QPlainTextEdit(tsUnmatched);
    memUnmatched->setObjectName(QStringLiteral("memUnmatched"));
    memUnmatched->setReadOnly(true);
    auto *unmatchedLayout = new QVBoxLayout(tsUnmatched);
    unmatchedLayout->setContentsMargins(4, 4, 4, 4);
    unmatchedLayout->addWidget(memUnmatched);
    pcRates->addTab(tsUnmatched, KTr("Нераспознанные коды"));

    ClientLayout()->setContentsMargins(8, 8, 8, 4);
    ClientLayout()->addWidget(pcRates);
    setTabOrder(pcRates, ugRates);
    setTabOrder(ugRates, btnOK);
    setTabOrder(btnOK, btnCancel);
    resize(560, 420);
}

TfrmMoneyTypeRatesSaveDlg::~TfrmMoneyTypeRatesSaveDlg()
{
    ccdRates->Close();
}

void TfrmMoneyTypeRatesSaveDlg::InitForm()
{
    TfrmGenericMDIDlg::InitForm();
    m_rates = std::make_unique<TDownloadedMoneyTypeRates>();
    TIdArray unmatched;
    if (const auto param = std::dynamic_pointer_cast<TSourceRatesParam>(GetParam(0).AsInterface());
        param && param->Rows)
        param->Rows->BuildRates(*m_rates, unmatched);

    TRegistryItem *item = GetRegistryItemOfClass(TMoneyTypeRate::StoredClass());
    SortCollectionByFields(m_rates.get(), item,
                           {{QStringLiteral("BuyMoneyType"), true},
                            {QStringLiteral("SellMoneyType"), true},
                            {QStringLiteral("RateDate"), true}});
    if (const TStoredImage *image = GetKernelImages().Find(SaveImage))
        ccdRates->MarkIcon = image->GetIcon();
    ccdRates->SetCollection(m_rates.get());
    ccdRates->Open();
    if (item)
        ApplyRegistryToDataSetFields(ccdRates, item);
    ugRates->SetDataSource(dsRates);
    ugRates->SetColumnFields({MarkField, QStringLiteral("RateDate"), QStringLiteral("BuyMoneyType"),
                              QStringLiteral("SellMoneyType"), QStringLiteral("Rate")});
    if (item)
        ApplyRegistryToGridColumns(ugRates, item);
    if (TGridColumn *mark = FindGridColumn(ugRates, MarkField)) {
        mark->SetTitleCaption(QString());
        mark->SetAlignment(Qt::AlignCenter);
        ugRates->setItemDelegateForColumn(mark->Section(), new TRateMarkDelegate(ugRates));
        mark->SetWidth(CheckBoxSize + 24);
    }
    for (const QString &field : {QStringLiteral("RateDate"), QStringLiteral("BuyMoneyType"),
                                 QStringLiteral("SellMoneyType"), QStringLiteral("Rate")})
        if (TGridColumn *c = FindGridColumn(ugRates, field))
            c->SetWidth(field == QLatin1String("RateDate") || field == QLatin1String("Rate") ? 90 : 150);

    // Code and name of every money type without a rate, as the data module knows them.
    QStringList lines;
    if (TDM *dm = DM()) {
        const TCoatedCollection *moneyTypes = dm->CollectionOf(dm->ccdMoneyTypes);
        for (const TId id : std::as_const(unmatched))
            for (int i = 0; i < moneyTypes->Count(); ++i)
                if (const auto *m = static_cast<const TMoneyType *>(moneyTypes->GetItem(i)); m->Id() == id) {
                    lines.append(QStringLiteral("%1 - %2").arg(m->Code, m->Name));
                    break;
                }
    }
    memUnmatched->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmMoneyTypeRatesSaveDlg::AfterConstruction()
{
    TfrmGenericMDIDlg::AfterConstruction();
    setFixedSize(size());
}

void TfrmMoneyTypeRatesSaveDlg::DoOK()
{
    const ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, 200);
    m_rates->Save(GetParam(1).AsInt64());
}

// ---------------------------------------------------------------------------

void TMoneyTypeRatesSaveSettings::ApplyToForm()
{
    TUniqueFormSizePosSettings::ApplyToForm();
    if (auto *form = dynamic_cast<TfrmMoneyTypeRatesSaveDlg *>(Form()))
        Grid->ApplyToGrid(form->ugRates);
}

void TMoneyTypeRatesSaveSettings::ReadFromForm()
{
    TUniqueFormSizePosSettings::ReadFromForm();
    if (auto *form = dynamic_cast<TfrmMoneyTypeRatesSaveDlg *>(Form()))
        Grid->ReadFromGrid(form->ugRates);
}

namespace {
const TCoatedClassRegistrar<TMoneyTypeRatesSaveSettings> UVLMoneyTypeRatesSaveDlgSettingsRegistered;
const bool UVLMoneyTypeRatesSaveDlgRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("MoneyTypeRatesSaveDlg");
    info.FormClass = FormClassOf<TfrmMoneyTypeRatesSaveDlg>();
    info.Register();
    AssociateFormSettings<TfrmMoneyTypeRatesSaveDlg, TMoneyTypeRatesSaveSettings>();
    RegisterKernelImage(SaveImage, QStringLiteral(":/vl/icons/<size>/document-save.png"));
    return true;
}();
} // namespace

#include "moc_UVLMoneyTypeRatesSaveDlg.cpp"
