#pragma once
// The chain that turns every exception reaching the application into one
// message for the user: a handler is chosen by the exception's class, the
// nearest registered ancestor winning; what has none gets the standard box.

#include "UKAppException.h"
#include "UKObject.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

class IExceptionHandler : public IInterface
{
public:
    virtual void Handle(TObject *sender, const std::exception &e) = 0;
};
using IExceptionHandlerPtr = std::shared_ptr<IExceptionHandler>;

// Shows the handler's text, with a final period, in an OK box.
class TMessageBoxExceptionHandler : public IExceptionHandler
{
public:
    void Handle(TObject *sender, const std::exception &e) override;
    virtual void GetMessageText(const std::exception &e, QString &text) = 0;
    virtual int GetIconKind() const; // information
};

class TGUIExceptionHandler : public TMessageBoxExceptionHandler
{
public:
    void GetMessageText(const std::exception &e, QString &text) override;
};

class TExceptionHandlers
{
public:
    // Installs itself as the application's exception handler; the destructor
    // puts the previous one back.
    TExceptionHandlers();
    ~TExceptionHandlers();
    TExceptionHandlers(const TExceptionHandlers &) = delete;
    TExceptionHandlers &operator=(const TExceptionHandlers &) = delete;

    // A second registration of the same class replaces the first.
    template <class E>
    void RegisterHandler(const IExceptionHandlerPtr &handler)
    {
        TEntry entry;
        entry.Type = std::type_index(typeid(E));
        entry.Matches = [](const std::exception &e) { return dynamic_cast<const E *>(&e) != nullptr; };
        entry.ThrowNull = [] { throw static_cast<E *>(nullptr); };
        entry.CatchesNull = [](const std::function<void()> &thrower) {
            try
            {
                thrower();
            }
            catch (E *)
            {
                return true;
            }
            catch (...)
            {
            }
            return false;
        };
        entry.Handler = handler;
        Add(std::move(entry));
    }
    // The handler that serves the exception's class, or null.
    IExceptionHandlerPtr FindHandler(const std::exception &e) const;

    void HandleException(TObject *sender, std::exception_ptr e);
    // What an exception without a handler gets: its message in an error box.
    static void ShowStandardException(const QString &message);

private:
    struct TEntry
    {
        std::type_index Type = std::type_index(typeid(void));
        std::function<bool(const std::exception &)> Matches;
        // Class relations are asked by throwing a null pointer of one class
        // and catching it as a pointer to the other.
        std::function<void()> ThrowNull;
        std::function<bool(const std::function<void()> &)> CatchesNull;
        IExceptionHandlerPtr Handler;
    };
    void Add(TEntry entry);

    // Descendants stand before their ancestors, so the first match is the nearest.
    std::vector<TEntry> m_entries;
    TApplicationExceptionHandler m_previous;
};

// The process-wide chain, created (and installed) on first use.
TExceptionHandlers &GetExceptionHandlers();
