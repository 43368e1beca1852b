/*
 * Writes each line with a newline to the standard output or standard error, flushing via
 * std::endl.
 */
#include "util/logging.h"

#include <iostream>

namespace ruva
{

void logLine(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

void logError(const QString &line)
{
    std::cerr << line.toStdString() << std::endl;
}

} // namespace ruva
