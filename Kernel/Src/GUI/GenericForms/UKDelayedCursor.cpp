#include "UKDelayedCursor.h"
#include "UKBusyIndicator.h"
#include "UKParallelTask.h"

#include <QCursor>
#include <QGuiApplication>
#include <mutex>

// Touched only on the main thread: the platform sets cursors there alone.
struct TDelayedCursor::TState
{
    Qt::CursorShape Cursor = Qt::WaitCursor;
    bool Released = false;
    bool Applied = false;
};

namespace {

bool HaveGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

void ApplyCursor(const std::shared_ptr<TDelayedCursor::TState> &state)
{
    if (state->Released || state->Applied || !HaveGuiApplication())
        return;
    QGuiApplication::setOverrideCursor(QCursor(state->Cursor));
    state->Applied = true;
}

void ReleaseCursor(const std::shared_ptr<TDelayedCursor::TState> &state)
{
    state->Released = true;
    // An override cursor stays until taken back, so the one we set is restored here.
    if (state->Applied && HaveGuiApplication())
        QGuiApplication::restoreOverrideCursor();
    state->Applied = false;
}

struct TSharedCursor
{
    std::mutex Lock;
    std::weak_ptr<ICursorHolder> Instance;
};

TSharedCursor &SharedCursor()
{
    static TSharedCursor shared;
    return shared;
}

} // namespace

TDelayedCursor::TDelayedCursor(Qt::CursorShape cursor, int delayMs)
    : m_state(std::make_shared<TState>())
{
    m_state->Cursor = cursor;
    // The delay runs on a thread of its own, so it expires even while the
    // main thread is busy; the cursor is then set as soon as the main thread
    // serves its handed-over calls (its event loop, or any wait for a task).
    std::shared_ptr<TState> state = m_state;
    m_action = std::make_unique<TDelayedAction>(delayMs, false, [state] {
        Queue([state] { ApplyCursor(state); });
    });
}

TDelayedCursor::~TDelayedCursor()
{
    m_action.reset();
    if (IsMainThread())
        ReleaseCursor(m_state);
    else
        Queue([state = m_state] { ReleaseCursor(state); });
}

ICursorHolderPtr GetDelayedCursor(Qt::CursorShape cursor, int delayMs)
{
    TSharedCursor &shared = SharedCursor();
    std::lock_guard guard(shared.Lock);
    ICursorHolderPtr result = shared.Instance.lock();
    if (!result)
    {
        result = std::make_shared<TDelayedCursor>(cursor, delayMs);
        shared.Instance = result;
    }
    return result;
}

namespace {

class TChangeCursor : public ICursorHolder
{
public:
    explicit TChangeCursor(Qt::CursorShape cursor)
    {
        // The override cursor stack remembers the previous cursor for us.
        if (HaveGuiApplication())
        {
            QGuiApplication::setOverrideCursor(QCursor(cursor));
            m_applied = true;
        }
    }
    ~TChangeCursor() override
    {
        if (m_applied && HaveGuiApplication())
            QGuiApplication::restoreOverrideCursor();
    }
    TChangeCursor(const TChangeCursor &) = delete;
    TChangeCursor &operator=(const TChangeCursor &) = delete;

private:
    bool m_applied = false;
};

} // namespace

ICursorHolderPtr ChangeCursor(Qt::CursorShape cursor)
{
    return std::make_shared<TChangeCursor>(cursor);
}

ICursorHolderPtr HourGlassCursor()
{
    return ChangeCursor(Qt::WaitCursor);
}

namespace {
// Long work of the layers below shows the hourglass at once, as the window framework's own does.
const bool UKDelayedCursorBusyIndicator = (SetBusyIndicator([] { return IInterfacePtr(HourGlassCursor()); }), true);
} // namespace
