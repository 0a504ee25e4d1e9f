/*
 * Runs the update check and shows its result. CheckForUpdates reads the program's own version and
 * gives the checker a handler; the handler compares that version with the one found and opens the
 * window when the found one is newer. The window gets its texts and the download address as four
 * positional form parameters, so the order in Found and in the window's constructor must agree. In
 * a silent check neither "no updates" nor an error is shown to the user. The form and the check's
 * runner are registered during static initialisation.
 */
#include "UVLAppUpdateCheckerForm.h"

#include "UKApplication.h"
#include "UKGUIUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLSystemDefaultSettings.h"

#include <QDesktopServices>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

// Builds the window in code and fills it at the end from parameters 0 to 3: own version, offered
// version, changes and download address. They are read by index, so a new parameter belongs after
// these four unless Found is changed along with it.
TfrmAppUpdateChecker::TfrmAppUpdateChecker(const TFormContext &context, QWidget *parent)
    : TfrmUnique(context, parent)
{
    setObjectName(QStringLiteral("frmAppUpdateChecker"));
    setWindowTitle(KTr("Проверка обновлений"));

    imgUpdate = new QLabel(this);
    imgUpdate->setObjectName(QStringLiteral("imgUpdate"));
    imgUpdate->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    lblInfo = new QLabel(KTr("Для скачивания доступна новая версия программы ") + QStringLiteral("\"") +
                             KTr("Velmora - Домашняя бухгалтерия") + QStringLiteral("\""),
                         this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);

    auto *lblCurrentCaption = new QLabel(KTr("Текущая версия:"), this);
    lblCurrentCaption->setObjectName(QStringLiteral("lblCurrentCaption"));
    lblCurrentVersion = new QLabel(this);
    lblCurrentVersion->setObjectName(QStringLiteral("lblCurrentVersion"));
    auto *lblNewCaption = new QLabel(KTr("Новая версия:"), this);
    lblNewCaption->setObjectName(QStringLiteral("lblNewCaption"));
    lblNewVersion = new QLabel(this);
    lblNewVersion->setObjectName(QStringLiteral("lblNewVersion"));
    QFont bold = lblNewVersion->font();
    bold.setBold(true);
    lblNewVersion->setFont(bold);

    auto *lblChanges = new QLabel(KTr("Последние изменения:"), this);
    lblChanges->setObjectName(QStringLiteral("lblLastChanges"));
    memLastChanges = new QPlainTextEdit(this);
    memLastChanges->setObjectName(QStringLiteral("memLastChanges"));
    memLastChanges->setReadOnly(true);
    memLastChanges->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblChanges->setBuddy(memLastChanges);

    lblDownload = new QLabel(this);
    lblDownload->setObjectName(QStringLiteral("lblDownload"));
    // The "#" is a placeholder that makes the label emit linkActivated; the real address stays in
    // m_downloadUrl. The caption is escaped because it is set inside HTML markup.
    lblDownload->setText(QStringLiteral("<a href=\"#\" style=\"color: palette(highlight)\">%1</a>")
                             .arg(KTr("Перейти на страницу загрузки").toHtmlEscaped()));
    lblDownload->setCursor(Qt::PointingHandCursor);
    lblDownload->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(lblDownload, &QLabel::linkActivated, this, Guarded([this] { OpenDownloadPage(); }));

    btnClose = new QPushButton(KTr("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, [this] { CloseForm(); });

    auto *top = new QHBoxLayout;
    top->addWidget(imgUpdate, 0, Qt::AlignTop);
    top->addWidget(lblInfo, 1);
    auto *versions = new QGridLayout;
    versions->addWidget(lblCurrentCaption, 0, 0);
    versions->addWidget(lblCurrentVersion, 0, 1);
    versions->addWidget(lblNewCaption, 1, 0);
    versions->addWidget(lblNewVersion, 1, 1);
    versions->setColumnStretch(1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblDownload);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(versions);
    layout->addWidget(lblChanges);
    layout->addWidget(memLastChanges, 1);
    layout->addLayout(bottom);

    lblCurrentVersion->setText(GetParam(0).AsString());
    lblNewVersion->setText(GetParam(1).AsString());
    // Set as plain text, so markup characters in the list of changes appear as typed.
    memLastChanges->setPlainText(GetParam(2).AsString());
    m_downloadUrl = GetParam(3).AsString();
    setFixedSize(420, 320);
}

// An address that IsWebAddress turns down is ignored without a message, and so is an empty one if
// that function rejects it.
void TfrmAppUpdateChecker::OpenDownloadPage()
{
    if (IsWebAddress(m_downloadUrl))
        QDesktopServices::openUrl(QUrl(m_downloadUrl, QUrl::StrictMode));
}

// The manager is kept as a bare pointer and must outlive the handler.
TAppUpdateCheckHandler::TAppUpdateCheckHandler(bool interactive, QString formId, QString ownVersion,
                                               TFormManager *manager)
    : m_interactive(interactive), m_formId(std::move(formId)), m_ownVersion(std::move(ownVersion)),
      m_manager(manager)
{
}

void TAppUpdateCheckHandler::Found(const TAppVersion &version, const QString &lastChanges,
                                   const QString &downloadUrl)
{
    m_finished = true;
    TAppVersion own;
    // A version of our own that does not parse offers nothing.
    if (TAppVersion::Parse(m_ownVersion, own) && own < version) {
        // The list fills the window's parameters 0 to 3 in the order its constructor reads them.
        m_manager->OpenForm(m_formId, QString(), nullptr, nullptr,
                            {TVariant(m_ownVersion), TVariant(version.Text()), TVariant(lastChanges),
                             TVariant(downloadUrl)});
    } else if (m_interactive) {
        ShowMessageOK(KTr("Обновлений не обнаружено"), mikInformation);
    }
}

// Marks the check as finished even when it is silent and the text is dropped, so Finished() tells
// the end of a check and not its success.
void TAppUpdateCheckHandler::Error(const QString &text)
{
    m_finished = true;
    if (m_interactive)
        ShowMessageOK(text, mikError);
}

void CheckForUpdates(const QString &formId, const TInternetProxyParams *proxyParams, bool interactive)
{
    // Shared ownership lets the checker hold the handler on its own account for as long as it
    // needs it.
    auto handler = std::make_shared<TAppUpdateCheckHandler>(
        interactive, formId, GetVersionInfoValue(QStringLiteral("FileVersion"), true), &GetFormManager());
    // An interactive check runs under a progress window. Its lambda captures the locals by
    // reference, so it must not be run after this function has returned. The silent check passes a
    // null progress instead.
    TAppUpdateChecker checker;
    if (interactive)
        RunWithProgress([&](const IProgressPtr &progress) { checker.Check(progress, proxyParams, handler); });
    else
        checker.Check(nullptr, proxyParams, handler);
}

namespace {
// The initialiser runs while the program's statics are set up, so the form id and the runner are
// known before main() starts. The returned value has no meaning beyond giving the constant
// something to hold.
const bool UVLAppUpdateCheckerFormRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("AppUpdateChecker");
    info.FormClass = FormClassOf<TfrmAppUpdateChecker>();
    info.Register();
    // The main window's start-up check and the settings page's "Проверить сейчас".
    RegisterUpdateCheckRunner([](TInternetProxyParams *proxy, bool interactive) {
        CheckForUpdates(QStringLiteral("AppUpdateChecker"), proxy, interactive);
    });
    return true;
}();
} // namespace

#include "moc_UVLAppUpdateCheckerForm.cpp"
