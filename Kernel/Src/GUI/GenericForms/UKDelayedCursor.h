#pragma once
// The busy cursor of long operations: it appears only when the operation
// lasts longer than a delay, and nested operations share one cursor.

#include "UKObject.h"

#include <Qt>
#include <memory>

class TDelayedAction;

// Holding the reference keeps the cursor; releasing the last one ends it.
class ICursorHolder : public IInterface
{
};
using ICursorHolderPtr = std::shared_ptr<ICursorHolder>;

// Every operation that may take long arms the busy cursor with this delay.
inline constexpr int DelayedCursorDelay = 200;

class TDelayedCursor : public ICursorHolder
{
public:
    TDelayedCursor(Qt::CursorShape cursor, int delayMs);
    ~TDelayedCursor() override;
    TDelayedCursor(const TDelayedCursor &) = delete;
    TDelayedCursor &operator=(const TDelayedCursor &) = delete;

    struct TState;

private:
    std::shared_ptr<TState> m_state;
    std::unique_ptr<TDelayedAction> m_action;
};

// The one shared delayed cursor. All nested callers share it, so the cursor
// switches once, after the first caller's delay, and stays until the last
// caller has released it.
ICursorHolderPtr GetDelayedCursor(Qt::CursorShape cursor = Qt::WaitCursor, int delayMs = DelayedCursorDelay);

// An immediate cursor change for the life of the returned holder: the
// previous cursor comes back when it is released.
ICursorHolderPtr ChangeCursor(Qt::CursorShape cursor);
ICursorHolderPtr HourGlassCursor();
