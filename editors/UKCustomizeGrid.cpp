/*
 * Lets the user choose which columns of a grid are visible. ShowCustomizeGridDialog creates the
 * form and SetGrid fills the check list from the grid's columns; DoOK later writes each check mark
 * back as column visibility. The list rows and m_listed are filled in step, so a row number finds
 * its column, and the grid stays untouched until DoOK runs.
 */
#include "UKCustomizeGrid.h"
#include "UKTranslate.h"
#include <QFrame>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

TfrmCustomizeGrid::TfrmCustomizeGrid(QWidget *parent)
    : TfrmGenericDialog(parent)
{
    setObjectName(QStringLiteral("frmCustomizeGrid"));
    setWindowTitle(KTr("Выберите столбцы"));
    // Sizeable, with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(204, 284);
    pnlColumns = new QFrame(pnlClient);
    pnlColumns->setObjectName(QStringLiteral("pnlColumns"));
    auto *layout = new QVBoxLayout(pnlColumns);
    layout->setContentsMargins(8, 8, 8, 8);
    clbColumns = new QListWidget(pnlColumns);
    clbColumns->setObjectName(QStringLiteral("clbColumns"));
    layout->addWidget(clbColumns);
    ClientLayout()->setContentsMargins(0, 0, 0, 0);
    ClientLayout()->addWidget(pnlColumns, 1);
    resize(204, 284);
}

void TfrmCustomizeGrid::SetGrid(TDBGrid *grid, const QStringList &excludedFields)
{
    m_grid = grid;
    m_excludedFields = excludedFields;
    m_listed.clear();
    clbColumns->clear();
    QList<TGridColumn *> columns;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        columns << grid->Column(i);
    // Sorts a local copy of the pointers, so the grid keeps its own column order; columns whose
    // captions differ only in case stay in grid order.
    std::stable_sort(columns.begin(), columns.end(), [](const TGridColumn *a, const TGridColumn *b) {
        return QString::localeAwareCompare(a->TitleCaption().toLower(), b->TitleCaption().toLower()) < 0;
    });
    for (TGridColumn *c : columns)
    {
        // An excluded column gets neither a row nor an m_listed entry: with A, B, C and B
        // excluded, index 1 means C in both.
        if (excludedFields.contains(c->FieldName(), Qt::CaseSensitive))
            continue;
        auto *item = new QListWidgetItem(c->TitleCaption(), clbColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c->Visible() ? Qt::Checked : Qt::Unchecked);
        m_listed << c;
    }
}

void TfrmCustomizeGrid::DoOK()
{
    for (int i = 0; i < m_listed.size(); ++i)
        m_listed[i]->SetVisible(clbColumns->item(i)->checkState() == Qt::Checked);
}

void ShowCustomizeGridDialog(TDBGrid *grid, const QStringList &excludedFields)
{
    std::unique_ptr<TfrmCustomizeGrid> dialog(CreateForm<TfrmCustomizeGrid>());
    dialog->SetGrid(grid, excludedFields);
    dialog->exec();
}

#include "moc_UKCustomizeGrid.cpp"
