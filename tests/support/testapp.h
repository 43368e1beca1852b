#pragma once
// The one application object of a test binary, and waiting on its event loop.

#include <QApplication>

#include <functional>

namespace ruva_test
{

// Created on first use and kept for the whole run (widgets, timers and posted events need
// it; tests run with QT_QPA_PLATFORM=offscreen).
QApplication *app();

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it holds.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000);

// Runs the event loop for `ms` milliseconds (to see that something does NOT happen).
void settle(int ms);

} // namespace ruva_test
