#pragma once
// name=value parameters of a command line; names compare without regard to
// case and a missing name reads as the empty text.

#include "UKMap.h"

#include <QString>
#include <QStringList>
#include <memory>

class TCommandLineParams : public TObject
{
    K_CLASS(TCommandLineParams, TObject)
public:
    explicit TCommandLineParams(const QString &commandLine = QString());
    // From the arguments this process was started with.
    static std::unique_ptr<TCommandLineParams> CreateFromProcess();
    // From a program's arguments, already split (without the program itself).
    static std::unique_ptr<TCommandLineParams> CreateFromArguments(const QStringList &arguments);

    void Parse(const QString &commandLine);
    QString Value(const QString &name) const { return m_params->GetString(name); }
    IStringMap &Params() const { return *m_params; }
    // name="value" items in key order, inner quotes doubled, joined by blanks.
    QString GetAsText() const;

private:
    std::shared_ptr<TDefValueStringMap> m_params;
};
