// Prints the classes and functions that the structure parser finds at the top
// level and directly in top-level classes, for comparison with another parser.
// Usage: structure_dump FILE...   Output per file: "F <path>", then
// "<class or empty>\t<type>\t<name>\t<line>" lines.

#include "core/editor/codeparser.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    QTextStream stream(&out);
    stream.setCodec("UTF-8");
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        const QString text = QString::fromUtf8(file.readAll());
        auto result = ruva::CodeParser::analyze(text, path);
        stream << "F " << path << '\n';
        // The main guard is an if block: its definitions count at the top level.
        std::vector<const ruva::FictiveObject *> top;
        for (const ruva::FictiveObject *item : result->rootItem()->children) {
            if (item->isA("nameismain"))
                top.insert(top.end(), item->children.begin(), item->children.end());
            else
                top.push_back(item);
        }
        for (const ruva::FictiveObject *item : top) {
            if (!item->isClassOrDef())
                continue;
            stream << "\t" << item->type << '\t' << item->name << '\t' << item->linenr << '\n';
            if (!item->isA("class"))
                continue;
            for (const ruva::FictiveObject *child : item->children) {
                if (child->isClassOrDef())
                    stream << item->name << '\t' << child->type << '\t' << child->name << '\t'
                           << child->linenr << '\n';
            }
        }
    }
    return 0;
}
