#pragma once
// The review of downloaded exchange rates: each rate with a save mark, the
// program's money types that got no rate, and the save of the marked ones.

#include "UKCoatedDataSet.h"
#include "UKFormSettings.h"
#include "UKGenericMDIDlg.h"
#include "UVLDownloadMoneyTypeRates.h"

#include <QIcon>
#include <QStyledItemDelegate>
#include <memory>

class QPlainTextEdit;
class QTabWidget;
class QWidget;
class TDBGrid;

// Parameter 0 of the review: the parsed rows, which the download dialog keeps
// alive while the review is being made.
class TSourceRatesParam : public IInterface
{
public:
    explicit TSourceRatesParam(const TSourceRates *rows) : Rows(rows) {}
    const TSourceRates *Rows;
};

// The rates of a download; the Id column answers the save mark as its check state.
class TDownloadedRatesDataSet : public TCoatedColDataSet
{
    Q_OBJECT
public:
    explicit TDownloadedRatesDataSet(QObject *parent = nullptr);

    TDownloadedMoneyTypeRates *Rates() const { return static_cast<TDownloadedMoneyTypeRates *>(Collection()); }
    int MarkColumn() const;
    bool IsMarkColumn(int column) const { return column >= 0 && column == MarkColumn(); }
    // The picture of the mark column's title.
    QIcon MarkIcon;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

// A centred check box for the whole cell; a click anywhere in it, or Space, toggles it.
class TRateMarkDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

// Params: the rows (TSourceRatesParam) and the source's id.
class TfrmMoneyTypeRatesSaveDlg : public TfrmGenericMDIDlg
{
    Q_OBJECT
public:
    explicit TfrmMoneyTypeRatesSaveDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmMoneyTypeRatesSaveDlg() override;

    QTabWidget *pcRates;
    QWidget *tsRates;
    QWidget *tsUnmatched;
    TDBGrid *ugRates;
    QPlainTextEdit *memUnmatched;
    TDownloadedRatesDataSet *ccdRates;
    TDataSource *dsRates;

    TDownloadedMoneyTypeRates *Rates() const { return m_rates.get(); }

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void DoOK() override;

private:
    std::unique_ptr<TDownloadedMoneyTypeRates> m_rates;
};

class TMoneyTypeRatesSaveSettings : public TUniqueFormSizePosSettings
{
    K_COATED(TMoneyTypeRatesSaveSettings, TUniqueFormSizePosSettings)
public:
    std::unique_ptr<TDBGridSettings> Grid = std::make_unique<TDBGridSettings>();
    static void Published(TPublisher<TMoneyTypeRatesSaveSettings> &p)
    {
        p.Field("Grid", &TMoneyTypeRatesSaveSettings::Grid);
    }
    void ApplyToForm() override;
    void ReadFromForm() override;
};
