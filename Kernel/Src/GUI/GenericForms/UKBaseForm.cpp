/*
 * Runs a form's creation steps in a fixed order and builds the frame of a dialog. The frame is a
 * client area above a row with a line, OK and Cancel. Its widgets all descend from the form, which
 * frees them, so the returned pointers are good only while the form lives.
 */
#include "UKBaseForm.h"

#include "UKGUIUtils.h"
#include "UKTranslate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

void TBaseForm::RunCreateHooks()
{
    ApplyScale(FormWidget(), false);
    InitForm();
    AfterInitForm();
    AfterConstruction();
}

// The form must not have a layout yet, as Qt refuses a second one. The clicks of both buttons are
// left unconnected here.
TDialogFrame BuildDialogFrame(QWidget *form, const QString &okCancelName, const QString &okName)
{
    TDialogFrame f;
    f.Client = new QFrame(form);
    f.Client->setObjectName(QStringLiteral("pnlClient"));
    f.ClientLayout = new QVBoxLayout(f.Client);

    f.Buttons = new QFrame(form);
    f.Buttons->setObjectName(QStringLiteral("pnlButtons"));
    f.Bevel = new QFrame(f.Buttons);
    f.Bevel->setObjectName(QStringLiteral("bvButtons"));
    f.Bevel->setFrameShape(QFrame::HLine);
    f.Bevel->setFrameShadow(QFrame::Sunken);
    f.OKCancel = new QFrame(f.Buttons);
    f.OKCancel->setObjectName(okCancelName);
    f.OK = new QPushButton(KTr("OK"), f.OKCancel);
    f.OK->setObjectName(okName);
    f.OK->setDefault(true);
    f.Cancel = new QPushButton(KTr("Отмена"), f.OKCancel);
    f.Cancel->setObjectName(QStringLiteral("btnCancel"));
    QWidget::setTabOrder(f.OK, f.Cancel);

    auto *okCancel = new QHBoxLayout(f.OKCancel);
    okCancel->setContentsMargins(0, 0, 0, 0);
    okCancel->addWidget(f.OK);
    okCancel->addWidget(f.Cancel);
    auto *buttons = new QVBoxLayout(f.Buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(f.Bevel);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 8);
    row->addStretch();
    row->addWidget(f.OKCancel);
    buttons->addLayout(row);

    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives the client area the extra height when the dialog grows.
    layout->addWidget(f.Client, 1);
    layout->addWidget(f.Buttons);
    return f;
}
