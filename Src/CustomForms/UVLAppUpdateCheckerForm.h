#pragma once
// The window that offers a newer version, the handler that opens it, and the
// entry point of the update check.

#include "UKFormManager.h"
#include "UVLAppUpdateChecker.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Params: own version text, offered version text, last changes, download address.
class TfrmAppUpdateChecker : public TfrmUnique
{
    Q_OBJECT
public:
    explicit TfrmAppUpdateChecker(const TFormContext &context, QWidget *parent = nullptr);

    QLabel *imgUpdate;
    QLabel *lblInfo;
    QLabel *lblCurrentVersion;
    QLabel *lblNewVersion;
    QPlainTextEdit *memLastChanges;
    QLabel *lblDownload;
    QPushButton *btnClose;

    const QString &DownloadUrl() const { return m_downloadUrl; }
    // Opens the address with the desktop; only http and https.
    void OpenDownloadPage();

private:
    QString m_downloadUrl;
};

class TAppUpdateCheckHandler : public IAppUpdateHandler
{
public:
    // OwnVersion: the program's "FileVersion"; Manager: where the window opens.
    TAppUpdateCheckHandler(bool interactive, QString formId, QString ownVersion, TFormManager *manager);

    void Found(const TAppVersion &version, const QString &lastChanges, const QString &downloadUrl) override;
    void Error(const QString &text) override;

    bool Interactive() const { return m_interactive; }
    bool Finished() const { return m_finished; }

private:
    bool m_interactive;
    bool m_finished = false;
    QString m_formId;
    QString m_ownVersion;
    TFormManager *m_manager;
};

// The silent check at start-up and "Проверить сейчас"; FormId names the window
// that shows an offered update ("AppUpdateChecker").
void CheckForUpdates(const QString &formId, const TInternetProxyParams *proxyParams, bool interactive);
