#pragma once
// A strip of buttons, one per child window of a multiple-document area, like
// an operating-system task bar inside the program: a click brings the window
// forward or minimizes it, the pressed button follows the active window,
// captions follow the windows' titles (shortened or scrolled when they do not
// fit), a right click shows the window's system menu, and similar windows may
// be grouped under one button with a pop-up list.

#include <QColor>
#include <QFrame>
#include <QMdiSubWindow>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QTimer;
class TqvTaskBar;

enum TScrollType { stNone, stLeft, stLeftRight };
enum TGradOrientation { goNone, goVertical, goHorizontal };
enum TTaskBarEmulation { tbeOpera = 1 };

class TTaskBarButton : public QToolButton
{
    Q_OBJECT
public:
    // Raises "Owner must be form." for an owner that is not a child window.
    TTaskBarButton(QWidget *owner, TqvTaskBar *bar);
    ~TTaskBarButton() override;

    QMdiSubWindow *Window() const { return Win(); }
    TqvTaskBar *Bar() const { return m_bar; }
    const QString &FullCaption() const { return m_caption; }
    TTaskBarButton *Leader() const { return m_leader; }
    TTaskBarButton *Current() const { return m_current; }
    int MemberCount() const { return m_memberCount; }
    // What the button shows: its caption (a leader: its current member's) cut to fit.
    QString DisplayedCaption() const { return text(); }
    static constexpr int Margin = 5;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TqvTaskBar;
    friend class TTaskBarGroupPopup;
    void Clicked();
    // Brings the window forward, or minimizes the active one (and back).
    void ActivateOrMinimize();
    void WindowActivated();
    void WindowDeactivated();
    void SetFullCaption(const QString &caption);
    void RefreshDisplayedCaption();
    void ScrollStep();
    int AvailableWidth() const;
    void SetGlyph();

    TqvTaskBar *m_bar;
    // The window while it lives (a guard of QObject: no cast while it is being destroyed).
    QMdiSubWindow *Win() const { return m_windowGuard ? m_windowRaw : nullptr; }
    QPointer<QObject> m_windowGuard;
    QMdiSubWindow *m_windowRaw = nullptr;
    // Only compared with: events still come while the window is being destroyed.
    const QObject *m_watched;
    QString m_caption;
    TTaskBarButton *m_leader = nullptr;
    TTaskBarButton *m_current = this;
    int m_memberCount = 0;
    int m_scrollPos = 0;
    int m_pause = 0;
    bool m_scrollBack = false;
    Qt::WindowStates m_savedState = Qt::WindowNoState;
};

// The owner-drawn list of a group's windows.
class TTaskBarGroupPopup : public QWidget
{
    Q_OBJECT
public:
    struct TItem
    {
        TTaskBarButton *Button;
        QString Text;
        bool Checked;
    };
    explicit TTaskBarGroupPopup(TqvTaskBar *bar);
    void SetItems(const QList<TItem> &items);
    const QList<TItem> &Items() const { return m_items; }
    static constexpr int ItemHeight = 22;
    QRect ItemRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<TItem> m_items;
};

class TqvTaskBar : public QFrame
{
    Q_OBJECT
public:
    explicit TqvTaskBar(QWidget *parent = nullptr);
    ~TqvTaskBar() override;

    // The area whose child windows the bar follows.
    void SetMdiArea(QMdiArea *area);
    QMdiArea *MdiArea() const { return m_area; }

    TTaskBarButton *AddButton(QWidget *form);
    TTaskBarButton *FindButton(const QWidget *form) const;
    // Buttons in their order (hidden group members included).
    const QList<TTaskBarButton *> &Buttons() const { return m_buttons; }
    TTaskBarGroupPopup *GroupPopup() const { return m_popup; }
    virtual bool IsSimilar(QMdiSubWindow *form1, QMdiSubWindow *form2) const;

    bool AutoCreateButtons() const { return m_autoCreate; }
    void SetAutoCreateButtons(bool value);
    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int value);
    bool Flat() const { return m_flat; }
    void SetFlat(bool value);
    int Emulate() const { return m_emulate; }
    void SetEmulate(int value) { m_emulate = value; }
    std::function<void(TqvTaskBar *, TTaskBarButton *)> OnAddButton;
    TScrollType ScrollType() const { return m_scrollType; }
    void SetScrollType(TScrollType value);
    bool HideMinimizedMDI() const { return m_hideMinimized; }
    void SetHideMinimizedMDI(bool value);
    QColor Color1() const { return m_color1; }
    void SetColor1(const QColor &value);
    QColor Color2() const { return m_color2; }
    void SetColor2(const QColor &value);
    TGradOrientation GradOrientation() const { return m_gradOrientation; }
    void SetGradOrientation(TGradOrientation value);
    bool GroupSimilar() const { return m_groupSimilar; }
    void SetGroupSimilar(bool value);
    std::function<void(TqvTaskBar *, QMdiSubWindow *, QMdiSubWindow *, bool &)> IsSimilarGroup;
    bool SyncCaptions() const { return m_syncCaptions; }
    void SetSyncCaptions(bool value) { m_syncCaptions = value; }
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int value);

    // The widths after a change of buttons or of the bar.
    void ArrangeWidths();
    // One tick of the scrolling timer.
    void ScrollCaptions();
    bool IsScrolling() const { return m_timer != nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class TTaskBarButton;
    friend class TTaskBarGroupPopup;
    void SubWindowActivated(QMdiSubWindow *window);
    void RemoveButton(TTaskBarButton *button);
    void PlaceButtons();
    void ShowGroupPopup(TTaskBarButton *leader);
    void Select(TTaskBarButton *button);
    void FollowMinimized(bool hide);
    void RefreshAllCaptions();

    QPointer<QMdiArea> m_area;
    QList<TTaskBarButton *> m_buttons;
    TTaskBarGroupPopup *m_popup;
    QTimer *m_timer = nullptr;
    bool m_autoCreate = false;
    int m_buttonWidth;
    bool m_flat = false;
    int m_emulate = 0;
    TScrollType m_scrollType = stNone;
    bool m_hideMinimized = false;
    QColor m_color1, m_color2;
    TGradOrientation m_gradOrientation = goNone;
    bool m_groupSimilar = false;
    bool m_syncCaptions = false;
    int m_borderWidth = 0;
    bool m_destroying = false;
};

