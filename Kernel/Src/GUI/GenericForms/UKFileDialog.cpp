/*
 * Builds Qt's own file dialog with Russian column texts and offers it as two modal questions. The
 * dialog sees the file system through TRussianFileModel, which rewrites only the displayed size,
 * type and date and leaves the rest to Qt. AskSaveFileName and AskExistingDirectory each run a
 * dialog of their own and return the first selected path.
 */
#include "UKFileDialog.h"

#include "UKTranslate.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>
#include <QLocale>

namespace {
// The columns of Qt's file model.
enum { FileSizeColumn = 1, FileTypeColumn = 2, FileDateColumn = 3 };
} // namespace

QString TRussianFileModel::SizeText(qint64 bytes)
{
    // Small sizes keep the exact count: 1023 is shown in bytes, while 1024 already goes to Qt's
    // formatter, with two decimals and units in steps of 1024.
    if (bytes < 1024)
        return QStringLiteral("%1 ").arg(bytes) + KTr("Б");
    return QLocale(QLocale::Russian).formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat);
}

QVariant TRussianFileModel::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    // The file system model understands only its own indexes, so the proxy's index is mapped
    // before it is asked about the entry.
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case FileSizeColumn:
        return files->isDir(source) ? QString() : SizeText(files->size(source));
    case FileTypeColumn:
        // Qt's catalogue has no Russian for its folder type.
        return files->isDir(source) ? KTr("Папка") : QIdentityProxyModel::data(index, role);
    case FileDateColumn:
        return QLocale(QLocale::Russian).toString(files->lastModified(source), QStringLiteral("dd.MM.yyyy HH:mm"));
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

TFileDialog::TFileDialog(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
    : QFileDialog(parent, caption, directory, filter)
{
    setObjectName(QStringLiteral("FileDialog"));
    // Comes before the set-up below, which relies on Qt's own widgets: a native dialog would use
    // neither the proxy model nor the child views looked up here.
    setOption(QFileDialog::DontUseNativeDialog);
    setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    setProxyModel(new TRussianFileModel(this));
    setViewMode(QFileDialog::Detail);
    // Sizes, types and dates are read whole; the names take the rest.
    if (auto *view = findChild<QTreeView *>(QStringLiteral("treeView"))) {
        // Otherwise the last column would also claim spare width that is meant for the names in
        // column 0.
        view->header()->setStretchLastSection(false);
        view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column : {FileSizeColumn, FileTypeColumn, FileDateColumn})
            view->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // The places on the left are read whole too.
    if (auto *splitter = findChild<QSplitter *>(QStringLiteral("splitter")))
        splitter->setSizes({170, 590});
    // The width equals the splitter's two parts, 170 + 590 = 760.
    resize(760, 440);
}

QString AskSaveFileName(QWidget *parent, const QString &caption, const QString &path, const QString &filter,
                        const QString &defaultSuffix, const QString &objectName)
{
    TFileDialog dialog(parent, caption, path, filter);
    if (!objectName.isEmpty())
        dialog.setObjectName(objectName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds the suffix only to a name typed without one: with "txt", "report" becomes
    // "report.txt".
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString AskExistingDirectory(QWidget *parent, const QString &caption, const QString &directory)
{
    TFileDialog dialog(parent, caption, directory, QString());
    // Directory mode makes a folder the answer; ShowDirsOnly then keeps files out of the list.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
