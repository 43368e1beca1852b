#pragma once
// Small helpers shared by the two halves of RuvaEditor (ruvaeditor.cpp: display and
// commands; ruvaeditor_file.cpp: the file and the text). Not for other classes.

#include "util/config.h"
#include "util/locale.h"

#include <QString>

namespace ruva::editordetail
{

inline kel::Value configValue(const char *path)
{
    const kel::DictPtr c = config();
    return c ? c->getPath(path) : kel::Value();
}

inline bool configFlag(const char *path, bool fallback = false)
{
    const kel::Value v = configValue(path);
    return v.isNull() ? fallback : v.truthy();
}

inline QString trEditor(const char *text)
{
    return translate("editor", QString::fromUtf8(text));
}

} // namespace ruva::editordetail
