#include "UVLDBUpdate1_2_2.h"

#include "UKCodec.h"
#include "UKException.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLDatabase.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// The library's file in the plug-in folder beside the program the data folder
// belongs to; empty for a name that could leave that folder.
QString PluginFile(const QString &dllName)
{
    if (dllName.isEmpty() || dllName.contains(QLatin1Char('/')) || dllName.contains(QLatin1Char('\\')) ||
        dllName.contains(QStringLiteral("..")))
        return {};
    const IDatabasePtr database = GetDatabase();
    const QString programFile = database ? database->GetProgramFile() : QCoreApplication::applicationFilePath();
    return ExpandRelativePath(QStringLiteral("Plugins/") + dllName, programFile);
}

} // namespace

TDBUpdate1_2_2::TDBUpdate1_2_2()
    : TDBUpdateStep(1, 2, 2, true)
{
}

QString TDBUpdate1_2_2::GetDescription()
{
    return KTr("Сохранение плагинов в базу данных");
}

void TDBUpdate1_2_2::Execute()
{
    IQueryPtr rows = RunStepSQL(QStringLiteral("SELECT Id, DllName FROM MoneyTypeRatePlugin"));
    IQueryPtr update =
        PrepareStepSQL(QStringLiteral("UPDATE MoneyTypeRatePlugin SET DllCode = :DllCode WHERE Id = :Id"));
    while (rows->Next()) {
        const QString path = PluginFile(rows->GetValue(1).AsString());
        if (path.isEmpty() || !QFile::exists(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            RaiseKernelErrorFmt(KTr("Не удалось прочитать файл \"%0:s\": %1:s"), {path, file.errorString()});
        // Binary BLOBs carry their bytes as Windows-1251 text, which keeps every byte.
        update->SetParamValueByName(QStringLiteral("DllCode"), DecodeWin1251(file.readAll()));
        update->SetParamValueByName(QStringLiteral("Id"), rows->GetValue(0));
        update->Execute();
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_2_2> UVLDBUpdate1_2_2Registered;
} // namespace
