// The window-test helpers themselves: later window tests rely on them.
#include "WindowTestSupport.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace WindowTest;

TEST(WindowTestSupportTest, AnswersMessageBoxesInTheOrderTheyAppear)
{
    // Each static question() call blocks in its own modal loop until a button closes the box, so
    // both answers have to be queued before the first box opens.
    TDialogAnswerer answerer;
    answerer.ThenClick(QMessageBox::No).ThenClick(QMessageBox::Yes);
    const auto first = QMessageBox::question(nullptr, QStringLiteral("Velmora"), QStringLiteral("Удалить запись?"));
    const auto second = QMessageBox::question(nullptr, QStringLiteral("Velmora"), QStringLiteral("Сохранить изменения?"));
    // The two answers differ, so taking them in the wrong order would fail here.
    EXPECT_EQ(first, QMessageBox::No);
    EXPECT_EQ(second, QMessageBox::Yes);
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(answerer.SeenTexts(), (QStringList{QStringLiteral("Удалить запись?"), QStringLiteral("Сохранить изменения?")}));
}

TEST(WindowTestSupportTest, ClicksDialogButtonsByTextOrObjectName)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("dlgTest"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    // The ampersand only marks the keyboard mnemonic; the answer queued below names the button
    // without it.
    auto *cancel = new QPushButton(QStringLiteral("&Отмена"), &dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QHBoxLayout(&dialog);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    EXPECT_EQ(FindTopLevel<QDialog>(QStringLiteral("dlgTest")), &dialog);
    EXPECT_EQ(FindWidget<QPushButton>(&dialog, QStringLiteral("btnCancel")), cancel);
    EXPECT_EQ(FindWidget<QPushButton>(&dialog, QStringLiteral("btnMissing")), nullptr);

    TDialogAnswerer answerer;
    // The first answer matches a caption, the second an object name. The same dialog runs twice,
    // so reject and then accept show which button each one reached.
    answerer.ThenClick(QStringLiteral("Отмена")).ThenClick(QStringLiteral("btnOK"));
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(answerer.Answered(), 2);
}

TEST(WindowTestSupportTest, AClickOnADisabledButtonDoesNothing)
{
    QPushButton button(QStringLiteral("Прервать"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.show();
    Click(&button);
    // The enabled click has to count first, otherwise an unchanged count later would prove
    // nothing.
    EXPECT_EQ(clicks, 1);
    button.setEnabled(false);
    Click(&button);
    PostClick(&button);
    // A posted click arrives through the event loop; without pumping, the count would stay at 1
    // even if the disabled button reacted.
    PumpEvents();
    EXPECT_EQ(clicks, 1);
}

TEST(WindowTestSupportTest, AnUnexpectedDialogFailsTheTestInsteadOfHangingIt)
{
    TDialogAnswerer answerer;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Velmora"), QStringLiteral("Неожиданный вопрос"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    int result = -1;
    // The macro passes only if exec() reports exactly one non-fatal failure containing this text.
    // Unlike its fatal counterpart, it lets the statement use local variables.
    EXPECT_NONFATAL_FAILURE(result = box.exec(), "unexpected modal dialog");
    // Cancel is the box's escape button, so dismissing the box yields it rather than Ok or the
    // initial -1.
    EXPECT_EQ(result, QMessageBox::Cancel);
}
