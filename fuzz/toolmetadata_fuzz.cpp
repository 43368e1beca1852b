// Fuzzes the reading of a tool module's `tool_name` and `tool_summary` lines, which come from
// any file in a tool folder: reading never raises anything but ToolReadError (a file that is
// not UTF-8 text), a name read from a literal is the text the literal spells (quoting a name
// again reads back the same name), and a summary never keeps quotes at its ends.
#include "tools/toolmetadata.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace ruva::tools;

namespace
{

QString *g_module;

// The name as a single-quoted literal, with the escapes the reader knows.
QString quoted(const QString &name)
{
    QString out = QStringLiteral("'");
    for (QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out + QLatin1Char('\'');
}

void checkName(const std::optional<QString> &name)
{
    if (!name)
        return;
    const std::optional<QString> again = toolNameFromExpression(quoted(*name));
    if (!again || *again != *name)
        std::abort();
}

void checkSummary(const QString &summary)
{
    if (summary.startsWith(QLatin1Char('"')) || summary.endsWith(QLatin1Char('"')))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static int qtArgc = 1;
    static char name[] = "toolmetadata_fuzz";
    static char *qtArgv[] = {name, nullptr};
    new QCoreApplication(qtArgc, qtArgv);
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    g_module = new QString(dir.filePath(QStringLiteral("tool.py")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    // A name reads back from its literal, and from translate() when no translation is
    // installed (the catalogue's texts end at a NUL, and ":::" starts a tooltip there).
    const std::optional<QString> direct = toolNameFromExpression(text);
    checkName(direct);
    if (direct && !direct->contains(QChar(0)) && !direct->contains(QLatin1String(":::"))) {
        const QString call = QStringLiteral("translate('Tools', ") + quoted(*direct) + ')';
        if (toolNameFromExpression(call) != direct)
            std::abort();
    }
    checkSummary(toolSummaryFromText(text));

    QFile file(*g_module);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != size)
        std::abort();
    file.close();
    try {
        const ToolMetadata meta = readToolMetadata(*g_module);
        checkName(meta.name);
        checkSummary(meta.summary);
    } catch (const ToolReadError &) {
    }
    return 0;
}
