#pragma once
// The info window: a dashboard of pages of tiles, each tile showing the
// display frame of the module placed in its cell, separated by splitters the
// user drags. Its settings are kept per user under "InfoWindow".

#include "UKFormSettings.h"
#include "UKShortenedText.h"
#include "UVLInfoModuleTypeGUI.h"
#include "UVLInfoWindowSettings.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <vector>

class QMimeData;
class QPushButton;
class QRubberBand;
class QTabBar;
class QToolButton;
class TfrInfoWindowModule;
class TfrmGenericMDIDlg;
class TfrmInfoWindow;
struct TNotification;

// ---- pure layout

// The sizes of n + 1 tiles from n stored sizes recorded at base, fitted into
// available with splitters of thickness s between them; tiles below minSize
// are raised to it with pixels taken from the earliest tiles that have room.
QList<int> ComputeTileSizes(const QList<int> &stored, int base, int available, int s, int minSize);

// A control of the tile area as the splitter logic sees it.
struct TTileAreaControl
{
    QRect Bounds;
    bool IsSplitter = false;
};

// Clamps a splitter's new position (its top for orientation 0, its left for
// orientation 1) so that the neighbouring tiles stay at least minSize; with
// apply, moves and sizes the controls (index splitter among them) as the drag
// ends: a row boundary moves in all columns at once.
int ClampAndApply(QList<TTileAreaControl> &controls, int splitter, int orientation, int minSize, int position,
                  bool apply);

// ---- controls

class TInfoWindowTile : public QFrame
{
    Q_OBJECT
public:
    explicit TInfoWindowTile(QWidget *parent = nullptr);
    QString ErrorText;
    int Tag = -1; // the cell index
    // What the empty tile says: the error in red, or the hint.
    QString ShownText() const;
    bool ShowsText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The module's name over its tile, shortened with "…" to the room beside the settings button.
class TInfoWindowHeaderPanel : public TShortenedLabel
{
    Q_OBJECT
public:
    explicit TInfoWindowHeaderPanel(QWidget *parent = nullptr);
    std::function<void()> OnStartDrag;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint m_pressed;
    bool m_armed = false;
};

class TfrInfoWindowModuleHeader : public QFrame
{
    Q_OBJECT
public:
    explicit TfrInfoWindowModuleHeader(QWidget *parent = nullptr);
    QFrame *pnlFrame;
    QToolButton *sbSettings;
    TInfoWindowHeaderPanel *pnlHeader;
};

class TTileSplitter : public QFrame
{
    Q_OBJECT
public:
    explicit TTileSplitter(QWidget *parent = nullptr);

    int Orientation() const { return m_orientation; }
    void SetOrientation(int value);
    int MinSize = 0;
    std::function<void(TTileSplitter *)> OnMoved;

    // Over the parent's tiles and splitters; apply moves them.
    int ClampAndApply(int position, bool apply);
    bool Tracking() const { return m_tracking; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int PositionAt(QMouseEvent *event) const;
    void ShowTrackBar(int position);

    int m_orientation = 0;
    int m_grabOffset = 0;
    bool m_tracking = false;
    QRubberBand *m_trackBar = nullptr;
};

// Adds "Настройки..." to the cell menu: the settings card with the cell chosen.
class TInfoWindowCellPopupMenu : public TInfoModuleCellPopupMenu
{
    Q_OBJECT
public:
    TInfoWindowCellPopupMenu(TfrmInfoWindow *window, QWidget *parent = nullptr);
    void BuildItems() override;

private:
    // A module of the kind, named after it, into the menu's cell.
    void NewModuleClick(const QString &typeName, const QString &caption);
    TfrmInfoWindow *m_window;
    QMenu *m_kinds; // the kinds, filled at each popup
};

class TInfoWindowFormSettings : public TUniqueFormSizePosSettings
{
    K_COATED(TInfoWindowFormSettings, TUniqueFormSizePosSettings)
public:
    std::unique_ptr<TInfoWindowSettings> Settings = std::make_unique<TInfoWindowSettings>();
    static void Published(TPublisher<TInfoWindowFormSettings> &p)
    {
        p.Field("Settings", &TInfoWindowFormSettings::Settings);
    }
    void ApplyToForm() override;
    void ReadFromForm() override;
};

// ---- the window

class TfrmInfoWindow : public TfrmUnique
{
    Q_OBJECT
public:
    explicit TfrmInfoWindow(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmInfoWindow() override;

    QFrame *pnlButtons;
    QFrame *bvButtons;
    QFrame *pnlClose;
    QPushButton *btnClose;
    QFrame *pnlSettings;
    QPushButton *btnSettings;
    QTabBar *tcInformation;
    QWidget *pnlInformation;

    TInfoWindowSettings *Settings() const { return m_settings.get(); }
    // Opens the settings card on a copy of the settings; its OK applies them.
    TfrmGenericMDIDlg *OpenSettingsCard();
    void OpenSettingsCardForCell(int cellIndex);
    void ApplyCardSettings(TfrmGenericMDIDlg *card);
    // With the names of modules whose frames are to be made anew.
    void RebuildTiles(const QSet<QString> *changedNames = nullptr);
    void LayoutTiles();

    // The tile grid as built: [column][row].
    TInfoWindowTile *Tile(int x, int y) const;
    TTileSplitter *ColumnSplitter(int x) const;
    TTileSplitter *RowSplitter(int x, int y) const;
    TfrInfoWindowModuleHeader *Header(int x, int y) const;
    // Every display frame the window keeps, shown or detached.
    QList<TfrInfoWindowModule *> ModuleFrames() const;

    // The drag payload of the module in a cell of the active page; nil when the cell is empty.
    QMimeData *ModuleDragData(int cellIndex) const;
    bool AcceptsDrop(const QMimeData *data) const;
    // Moves the dragged module into the tile's cell; the tiles follow by a queued rebuild.
    void TileDragDrop(TInfoWindowTile *tile, const QMimeData *data);

    static QString DragMimeType();

protected:
    void InitForm() override;
    void AfterConstruction() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TCell
    {
        TInfoWindowTile *Tile = nullptr;
        TfrInfoWindowModuleHeader *Header = nullptr;
        TTileSplitter *Splitter = nullptr;
    };
    struct TColumn
    {
        TTileSplitter *Splitter = nullptr;
        std::vector<TCell> Cells;
    };
    struct TFrameEntry
    {
        QPointer<TfrInfoWindowModule> Frame;
        TInfoWindowModule *Module = nullptr;
        QString ModuleName;
        QString Xml;
    };

    void BuildGrid();
    void ShowModuleIn(int x, int y, TInfoWindowModule *module, QList<TFrameEntry> &before, QList<bool> &used);
    void ShowTileError(TCell &cell, const QString &moduleName, const QString &message);
    void DisplayFailed(TfrInfoWindowModule *frame, const QString &message);
    void StoreTileSizes();
    void StartModuleDrag(TInfoWindowHeaderPanel *panel);
    void DetachFrame(TfrInfoWindowModule *frame);
    void EnsurePageAndRebuild();
    // A save of the default settings: tiles whose module failed are tried again, since a
    // main money type set now may be what they lacked.
    void DefaultSettingsSaved(const TNotification &notification);
    friend class TInfoWindowFormSettings;

    std::unique_ptr<TInfoWindowSettings> m_settings;
    std::vector<TColumn> m_grid;
    QList<TFrameEntry> m_frames;
    QWidget *m_frameStore = nullptr; // hidden parent of detached frames
    int m_layoutLock = 0;
    TInfoWindowCellPopupMenu *m_cellMenu = nullptr;
    int m_menuCell = -1;
};

// Opens "InfoWindow" when the stored settings ask for it (the main window's first show).
void ShowInfoWindowOnAppStart();
