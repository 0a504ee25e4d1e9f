#pragma once
// The program's file dialogs: Qt's own dialog rather than the desktop's, so
// that every text in it follows the program's translation and its dates,
// sizes and folder types read in Russian as the rest of the program does.

#include <QFileDialog>
#include <QIdentityProxyModel>

// Russian texts for the columns Qt's file model fills from the system locale.
class TRussianFileModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static QString SizeText(qint64 bytes);
};

// A file dialog of Qt's own with the Russian texts; not shown yet.
class TFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    TFileDialog(QWidget *parent, const QString &caption, const QString &directory, const QString &filter);
};

// The chosen file, or empty when the user cancelled.
QString AskSaveFileName(QWidget *parent, const QString &caption, const QString &path, const QString &filter,
                        const QString &defaultSuffix = QString(), const QString &objectName = QString());
// The chosen folder, or empty when the user cancelled.
QString AskExistingDirectory(QWidget *parent, const QString &caption, const QString &directory);
