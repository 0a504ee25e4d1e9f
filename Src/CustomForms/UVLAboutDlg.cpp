/*
 * Builds the about box in code, without a form file: one tab with the program's version data and
 * links, one with the libraries in use, and a close button below. Texts about the program come
 * from its version information, while library versions are asked from the libraries when
 * Components() runs. Each link goes through LinkLabel, which hands the click to OpenVersionLink.
 * ShowAboutDlg runs the box modally, and it deletes itself when closed.
 */
#include "UVLAboutDlg.h"

#include "UKKernelImages.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLIcons.h"
#include "UVLVersionDisplay.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <curl/curl.h>
#include <firebird/Interface.h>
#include <gcrypt.h>
#include <gnu/libc-version.h>
#include <xlsxwriter.h>

namespace {

// A label whose text is a link of the kind; a click opens it.
QLabel *LinkLabel(QWidget *parent, const QString &name, const QString &text, int kind)
{
    // The anchor's href is a mere placeholder: the lambda carries the real target in its captured
    // text and kind. The text is escaped for display, but OpenVersionLink gets it unescaped. An
    // empty text gives an empty label with no anchor to click.
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setText(text.isEmpty() ? QString()
                                  : QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setCursor(Qt::PointingHandCursor);
    // The label is also the context object, so the connection ends when the label is destroyed.
    QObject::connect(label, &QLabel::linkActivated, label, [kind, text] { OpenVersionLink(kind, text); });
    return label;
}

QString FirebirdVersion()
{
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    if (!master)
        return QString();
    // The client packs its version as major * 256 + minor: 0x0400 gives 4 from the shift and 0
    // from the mask, shown as "4.0".
    const unsigned v = master->getUtilInterface()->getClientVersion();
    return QStringLiteral("%1.%2").arg(v >> 8).arg(v & 0xFF);
}

} // namespace

QList<TfrmAboutDlg::TComponent> TfrmAboutDlg::Components()
{
    // The order here is the order on the tab. gcry_check_version with a null argument makes no
    // comparison and just returns the version of the library.
    return {
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion()),
         QStringLiteral("Copyright (C) The Qt Company Ltd. and other contributors"), QStringLiteral("https://www.qt.io")},
        {QStringLiteral("Firebird"), FirebirdVersion(), QStringLiteral("Copyright (C) Firebird Project"),
         QStringLiteral("https://firebirdsql.org")},
        {QStringLiteral("libcurl"), QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version),
         QStringLiteral("Copyright (C) Daniel Stenberg and many contributors"), QStringLiteral("https://curl.se")},
        {QStringLiteral("libxlsxwriter"), QString::fromLatin1(lxw_version()), QStringLiteral("Copyright (C) John McNamara"),
         QStringLiteral("https://libxlsxwriter.github.io")},
        {QStringLiteral("libgcrypt"), QString::fromLatin1(gcry_check_version(nullptr)),
         QStringLiteral("Copyright (C) Free Software Foundation, Inc., g10 Code GmbH"),
         QStringLiteral("https://gnupg.org/software/libgcrypt")},
        {QStringLiteral("GNU gettext (GNU C Library)"), QString::fromLatin1(gnu_get_libc_version()),
         QStringLiteral("Copyright (C) Free Software Foundation, Inc."), QStringLiteral("https://www.gnu.org/software/gettext")},
    };
}

TfrmAboutDlg::TfrmAboutDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAboutDlg"));
    setWindowTitle(KTr("О программе Velmora"));
    // Makes the dialog free itself on closing, which ShowAboutDlg relies on instead of deleting
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    layout->addWidget(pcMain, 1);

    // Created without a parent; addTab below takes the page over, so the tab widget frees it.
    tsAbout = new QWidget();
    tsAbout->setObjectName(QStringLiteral("tsAbout"));
    auto *about = new QHBoxLayout(tsAbout);
    imgLogo = new QLabel(tsAbout);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    // If the image store has no such logo, the label simply stays empty and the layout still
    // holds.
    if (const TStoredImage *logo = GetKernelImages().Find(TdmIcons::siLogo))
        imgLogo->setPixmap(logo->GetIcon().pixmap(32, 32));
    imgLogo->setAlignment(Qt::AlignTop);
    about->addWidget(imgLogo);
    auto *texts = new QVBoxLayout();
    lblProductName = new QLabel(Format(QStringLiteral("%s (%s)"), {GetVersionInfoValue(QStringLiteral("ProductName"), true),
                                                                     GetVersionInfoValue(QStringLiteral("FileVersion"), true)}),
                                tsAbout);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    // This bold copy of the label's font is used again for the component names on the second tab.
    QFont bold = lblProductName->font();
    bold.setBold(true);
    lblProductName->setFont(bold);
    lblLegalCopyright = new QLabel(GetVersionInfoValue(QStringLiteral("LegalCopyright"), true), tsAbout);
    lblLegalCopyright->setObjectName(QStringLiteral("lblLegalCopyright"));
    lblHomePage = LinkLabel(tsAbout, QStringLiteral("lblHomePage"), GetVersionInfoValue(QStringLiteral("HomePage"), true),
                            vlkHomePage);
    lblContactEmail = LinkLabel(tsAbout, QStringLiteral("lblContactEmail"),
                                GetVersionInfoValue(QStringLiteral("ContactEmail"), true), vlkEmail);
    // The loop order sets the order from top to bottom, and the stretch after it keeps the lines
    // at the top of the page.
    for (QLabel *l : {lblProductName, lblLegalCopyright, lblHomePage, lblContactEmail})
        texts->addWidget(l);
    texts->addStretch(1);
    about->addLayout(texts, 1);
    pcMain->addTab(tsAbout, KTr("О программе"));

    tsComponents = new QWidget();
    tsComponents->setObjectName(QStringLiteral("tsComponents"));
    auto *scroll = new QScrollArea(tsComponents);
    scroll->setObjectName(QStringLiteral("sbComponents"));
    // Lets the inner widget follow the width of the visible area, so that the wrapped notice at
    // the end fits itself to the dialog.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *grid = new QVBoxLayout(list);
    // Numbers the object names, so the labels of one component share a suffix: the first gets
    // lblComponent0 and lblComponentUrl0.
    int n = 0;
    for (const TComponent &c : Components()) {
        auto *name = new QLabel(QStringLiteral("%1 %2").arg(c.Name, c.Version), list);
        name->setObjectName(QStringLiteral("lblComponent%1").arg(n));
        name->setFont(bold);
        auto *copyright = new QLabel(c.Copyright, list);
        grid->addWidget(name);
        grid->addWidget(copyright);
        grid->addWidget(LinkLabel(list, QStringLiteral("lblComponentUrl%1").arg(n), c.Address, vlkHomePage));
        grid->addSpacing(4);
        ++n;
    }
    auto *notice = new QLabel(KTr("Qt, libgcrypt и GNU gettext распространяются на условиях GNU Lesser General "
                                  "Public License (LGPL). Программа связана с ними динамически, поэтому их можно "
                                  "заменить другими совместимыми сборками."),
                              list);
    notice->setObjectName(QStringLiteral("lblLGPL"));
    // Without wrapping, this long text would force the list far wider than the dialog.
    notice->setWordWrap(true);
    grid->addWidget(notice);
    grid->addStretch(1);
    // Handed over only once its layout is set and filled, because Qt does not show a widget whose
    // layout is added after setWidget. The scroll area then owns it.
    scroll->setWidget(list);
    auto *componentsLayout = new QVBoxLayout(tsComponents);
    // No margins, so that the scroll area reaches the edges of the tab.
    componentsLayout->setContentsMargins(0, 0, 0, 0);
    componentsLayout->addWidget(scroll);
    pcMain->addTab(tsComponents, KTr("Компоненты"));

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnClose = new QPushButton(KTr("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Enter closes the box, as the default button of a dialog reacts to that key.
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(440, 340);
}

void ShowAboutDlg(QWidget *parent)
{
    // exec() returns after the dialog is closed, and with WA_DeleteOnClose it has deleted the
    // dialog by then, so dlg must not be used after that call.
    TfrmAboutDlg *dlg = CreateForm<TfrmAboutDlg>(parent);
    dlg->exec();
}

#include "moc_UVLAboutDlg.cpp"
