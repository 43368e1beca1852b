# Entry point of the kernel: "python start.py PORT".
# This file must stay valid on old interpreters, so that they can report the version problem.
import os
import sys

if sys.version_info < (3, 8):
    sys.stderr.write("The Ruva kernel needs Python 3.8 or newer; this is Python %s.\n"
                     % sys.version.split()[0])
    sys.exit(1)

# Import the package from its parent folder; our own folder must not shadow user modules.
_here = os.path.dirname(os.path.abspath(__file__))
if sys.path and os.path.abspath(sys.path[0] or ".") == _here:
    del sys.path[0]
_parent = os.path.dirname(_here)
_added = _parent not in sys.path
if _added:
    sys.path.insert(0, _parent)


def _cache_folder():
    if sys.platform.startswith("win"):
        base = os.environ.get("LOCALAPPDATA") or os.path.expanduser("~")
    else:
        base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "ruva", "pycache")


# Our modules are compiled once per interpreter into the user's cache: an installed copy's
# folder cannot be written (every start would compile them again), and the program's folder
# stays as it was installed. The user's own code keeps the interpreter's usual places.
_prefix = sys.pycache_prefix
if _prefix is None and not sys.dont_write_bytecode:
    sys.pycache_prefix = _cache_folder()

from ruvakernel.kernel import main  # noqa: E402
# What the kernel takes in while it starts and runs its first command, compiled there too.
from ruvakernel import guiintegration, hooks, interpreter, introspection, magic  # noqa: E402,F401

sys.pycache_prefix = _prefix
if _added and _parent in sys.path:
    sys.path.remove(_parent)
del _here, _parent, _added, _prefix
sys.exit(main())
