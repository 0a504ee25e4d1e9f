/*
 * Runs a module frame's display code under a guard, finds the form manager through which clicks
 * open forms, and builds the link panel shown below the data. A failure is latched in
 * m_displayFailed, so a frame reports one display error in its life, and the report goes out from
 * the event loop once the current event is over.
 */
#include "UVLInfoWindowModuleFrame.h"

#include "UKApplication.h"
#include "UKFormManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <exception>

TfrInfoWindowModule::TfrInfoWindowModule(QWidget *owner)
    : TfrInfoWindowBase(owner)
{
}

void TfrInfoWindowModule::ReportDisplayErrors(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        if (m_displayFailed)
            return;
        m_displayFailed = true;
        const QString message = QString::fromUtf8(e.what());
        // The handler takes the frame out of its tile: not while it paints.
        QTimer::singleShot(0, this, [this, message] {
            // OnDisplayError is read when the timer fires, so a handler set after the failure is
            // still called. With the frame as the timer's context, the call is dropped if the
            // frame is destroyed first.
            if (OnDisplayError)
                OnDisplayError(message);
        });
    }
}

TFormManager &TfrInfoWindowModule::FormManager() const
{
    if (m_manager)
        return *m_manager;
    // A TfrmUnique without a manager does not end the search; the walk goes on to the forms around
    // it.
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *f = dynamic_cast<TfrmUnique *>(p); f && f->Manager())
            return *f->Manager();
    return GetFormManager();
}

TInfoWindowLinkPanel TfrInfoWindowModule::NewLinkPanel(const QString &text, const QPixmap &picture,
                                                       const std::function<void()> &onClick)
{
    TInfoWindowLinkPanel p;
    p.Panel = new QWidget(this);
    p.Panel->setObjectName(QStringLiteral("pnlDownloadRates"));
    auto *outer = new QHBoxLayout(p.Panel);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->addStretch(1);
    p.Align = new QWidget(p.Panel);
    p.Align->setObjectName(QStringLiteral("pnlDownloadRatesAlign"));
    auto *inner = new QHBoxLayout(p.Align);
    inner->setContentsMargins(0, 0, 0, 0);
    p.Image = new QLabel(p.Align);
    p.Image->setObjectName(QStringLiteral("imgDownloadRates"));
    p.Image->setPixmap(picture);
    p.Label = new QLabel(p.Align);
    p.Label->setObjectName(QStringLiteral("lblDownloadRates"));
    p.Label->setCursor(Qt::PointingHandCursor);
    p.Label->setTextFormat(Qt::RichText);
    p.Label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
    // onClick is captured by value, so the caller's function object need not outlive this call.
    connect(p.Label, &QLabel::linkActivated, this, Guarded([onClick] { onClick(); }));
    inner->addWidget(p.Image);
    inner->addWidget(p.Label);
    outer->addWidget(p.Align);
    return p;
}

#include "moc_UVLInfoWindowModuleFrame.cpp"
