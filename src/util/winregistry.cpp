/*
 * Reads sub-key names and default text values under HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, in
 * Windows builds only. openKey opens the key for reading, and both public functions close that
 * handle before they return. A key that cannot be opened gives an empty list or a null text.
 */
#include "util/winregistry.h"

#ifdef _WIN32

#include <windows.h>

#include <vector>

namespace ruva
{
namespace winreg
{

namespace
{

HKEY rootKey(Root root)
{
    return root == CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

HKEY openKey(Root root, const QString &key)
{
    HKEY handle = nullptr;
    const std::wstring path = key.toStdWString();
    if (RegOpenKeyExW(rootKey(root), path.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return nullptr;
    return handle;
}

} // namespace

QStringList subKeys(Root root, const QString &key)
{
    QStringList names;
    HKEY handle = openKey(root, key);
    if (!handle)
        return names;
    // Enumerates until the registry reports an error, normally ERROR_NO_MORE_ITEMS. A name too
    // long for the 256-character buffer (ERROR_MORE_DATA) is skipped, and the next index is tried.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        const LONG rc =
            RegEnumKeyExW(handle, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            break;
        // `length` comes back in characters, without the terminator.
        names << QString::fromWCharArray(name, int(length));
    }
    RegCloseKey(handle);
    return names;
}

QString defaultValue(Root root, const QString &key)
{
    HKEY handle = openKey(root, key);
    if (!handle)
        return QString();
    DWORD type = 0;
    DWORD size = 0;
    QString value;
    // The first query asks only for the type and the size in bytes; a value that is not text (a
    // DWORD, say) leaves the result null.
    if (RegQueryValueExW(handle, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The byte size is turned into wchar_t units plus one zeroed slot, so the text is
        // terminated even when the stored value has no terminator.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, 0);
        if (RegQueryValueExW(handle, nullptr, nullptr, &type,
                             reinterpret_cast<LPBYTE>(buffer.data()), &size) == ERROR_SUCCESS)
            value = QString::fromWCharArray(buffer.data());
    }
    RegCloseKey(handle);
    return value;
}

} // namespace winreg
} // namespace ruva

#endif
