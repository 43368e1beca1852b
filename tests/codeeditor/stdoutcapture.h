#pragma once
// Captures everything written to the process's standard output (C and C++ streams alike)
// while alive, by pointing descriptor 1 at a temporary file.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <iostream>
#include <unistd.h>

class StdoutCapture
{
public:
    StdoutCapture()
    {
        std::cout.flush();
        std::fflush(stdout);
        _file = std::tmpfile();
        _saved = dup(fileno(stdout));
        dup2(fileno(_file), fileno(stdout));
    }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;
    ~StdoutCapture() { text(); }

    // Ends the capture on the first call and returns what was written.
    QString text()
    {
        if (_saved < 0)
            return _text;
        std::cout.flush();
        std::fflush(stdout);
        dup2(_saved, fileno(stdout));
        close(_saved);
        _saved = -1;
        std::rewind(_file);
        QByteArray bytes;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, _file)) > 0)
            bytes.append(buf, int(n));
        std::fclose(_file);
        _text = QString::fromUtf8(bytes);
        return _text;
    }

private:
    FILE *_file;
    int _saved;
    QString _text;
};
