/*
 * Splits a command line into name=value tokens and keeps them in a map with an empty default text.
 * Arguments that arrive already split are joined back into one line first, so both routes go
 * through Parse. Parse clears the map, so a second call replaces the earlier parameters.
 */
#include "UKCommandLineParams.h"

#include <QCoreApplication>

namespace {
const QChar Quote = QLatin1Char('"');

QString UnquoteValue(const QString &value)
{
    // Text without a leading quote is returned unchanged. Otherwise a doubled quote stands for one
    // and a single quote ends the value, the rest being dropped: "a""b"c gives a"b.
    if (!value.startsWith(Quote))
        return value;
    QString r;
    for (int i = 1; i < value.size(); ++i) {
        if (value[i] == Quote) {
            if (i + 1 < value.size() && value[i + 1] == Quote) {
                r += Quote;
                ++i;
                continue;
            }
            break;
        }
        r += value[i];
    }
    return r;
}

QString QuoteValue(const QString &value)
{
    QString doubled = value;
    doubled.replace(Quote, QStringLiteral("\"\""));
    return Quote + doubled + Quote;
}
} // namespace

TCommandLineParams::TCommandLineParams(const QString &commandLine)
    : m_params(std::make_shared<TDefValueStringMap>(QString(), 2))
{
    Parse(commandLine);
}

std::unique_ptr<TCommandLineParams> TCommandLineParams::CreateFromProcess()
{
    return CreateFromArguments(QCoreApplication::arguments());
}

std::unique_ptr<TCommandLineParams> TCommandLineParams::CreateFromArguments(const QStringList &arguments)
{
    // The arguments are already split; quote each one back so that a value
    // with blanks stays one token.
    QStringList quoted;
    // The whole argument is quoted, not just its value: name=a b becomes "name=a b", which Parse
    // reads as one token. An argument that already has a quote passes as it is.
    for (const QString &arg : arguments)
        quoted << (arg.contains(Quote) || !arg.contains(QLatin1Char(' ')) ? arg : QuoteValue(arg));
    return std::make_unique<TCommandLineParams>(quoted.join(QLatin1Char(' ')));
}

void TCommandLineParams::Parse(const QString &commandLine)
{
    m_params->Clear();
    QString token;
    bool inQuotes = false;
    auto takeToken = [&] {
        const int eq = token.indexOf(QLatin1Char('='));
        // Splits at the first equals sign, so a=b=c gives a the value b=c. Tokens with no name or
        // no sign are skipped, as are the empty ones between repeated blanks.
        if (eq > 0) {
            const QString name = token.left(eq);
            const QString value = UnquoteValue(token.mid(eq + 1));
            // An empty value is not stored, so it leaves an earlier value of the same name in
            // place.
            if (!value.isEmpty())
                m_params->Put(name, value);
        }
        token.clear();
    };
    for (int i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine[i];
        if (c == Quote && (i == 0 || commandLine[i - 1] != Quote)) {
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes || c.unicode() > 32)
            token += c;
        else
            takeToken();
    }
    // The last token has no blank after it to end it.
    takeToken();
}

QString TCommandLineParams::GetAsText() const
{
    QStringList items;
    for (const QString &name : m_params->Keys())
        items << name + QLatin1Char('=') + QuoteValue(m_params->GetString(name));
    return items.join(QLatin1Char(' '));
}
