#pragma once
// Small measuring helpers shared by the widget benchmarks.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <algorithm>
#include <vector>

namespace bench
{

inline double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The value below which a fraction `p` of the samples lie (nearest rank).
inline double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Lets posted events and pending layout and painting run.
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Types `count` letters into `edit`, each timed from the key press to the end of a synchronous
// repaint of the viewport; timers (idle highlighting, the cursor blink) run between keys,
// untimed.
inline std::vector<double> typeKeys(QPlainTextEdit *edit, int count)
{
    std::vector<double> out;
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    for (int i = 0; i < count; ++i) {
        const QString text(letters.at(i % letters.size()));
        const auto key = Qt::Key(Qt::Key_A + i % 26);
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &release);
        edit->viewport()->repaint();
        out.push_back(ms(t));
        QCoreApplication::processEvents();
    }
    return out;
}

} // namespace bench
