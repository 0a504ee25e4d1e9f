/*
 * Turns an exception that reaches the application into a message box. Constructing the chain
 * installs HandleException as the application's handler and keeps the one it replaced, which is
 * still called first. HandleException then rethrows the exception to recover its type, stays
 * silent for EAbort, and gives the rest to the handler found by FindHandler or to the standard
 * box.
 */
#include "UKExceptionHandlers.h"

#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKUtil.h"

void TMessageBoxExceptionHandler::Handle(TObject *, const std::exception &e)
{
    QString text;
    GetMessageText(e, text);
    ShowMessageOK(EnsureTrailingPeriod(text), GetIconKind());
}

int TMessageBoxExceptionHandler::GetIconKind() const
{
    return mikInformation;
}

void TGUIExceptionHandler::GetMessageText(const std::exception &e, QString &text)
{
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        text = ex->Message();
    else
        text = QString::fromUtf8(e.what());
}

TExceptionHandlers::TExceptionHandlers()
{
    m_previous = SetApplicationExceptionHandler(
        [this](TObject *sender, std::exception_ptr e) { HandleException(sender, e); });
}

TExceptionHandlers::~TExceptionHandlers()
{
    SetApplicationExceptionHandler(std::move(m_previous));
}

void TExceptionHandlers::Add(TEntry entry)
{
    // Replacing in place is enough: the class is the same, so its position among ancestors and
    // descendants still holds.
    for (TEntry &e : m_entries)
        if (e.Type == entry.Type)
        {
            e.Handler = entry.Handler;
            return;
        }
    // Before the first ancestor of the new class: every descendant already in
    // the list stands before that ancestor too, so the order stays sound.
    auto pos = m_entries.begin();
    // With Derived and Base listed, a new Middle passes Derived, which cannot catch it, and stops
    // at Base, giving Derived, Middle, Base. A class without a listed ancestor goes to the end.
    while (pos != m_entries.end() && !pos->CatchesNull(entry.ThrowNull))
        ++pos;
    m_entries.insert(pos, std::move(entry));
}

IExceptionHandlerPtr TExceptionHandlers::FindHandler(const std::exception &e) const
{
    for (const TEntry &entry : m_entries)
        if (entry.Matches(e))
            return entry.Handler;
    return nullptr;
}

void TExceptionHandlers::ShowStandardException(const QString &message)
{
    ShowMessageOK(EnsureTrailingPeriod(message), mikError);
}

void TExceptionHandlers::HandleException(TObject *sender, std::exception_ptr e)
{
    if (!e)
        return;
    try
    {
        if (m_previous)
            m_previous(sender, e);
        try
        {
            std::rethrow_exception(e);
        }
        catch (const EAbort &)
        {
            // The user's own refusal: nothing to say.
        }
        catch (const std::exception &ex)
        {
            if (IExceptionHandlerPtr handler = FindHandler(ex))
                handler->Handle(sender, ex);
            else
                ShowStandardException(GetExceptionMessage(e));
        }
        catch (...)
        {
            ShowStandardException(GetExceptionMessage(e));
        }
    }
    catch (...)
    {
        // The chain itself raises nothing.
        qWarning("An exception handler raised");
    }
}

TExceptionHandlers &GetExceptionHandlers()
{
    // Being local to the function, the chain is constructed by the first call, so registrations
    // made during static initialisation find it ready.
    static TExceptionHandlers handlers;
    return handlers;
}

namespace {
// RegisterHandler returns nothing; the comma expression supplies the value that lets it run as an
// initialiser.
const bool UKExceptionHandlersRegistered = (GetExceptionHandlers().RegisterHandler<EGUIException>(
                             std::make_shared<TGUIExceptionHandler>()),
                         true);
} // namespace
