// A data plug-in for the tests of the data folder object. Built twice: with
// every export and a backup folder longer than the buffer, and without
// CloseDllStr with a short folder.
#include <cstdint>
#include <cstring>

namespace {
const char Description[] = "Семья Ивановых";
constexpr int32_t DescriptionHandle = 7;
int32_t closedCount = 0;
int32_t initializeCount = 0;
char initializeArgs[512] = {};
} // namespace

extern "C" {

__attribute__((visibility("default"))) void Initialize(const char *a, const char *b)
{
    ++initializeCount;
    std::strncpy(initializeArgs, a, 200);
    std::strcat(initializeArgs, "|");
    std::strncat(initializeArgs, b, 200);
}

__attribute__((visibility("default"))) int32_t GetDescription()
{
    return DescriptionHandle;
}

__attribute__((visibility("default"))) void GetDllStr(int32_t handle, char *buffer, int32_t *length)
{
    if (handle != DescriptionHandle) {
        *length = 0;
        return;
    }
    if (!buffer) {
        *length = int32_t(std::strlen(Description));
        return;
    }
    std::memcpy(buffer, Description, size_t(*length));
}

#ifndef VELMORA_TEST_PLUGIN_NO_CLOSE
__attribute__((visibility("default"))) void CloseDllStr(int32_t handle)
{
    if (handle == DescriptionHandle)
        ++closedCount;
}
#endif

__attribute__((visibility("default"))) void GetDefaultBackupSettings(uint8_t *doOnExit, char *folder,
                                                                     int32_t *maxFolderSize, uint8_t *periodicity)
{
    *doOnExit = 0;
    *maxFolderSize = 250;
    *periodicity = 3;
#ifndef VELMORA_TEST_PLUGIN_NO_CLOSE
    // A 300-character folder: the buffer takes its first 261, no zero among them.
    char text[301];
    for (int i = 0; i < 300; ++i)
        text[i] = char('a' + i % 26);
    text[300] = 0;
    std::memcpy(folder, text, 261);
#else
    std::strcpy(folder, "Архив");
#endif
}

__attribute__((visibility("default"))) void ShowIntroMessage() {}

// For the tests only.
__attribute__((visibility("default"))) int32_t TestClosedCount()
{
    return closedCount;
}
__attribute__((visibility("default"))) const char *TestInitializeArgs()
{
    return initializeCount ? initializeArgs : "";
}
}
