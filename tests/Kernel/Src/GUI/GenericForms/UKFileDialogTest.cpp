/*
 * Opens the save dialog on a prepared folder and checks that its texts read in Russian and that
 * the chosen name gets its suffix. The folder's contents are made first; then an answer is queued
 * that inspects the open dialog, collects the visible texts, types a name and accepts. After
 * AskSaveFileName returns, the collected texts are searched for Latin words. A separate test
 * checks the size format on its own.
 */
#include "UKFileDialog.h"
#include "UKQtRussian.h"

#include "WindowTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

// Latin words other than file names and format names are Qt's English.
bool HasEnglishWord(const QString &text)
{
    // The comparison is case-sensitive: "PDF" passes, but "pdf" would count as English.
    static const QStringList allowed{"PDF"};
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("[^A-Za-z]+")), Qt::SkipEmptyParts))
        if (!allowed.contains(word))
            return true;
    return false;
}

QString RowText(QTreeView *view, const QString &name, int column)
{
    // Rows are counted under the view's root index, the folder being shown, and not under the root
    // of the model. A missing name gives a text with Latin words, so it fails the language check
    // as well.
    QAbstractItemModel *model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < model->rowCount(root); ++r)
        if (model->index(r, 0, root).data().toString() == name)
            return model->index(r, column, root).data().toString();
    return QStringLiteral("<no row %1>").arg(name);
}

} // namespace

// Everything the save dialog shows reads in Russian: Qt's own labels and buttons, the column titles,
// and the dates, sizes and types of the files.
TEST(FileDialog, DatesSizesAndQtsOwnTextsInRussian)
{
    const TQtRussian russian;
    QTemporaryDir dir;
    QFile report(dir.filePath(QStringLiteral("отчет.pdf")));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    // 2048 / 1024 gives the 2,00 кБ expected in the size column.
    report.write(QByteArray(2048, 'x'));
    report.close();
    const QDateTime modified(QDate(2024, 3, 5), QTime(14, 7));
    // Reopened after the content was written, because a later write would change the modification
    // time again. ReadWrite keeps the content, where WriteOnly alone would empty the file.
    ASSERT_TRUE(report.open(QIODevice::ReadWrite));
    ASSERT_TRUE(report.setFileTime(modified, QFileDevice::FileModificationTime));
    report.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Архив")));

    QStringList seen;
    QString chosen;
    {
        TDialogAnswerer answers;
        answers.Then([&](QWidget *dialog) {
            auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            ASSERT_NE(view, nullptr);
            // The file model reads the folder in the background, so the file and the subfolder may
            // not be listed at once.
            WaitUntil([&] { return view->model()->rowCount(view->rootIndex()) >= 2; });
            // 2048 bytes, the time the file was written, the folder's type.
            EXPECT_EQ(RowText(view, "отчет.pdf", 1), "2,00 кБ");
            EXPECT_EQ(RowText(view, "отчет.pdf", 3), "05.03.2024 14:07");
            EXPECT_EQ(RowText(view, "Архив", 2), "Папка");
            EXPECT_EQ(RowText(view, "Архив", 1), "");
            for (int c = 0; c < 4; ++c)
                seen << view->model()->headerData(c, Qt::Horizontal).toString();
            // Column 0 is left out: it holds the file names, which may well contain Latin letters.
            for (const char *name : {"отчет.pdf", "Архив"})
                for (int c = 1; c < 4; ++c)
                    seen << RowText(view, name, c);
            // Qt keeps hidden labels in the dialog too; only what the user can see has to be in
            // Russian.
            for (auto *label : dialog->findChildren<QLabel *>())
                if (label->isVisible())
                    seen << label->text();
            for (auto *button : dialog->findChildren<QPushButton *>())
                if (button->isVisible())
                    seen << button->text();
            seen << dialog->windowTitle();
            EXPECT_TRUE(GrabToPng(dialog, ShotPath("velmora-file-dialog.png")));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // Typed without a suffix, so the .pdf in the result must come from the default suffix
            // passed below.
            name->setText(QStringLiteral("новый"));
            qobject_cast<QDialog *>(dialog)->accept();
        });
        chosen = AskSaveFileName(nullptr, QStringLiteral("Сохранить отчет"), dir.path(),
                                 QStringLiteral("Документы PDF (*.pdf)"), QStringLiteral("pdf"));
        EXPECT_TRUE(answers.AllAnswered());
    }
    EXPECT_EQ(chosen, dir.filePath(QStringLiteral("новый.pdf")));
    // Makes sure that the column titles were collected at all; over an empty list the loop below
    // would pass without checking anything.
    EXPECT_TRUE(seen.contains("Дата изменения")) << seen.join(" | ").toStdString();
    for (const QString &text : std::as_const(seen))
        EXPECT_FALSE(HasEnglishWord(text)) << text.toStdString();
}

TEST(FileDialog, SizesReadAsRussianUnits)
{
    struct TCase
    {
        qint64 Bytes;
        const char *Text;
    };
    // 1023 and 1024 stand on both sides of the step from whole bytes to two decimals. The last
    // case is 3 MB plus half of one, 3,50 МБ.
    const TCase cases[] = {{0, "0 Б"}, {1023, "1023 Б"}, {1024, "1,00 кБ"}, {3 * 1024 * 1024 + 512 * 1024, "3,50 МБ"}};
    for (const TCase &c : cases)
        EXPECT_EQ(TRussianFileModel::SizeText(c.Bytes), QString::fromUtf8(c.Text)) << c.Bytes;
}
