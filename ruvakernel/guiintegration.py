"""GUI event-loop integration: while the prompt waits, the toolkit's events are processed,
so windows (such as plots) stay responsive."""

import importlib
import importlib.machinery
import os
import sys

# Matplotlib backend for toolkits chosen explicitly (only used when MPLBACKEND is unset).
_BACKENDS = {"tk": "TkAgg", "pyqt5": "Qt5Agg", "pyside2": "Qt5Agg", "pyqt6": "QtAgg",
             "pyside6": "QtAgg", "wx": "WXAgg", "gtk": "GTK3Agg"}
_QT_MODULES = {"pyqt5": "PyQt5", "pyside2": "PySide2", "pyqt6": "PyQt6", "pyside6": "PySide6"}
_AUTO_ORDER = ["pyside6", "pyqt6", "pyside2", "pyqt5", "tk"]


def has_display():
    if sys.platform.startswith("win") or sys.platform == "darwin":
        return True
    return bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY") or
                os.environ.get("QT_QPA_PLATFORM"))


class NoGui:
    name = "none"

    def active(self):
        return False

    def process_events(self):
        pass


class AsyncioGui(NoGui):
    """Runs ready callbacks of an asyncio loop, so tasks progress while the prompt waits."""

    name = "asyncio"

    def setup(self):
        import asyncio
        self._asyncio = asyncio
        self._loop = asyncio.new_event_loop()
        asyncio.set_event_loop(self._loop)

    def active(self):
        return True

    def process_events(self):
        loop = self._loop
        if loop.is_closed() or loop.is_running():
            return
        loop.call_soon(loop.stop)
        loop.run_forever()


class TornadoGui(AsyncioGui):
    name = "tornado"

    def setup(self):
        importlib.import_module("tornado")
        AsyncioGui.setup(self)


class TkGui(NoGui):
    name = "tk"

    def setup(self):
        import tkinter
        import _tkinter
        self._flags = _tkinter.DONT_WAIT | _tkinter.ALL_EVENTS
        self._root = tkinter.Tk()
        self._root.withdraw()

    def active(self):
        return True

    def process_events(self):
        tk = self._root.tk
        for _ in range(1000):
            if not tk.dooneevent(self._flags):
                break


class QtGui(NoGui):

    def __init__(self, key):
        self.name = key
        self._module = _QT_MODULES[key]

    def setup(self):
        if not has_display():
            raise RuntimeError("no display")
        widgets = importlib.import_module(self._module + ".QtWidgets")
        self._core = importlib.import_module(self._module + ".QtCore")
        app = widgets.QApplication.instance()
        if app is None:
            app = widgets.QApplication([sys.argv[0] if sys.argv and sys.argv[0] else "python"])
        app.setQuitOnLastWindowClosed(False)
        self._app = app

    def active(self):
        return True

    def process_events(self):
        self._core.QCoreApplication.processEvents()
        self._core.QCoreApplication.sendPostedEvents(None, 0)


class WxGui(NoGui):
    name = "wx"

    def setup(self):
        import wx
        self._wx = wx
        self._app = wx.App.Get() or wx.App(False)

    def active(self):
        return True

    def process_events(self):
        wx = self._wx
        loop = wx.GUIEventLoop()
        activator = wx.EventLoopActivator(loop)
        while loop.Pending():
            loop.Dispatch()
        self._app.ProcessIdle()
        del activator


class GtkGui(NoGui):
    name = "gtk"

    def setup(self):
        import gi
        gi.require_version("Gtk", "3.0")
        from gi.repository import GLib
        self._context = GLib.MainContext.default()

    def active(self):
        return True

    def process_events(self):
        context = self._context
        for _ in range(1000):
            if not context.pending():
                break
            context.iteration(False)


class FltkGui(NoGui):
    name = "fltk"

    def setup(self):
        import fltk
        self._fltk = fltk

    def active(self):
        return True

    def process_events(self):
        self._fltk.Fl.wait(0)


class AutoGui(NoGui):
    """Uses what is available, without importing it at start: the events of a toolkit are
    processed once the user's code (or a plotting library) has created its application."""

    def __init__(self):
        self.name = "none"
        if has_display():
            for key in _AUTO_ORDER:
                module = "tkinter" if key == "tk" else _QT_MODULES[key]
                try:
                    if importlib.machinery.PathFinder.find_spec(module) is not None:
                        self.name = key
                        break
                except (ImportError, ValueError):
                    pass

    def _live(self):
        live = []
        for module in _QT_MODULES.values():
            core = sys.modules.get(module + ".QtCore")
            if core is not None:
                app = core.QCoreApplication.instance()
                if app is not None:
                    live.append(lambda core=core: (core.QCoreApplication.processEvents(),
                                                   core.QCoreApplication.sendPostedEvents(None, 0)))
        tkinter = sys.modules.get("tkinter")
        if tkinter is not None:
            root = getattr(tkinter, "_default_root", None)
            if root is not None:
                import _tkinter
                flags = _tkinter.DONT_WAIT | _tkinter.ALL_EVENTS

                def pump(tk=root.tk):
                    for _ in range(1000):
                        if not tk.dooneevent(flags):
                            break
                live.append(pump)
        return live

    def active(self):
        return bool(self._live())

    def process_events(self):
        for pump in self._live():
            pump()


def _matplotlib_interactive(module):
    """Showing a figure must not block the prompt: the integrated loop keeps it alive."""
    try:
        module.interactive(True)
    except Exception:
        pass


def create(name, kernel):
    key = (name or "").strip().lower()
    if key in ("", "none"):
        return NoGui()
    if key == "auto":
        gui = AutoGui()
    else:
        classes = {"asyncio": AsyncioGui, "tornado": TornadoGui, "tk": TkGui, "wx": WxGui,
                   "gtk": GtkGui, "fltk": FltkGui}
        try:
            gui = QtGui(key) if key in _QT_MODULES else classes[key]()
            gui.setup()
        except KeyError:
            kernel.write_err("Unknown GUI toolkit: %s\n" % name)
            return NoGui()
        except Exception as err:
            kernel.write_err("Could not integrate the event loop of %s: %s\n" % (name, err))
            return NoGui()
        if key in _BACKENDS and "matplotlib" not in sys.modules:
            os.environ.setdefault("MPLBACKEND", _BACKENDS[key])
    if "matplotlib" in sys.modules:
        try:
            sys.modules["matplotlib"].interactive(True)
        except Exception:
            pass
    else:
        from .hooks import PostImportHook
        PostImportHook.install("matplotlib", _matplotlib_interactive)
    return gui
