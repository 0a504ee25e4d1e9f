#pragma once
// The info window's settings card: the modules with their settings frames,
// the pages with their names and sizes, and the placement of modules in the
// cells of a page, drawn as a grid into which modules are dragged. It edits
// a copy; OK hands it to the window.

#include "UKGenericMDIDlg.h"
#include "UVLInfoWindowSettings.h"

#include <QHash>
#include <QWidget>

class QAction;
class QListWidget;
class QMimeData;
class QScrollArea;
class QSplitter;
class QTabBar;
class QToolBar;
class QToolButton;
class TCoatedObjDataSet;
class TDBEditorCheckBox;
class TDBEditorNumeric;
class TDBEditorText;
class TDataSource;
class TInfoModuleCellPopupMenu;
class TfrInfoWindowModuleSettings;
class TfrMultiPageSettings;
class TfrmInfoWindowSettingsCard;

// The cell rectangle of column x, row y in the grid's client rectangle:
// cells are client size div dimension; the last column and row reach the edge.
QRect InfoWindowCellRect(const QRect &client, int xDim, int yDim, int x, int y);
// The cell index under the point, -1 outside the client rectangle.
int InfoWindowCellAt(const QRect &client, int xDim, int yDim, const QPoint &point);

// The object behind the page editors: the active page's name and sizes.
class TInfoWindowCellsPageLink : public TCoatedObject
{
    K_COATED(TInfoWindowCellsPageLink, TCoatedObject)
public:
    static void InitAttrInfo(TAttrInfo *info) { info->NeverNull = true; }
    TInfoWindowSettings *Settings = nullptr;

    QString PageName() const;
    void SetPageName(const QString &value);
    qint32 XDim() const;
    void SetXDim(qint32 value);
    qint32 YDim() const;
    void SetYDim(qint32 value);
    static void Published(TPublisher<TInfoWindowCellsPageLink> &p)
    {
        p.Property("PageName", &TInfoWindowCellsPageLink::PageName, &TInfoWindowCellsPageLink::SetPageName);
        p.Property("XDim", &TInfoWindowCellsPageLink::XDim, &TInfoWindowCellsPageLink::SetXDim);
        p.Property("YDim", &TInfoWindowCellsPageLink::YDim, &TInfoWindowCellsPageLink::SetYDim);
    }
};

// Marks the card modified on a change of a modified state (-7) or a removal (-2).
class TInfoWindowSettingsConsumer : public IConsumer
{
public:
    explicit TInfoWindowSettingsConsumer(TfrmInfoWindowSettingsCard *card)
        : m_card(card)
    {
    }
    void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) override;

private:
    TfrmInfoWindowSettingsCard *m_card;
};

class TInfoWindowCellsBox : public QWidget
{
    Q_OBJECT
public:
    explicit TInfoWindowCellsBox(TfrmInfoWindowSettingsCard *card, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TfrmInfoWindowSettingsCard *m_card;
    QPoint m_pressed;
    bool m_armed = false;
};

class TfrmInfoWindowSettingsCard : public TfrmGenericMDIDlg, public IInfoWindowSettingsEditor
{
    Q_OBJECT
public:
    explicit TfrmInfoWindowSettingsCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmInfoWindowSettingsCard() override;

    TDBEditorCheckBox *edShowOnAppStart;
    TCoatedObjDataSet *codSettings;
    TDataSource *dsSettings;
    QSplitter *pnlWork;
    QSplitter *splModules;
    QScrollArea *scModuleFrame;
    QWidget *pnlModules;
    QWidget *pnlWindow;
    TfrMultiPageSettings *frModules;
    QToolBar *tbModules;
    QAction *aAddModule, *aCopyModule, *aRenModule, *aDelModule;
    QAction *aAddCellsPage, *aDelCellsPage, *aMoveLeftCellsPage, *aMoveRightCellsPage;
    QWidget *pnlCellsPages;
    QTabBar *tcCellsPages;
    QWidget *pnlDims;
    TDBEditorText *edPageName;
    TDBEditorNumeric *edXDim, *edYDim;
    TCoatedObjDataSet *codCellsPage;
    TDataSource *dsCellsPage;
    QWidget *pnlCells;
    TInfoWindowCellsBox *pbCells;

    TInfoWindowSettings *EditedSettings() const override { return m_settings.get(); }
    void SelectCell(int cellIndex) override;
    int SelectedCell() const { return m_selectedCell; }
    // The module of the selected list entry, nil without one.
    TInfoWindowModule *SelectedModule() const;
    void SelectModule(const QString &name);
    bool Modified() const { return m_modified; }
    void MarkModified();

    // Page and module actions as their buttons run them.
    void AddCellsPage();
    void DeleteCellsPage();
    void MoveCellsPage(int step);
    void AddModule();
    void CopyModule();
    void RenameModule();
    void DeleteModule();
    void DimTextChanged(TDBEditorNumeric *editor);

    // Drags of modules inside the card.
    static QString DragMimeType();
    QMimeData *ModuleDragData(const TInfoWindowModule *module) const;
    // The dragged module when it may go into the cell: not onto the cell it holds.
    TInfoWindowModule *DropModule(const QMimeData *data, int cellIndex) const;
    void DropOnCell(const QMimeData *data, int cellIndex);

protected:
    void InitForm() override;
    void AfterConstruction() override;
    bool IsModified() override { return m_modified; }
    // The save question only when closed otherwise than by OK or Cancel.
    void QueryCloseHook(bool &canClose) override;
    bool ConfirmSaveOnClose() override { return m_askOnClose; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class TInfoWindowCellsBox;
    void RefreshPages();
    void PageChanged();
    void AddModulePage(TInfoWindowModule *module);
    // The list wide enough for its entries, the settings area for the widest module's frame.
    void FitModulePanes();
    int InsertModulePage(TfrInfoWindowModuleSettings *frame, TInfoWindowModule *module);
    void ModulePageChanged();
    void ShowModuleEntry(int index);
    TInfoWindowModule *EntryModule(int index) const;
    void StartListDrag();

    std::unique_ptr<TInfoWindowSettings> m_settings;
    std::unique_ptr<TInfoWindowCellsPageLink> m_pageLink;
    TInfoWindowSettingsConsumer m_consumer{this};
    QHash<QWidget *, TInfoWindowModule *> m_frameModules; // every entry's module
    QHash<QWidget *, TInfoWindowModule *> m_pendingModules; // frames not given their module yet
    QList<TInfoWindowModule *> m_consumed;
    TInfoModuleCellPopupMenu *m_cellMenu = nullptr;
    int m_selectedCell = -1;
    int m_selectionLock = 0;
    bool m_fitted = false;
    bool m_modified = false;
    bool m_askOnClose = false;
};
