// Fuzzes the reading of a theme file from the user's themes folder and of the style texts in
// it: a file is taken (with a name that matches the file, a data mapping with dotted keys,
// not built in) or left out with a logged warning, never anything else; every style text
// parses to parts that parse again to the same parts, and converts to colours and formats
// without failing.
#include "codeeditor/style.h"
#include "util/themes.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

QTemporaryDir *g_dir;

void checkStyle(const QString &text)
{
    const codeeditor::StyleFormat format(text);
    const codeeditor::StyleFormat again(format.toString());
    if (!(again == format))
        std::abort();
    for (const auto &part : format.parts())
        if (part.first.isEmpty() || part.first.contains(QLatin1Char(':')) ||
            part.first.contains(QLatin1Char(',')))
            std::abort();
    if (format.has(QStringLiteral("fore")))
        (void)format.fore();
    if (format.has(QStringLiteral("back")))
        (void)format.back();
    (void)format.bold();
    (void)format.underline();
    (void)format.linestyle();
    (void)format.isFullUnderline();
    (void)format.textCharFormatOrNull();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static int qtArgc = 1;
    static char name[] = "theme_fuzz";
    static char *qtArgv[] = {name, nullptr};
    new QCoreApplication(qtArgc, qtArgv);
    g_dir = new QTemporaryDir;
    if (!g_dir->isValid())
        std::abort();
    // Every file read logs a line; libFuzzer reports on the error stream.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    checkStyle(QString::fromUtf8(bytes.constData(), bytes.size()));

    QFile file(g_dir->filePath(QStringLiteral("Fuzzed.theme")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != size)
        std::abort();
    file.close();

    kel::Dict table;
    ruva::loadThemes(table, QString(), g_dir->path());
    if (table.size() > 1)
        std::abort();
    if (table.empty())
        return 0;
    const kel::Value theme = table.get("fuzzed");
    if (!theme.isDict())
        std::abort();
    const kel::DictPtr t = theme.toDict();
    if (!t->get("name").isString() ||
        QString::fromStdString(t->get("name").toString()).toLower() != QLatin1String("fuzzed"))
        std::abort();
    if (t->get("builtin") != kel::Value(false))
        std::abort();
    const kel::Value themeData = t->get("data");
    if (!themeData.isDict())
        std::abort();
    for (const auto &item : themeData.toDict()->items()) {
        if (item.first.find('_') != std::string::npos)
            std::abort();
        if (item.second.isString())
            checkStyle(QString::fromStdString(item.second.toString()));
    }
    return 0;
}
